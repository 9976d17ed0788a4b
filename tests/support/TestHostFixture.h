// A test host with shortcuts to its interfaces, each asked of the manager afresh as the
// plug-in does.
#pragma once

#include <gtest/gtest.h>

#include "classlib/Scope.h"
#include "testhost/Host.h"
#include "tests/support/Sinks.h"

namespace testsinks {

// Gives each test a host of its own, the host's manager and an event log. Most helpers check with
// EXPECT, so a failed step is recorded and the test goes on, possibly with a null pointer in hand.
class HostFixture : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so it covers the violations recorded up to the end of
  // the test body.
  void TearDown() override { EXPECT_EQ(std::vector<std::string>{}, host.Violations()); }

  classlib::ComPtr<vuriro::IPTUnits> Units() {
    classlib::ComPtr<vuriro::IPTProject> project;
    EXPECT_EQ(S_OK, manager->Project(project.Out()));
    classlib::ComPtr<vuriro::IPTUnits> units;
    // Without a project the failure is already recorded and the answer is null.
    if (project) {
      EXPECT_EQ(S_OK, project->Units(units.Out()));
    }
    return units;
  }
  classlib::ComPtr<vuriro::IPTUnit> Unit(const wchar_t* name) {
    classlib::ComPtr<vuriro::IPTUnit> unit;
    // The temporary Bstr lives until the call has returned, so its raw pointer is valid for the
    // lookup.
    EXPECT_EQ(S_OK, Units()->ItemByName(classlib::Bstr(name).Get(), unit.Out()));
    return unit;
  }
  classlib::ComPtr<vuriro::IPTScriptEditor> Editor() {
    classlib::ComPtr<vuriro::IPTScriptEditor> editor;
    EXPECT_EQ(S_OK, manager->ScriptEditor(editor.Out()));
    return editor;
  }
  classlib::ComPtr<vuriro::IPTLogTable> Tests() { return Table(&vuriro::IPTLog::Tests); }
  classlib::ComPtr<vuriro::IPTLogTable> CurrentTest() { return Table(&vuriro::IPTLog::CurrentTest); }
  // The caller picks the table by naming an IPTLog method; the calling convention is part of the
  // pointer's type.
  classlib::ComPtr<vuriro::IPTLogTable> Table(
      HRESULT (STDMETHODCALLTYPE vuriro::IPTLog::*which)(vuriro::IPTLogTable**)) {
    classlib::ComPtr<vuriro::IPTLog> log;
    EXPECT_EQ(S_OK, manager->Log(log.Out()));
    classlib::ComPtr<vuriro::IPTLogTable> table;
    EXPECT_EQ(S_OK, (log.Get()->*which)(table.Out()));
    return table;
  }
  classlib::ComPtr<vuriro::IPTLogField> Field(vuriro::IPTLogTable* table, const wchar_t* name) {
    classlib::ComPtr<vuriro::IPTLogField> field;
    EXPECT_EQ(S_OK, table->FieldByName(classlib::Bstr(name).Get(), field.Out()));
    return field;
  }

  // Empties the unit and writes the lines, as the run engine writes its wrapper.
  void Write(vuriro::IPTUnit* unit, const std::vector<std::wstring>& lines) {
    auto editor = Editor();
    // The count is asked again after each deletion. A failed ASSERT leaves only Write, not the
    // test that called it.
    int count = 0;
    while (editor->LineCount(unit, &count) == S_OK && count > 0) ASSERT_EQ(S_OK, editor->DeleteLine(unit));
    for (const auto& line : lines) {
      int ignored = 0;
      ASSERT_EQ(S_OK, editor->AddLine(unit, classlib::Bstr(line).Get(), &ignored));
    }
  }

  // Runs a routine with events.insideRun set for the length of the call.
  HRESULT Run(const std::wstring& unit, const std::wstring& routine, int& result) {
    classlib::ComPtr<vuriro::IPTRunner> runner;
    EXPECT_EQ(S_OK, manager->Runner(runner.Out()));
    // Notifications during the run are noted plain; those after it get " outside".
    const classlib::ScopedFlag inside(events.insideRun);
    return runner->Run(classlib::Bstr(unit).Get(), classlib::Bstr(routine).Get(), &result);
  }

  // A sink registered for the test and log notifications.
  classlib::ComPtr<Sink> Listen() {
    classlib::ComPtr<Sink> sink(new Sink(events));
    // The same object is registered under two identifiers; project and unit notifications are not
    // asked for.
    EXPECT_EQ(S_OK, manager->RegisterSink(vuriro::IID_IPTTestEvents, sink->Unknown()));
    EXPECT_EQ(S_OK, manager->RegisterSink(vuriro::IID_IPTLogEvents, sink->Unknown()));
    return sink;
  }

  // Must stay above manager, whose initializer calls it; members are destroyed in reverse, so the
  // manager pointer is let go before the host.
  testhost::Host host;
  classlib::ComPtr<vuriro::IPTManager> manager = host.Manager();
  Events events;
};

}  // namespace testsinks
