/*
 * Gets the host's objects step by step, from the manager to the project, its units and one unit,
 * or from the manager to the log and its tests. Result codes go through OleCheck and missing
 * objects through Given, except that CurrentProjectOrNone and UnitByName hand an empty pointer to
 * their caller.
 */
#include "window/HostServices.h"

#include "classlib/Exceptions.h"
#include "window/basechld.h"

using namespace classlib;
using namespace vuriro;

void RaiseNotGiven(const char* what) { throw Exception(std::string("The host gave no ") + what); }

ComPtr<IPTProject> CurrentProjectOrNone() {
  ComPtr<IPTProject> project;
  OleCheck(TheHostManager().Project(project.Out()));
  return project;
}

ComPtr<IPTProject> CurrentProject() { return Given(CurrentProjectOrNone(), "current project"); }

ComPtr<IPTUnits> ProjectUnits() {
  ComPtr<IPTUnits> units;
  // The temporary pointer keeps the project referenced until the whole expression, and so the
  // Units call, is done.
  OleCheck(CurrentProject()->Units(units.Out()));
  return Given(std::move(units), "unit collection");
}

ComPtr<IPTScriptEditor> ScriptEditor() {
  ComPtr<IPTScriptEditor> editor;
  OleCheck(TheHostManager().ScriptEditor(editor.Out()));
  return Given(std::move(editor), "script editor");
}

ComPtr<IPTRunner> Runner() {
  ComPtr<IPTRunner> runner;
  OleCheck(TheHostManager().Runner(runner.Out()));
  return Given(std::move(runner), "runner");
}

ComPtr<IPTLog> Log() {
  ComPtr<IPTLog> log;
  OleCheck(TheHostManager().Log(log.Out()));
  return Given(std::move(log), "log");
}

ComPtr<IPTLogTable> LogTests() {
  ComPtr<IPTLogTable> tests;
  OleCheck(Log()->Tests(tests.Out()));
  return Given(std::move(tests), "log tests");
}

ComPtr<IPTLogField> LogField(IPTLogTable& table, const wchar_t* name) {
  ComPtr<IPTLogField> field;
  OleCheck(table.FieldByName(Bstr(name).Get(), field.Out()));
  return Given(std::move(field), "log field");
}

ComPtr<IPTUnit> UnitByName(const std::string& name) {
  const Bstr wanted = ToBstr(name);
  ComPtr<IPTUnit> unit;
  OleCheck(ProjectUnits()->ItemByName(wanted.Get(), unit.Out()));
  // Not passed through Given, because a missing unit is an ordinary answer: RunItem skips the item
  // then instead of ending the run.
  return unit;
}
