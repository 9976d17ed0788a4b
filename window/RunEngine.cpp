// Running the run list: one wrapper routine per item, written into a temporary unit of the host
// project and run by the host's runner.
#include <cstdio>
#include <exception>

#include "classlib/Actions.h"
#include "classlib/StdControls.h"
#include "classlib/TreeList.h"
#include "window/WrapperRoutine.h"
#include "window/fmZentrel.h"

using namespace classlib;
using namespace vuriro;

namespace {

// Image numbers of run-list and result rows.
constexpr int ImageIdle = 0;
constexpr int ImageRunning = 1;
constexpr int ImagePassed = 6;
constexpr int ImageFailed = 7;
constexpr int ImageWarnings = 8;

ComPtr<IPTProject> Project() {
  ComPtr<IPTProject> project;
  OleCheck(HostManager->Project(project.Out()));
  if (!project) throw Exception("The host has no current project");
  return project;
}

ComPtr<IPTUnits> Units() {
  ComPtr<IPTUnits> units;
  OleCheck(Project()->Units(units.Out()));
  if (!units) throw Exception("The host project has no unit collection");
  return units;
}

ComPtr<IPTScriptEditor> ScriptEditor() {
  ComPtr<IPTScriptEditor> editor;
  OleCheck(HostManager->ScriptEditor(editor.Out()));
  if (!editor) throw Exception("The host has no script editor");
  return editor;
}

ComPtr<IPTLogTable> LogTests() {
  ComPtr<IPTLog> log;
  OleCheck(HostManager->Log(log.Out()));
  if (!log) throw Exception("The host has no log");
  ComPtr<IPTLogTable> tests;
  OleCheck(log->Tests(tests.Out()));
  if (!tests) throw Exception("The host log has no tests");
  return tests;
}

// The project's script syntax; a code the system writes no text for ends the run.
const WrapperSyntax& ProjectSyntax() {
  int code = 0;
  OleCheck(Project()->Language(&code));
  const WrapperSyntax* syntax = WrapperSyntaxFor(code);
  if (!syntax) {
    char message[64];
    std::snprintf(message, sizeof message, "Unsupported script language: %d", code);
    throw Exception(message);
  }
  return *syntax;
}

void RequireIdentifier(const std::string& name, const char* what) {
  if (!IsPlainIdentifier(name)) throw Exception(std::string("Invalid ") + what + " name: " + name);
}

// A start or end routine is called only when its name is not blank.
const TProcToRun* CalledAround(const std::unique_ptr<TProcToRun>& proc) {
  return proc && !TrimBlanks(proc->ProcName).empty() ? proc.get() : nullptr;
}

void LocateTest(IPTLogTable* tests, int32_t testID) {
  Variant key(static_cast<LONG>(testID));
  int found = 0;
  OleCheck(tests->Locate(Bstr(L"N").Get(), key.Get(), &found));
}

}  // namespace

void TfrmZentrel::ActRunExecute(Component&) {
  if (FRunning || dxTreeList1->Count() == 0) return;
  FRunning = true;
  struct RunEnds {
    TfrmZentrel& form;
    ~RunEnds() {
      // A failed run leaves nothing queued for the next one.
      if (form.FQueue)
        while (form.FQueue->Pop()) {
        }
      form.FRunning = false;
    }
  } runEnds{*this};
  if (!FQueue) FQueue = std::make_unique<ObjectQueue<TProcToRun>>();
  dxTreeList2->Clear();
  for (int i = 0; i < dxTreeList1->Count(); ++i) {
    TProcToRun& item = ItemOf(*dxTreeList1->Items(i));
    item.Queued = true;
    FQueue->Push(&item);
  }
  FTotal = static_cast<int32_t>(FQueue->Count());
  dxfProgressBar1->SetMax(FTotal);
  RunQueue();
}

void TfrmZentrel::RunQueue() {
  const TreeListUpdateLock lock(*UnitTree);

  ComPtr<IPTUnit> tempUnit;
  OleCheck(Units()->Add(tempUnit.Out()));
  if (!tempUnit) throw Exception("The host made no unit");

  std::exception_ptr failure;
  try {
    while (FQueue->Count() > 0) {
      dxfProgressBar1->SetPosition(FTotal - static_cast<int32_t>(FQueue->Count()));
      FCurrent = FQueue->Pop();
      RunItem(tempUnit.Get(), *FCurrent);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // A failing clean-up step skips the ones after it, and its error is the one reported.
  OleCheck(Units()->Remove(tempUnit.Get()));
  ActReload->Execute();
  dxfProgressBar1->SetPosition(0);
  if (failure) std::rethrow_exception(failure);
}

void TfrmZentrel::RunItem(IPTUnit* tempUnit, TProcToRun& item) {
  ComPtr<IPTUnit> unit;
  OleCheck(Units()->ItemByName(Bstr(ToWide(item.UnitName)).Get(), unit.Out()));
  if (!unit) return;  // its unit has left the project

  RequireIdentifier(item.UnitName, "unit");
  RequireIdentifier(item.ProcName, "routine");
  if (const TProcToRun* start = CalledAround(FStartProc)) RequireIdentifier(start->ProcName, "routine");
  if (const TProcToRun* end = CalledAround(FEndProc)) RequireIdentifier(end->ProcName, "routine");

  int lines = 0;
  for (;;) {
    OleCheck(ScriptEditor()->LineCount(tempUnit, &lines));
    if (lines <= 0) break;
    OleCheck(ScriptEditor()->DeleteLine(tempUnit));
  }
  WriteWrapper(tempUnit, item);

  item.Node->SetImageIndex(ImageRunning);
  item.Node->SetSelectedIndex(ImageRunning);

  Bstr tempName;
  OleCheck(tempUnit->Name(tempName.Out()));
  int result = 0;
  {
    ComPtr<IPTRunner> runner;
    OleCheck(HostManager->Runner(runner.Out()));
    if (!runner) throw Exception("The host has no runner");
    OleCheck(runner->Run(tempName.Get(), Bstr(ToWide(WrapperRoutineName)).Get(), &result));
  }
  // The host may have had the item deleted while its test ran: then nothing more is done for it.
  if (FCurrent != &item) return;

  if (result != 1) LogBookkeeping(item);
  item.Node->SetImageIndex(ImageIdle);
  item.Node->SetSelectedIndex(ImageIdle);
  OleCheck(HostManager->ShowPanel(Bstr(ToWide(PlugInCaption())).Get()));
}

void TfrmZentrel::WriteWrapper(IPTUnit* tempUnit, TProcToRun& item) {
  auto addLine = [&](const std::string& line) {
    int ignored = 0;
    OleCheck(ScriptEditor()->AddLine(tempUnit, Bstr(ToWide(line)).Get(), &ignored));
  };
  const WrapperSyntax& syntax = ProjectSyntax();
  addLine(WrapperUsesLine(syntax, item.UnitName));
  addLine(ProjectSyntax().header);
  if (const TProcToRun* start = CalledAround(FStartProc)) addLine(WrapperCallLine(syntax, start->ProcName));
  const int32_t count = item.Count;
  for (int32_t i = 0; i < count; ++i) addLine(WrapperCallLine(syntax, item.ProcName));
  if (const TProcToRun* end = CalledAround(FEndProc)) addLine(WrapperCallLine(syntax, end->ProcName));
  addLine(ProjectSyntax().last);
}

void TfrmZentrel::LogBookkeeping(TProcToRun& item) {
  {
    ComPtr<IPTLog> log;
    OleCheck(HostManager->Log(log.Out()));
    if (!log) throw Exception("The host has no log");
    ComPtr<IPTLogTable> current;
    OleCheck(log->CurrentTest(current.Out()));
    if (!current) throw Exception("The host log has no current test");
    ComPtr<IPTLogField> field;
    OleCheck(current->FieldByName(Bstr(L"IDTest").Get(), field.Out()));
    if (!field) throw Exception("The host log has no field IDTest");
    Variant value;
    OleCheck(field->GetValue(value.Out()));
    Variant id;
    OleSysCheck(VariantChangeType(id.Out(), &value.Get(), 0, VT_I4));
    item.TestID = id.Get().lVal;
  }
  LocateTest(LogTests().Get(), item.TestID);
  OleCheck(LogTests()->Edit());
  {
    ComPtr<IPTLogField> field;
    OleCheck(LogTests()->FieldByName(Bstr(L"MainProcedure").Get(), field.Out()));
    if (!field) throw Exception("The host log has no field MainProcedure");
    OleCheck(field->SetValue(Variant(ToWide(item.ProcName)).Get()));
  }
  OleCheck(LogTests()->Post());
}

void TfrmZentrel::TestFinished(const std::string&, int32_t errors, int32_t warnings) {
  if (!FRunning) return;
  FModified = true;
  if (!FCurrent) return;
  FCurrent->Errors = errors;
  FCurrent->Warnings = warnings;
  if (FCurrent->Queued) AddResult(*FCurrent);
}

void TfrmZentrel::AddResult(TProcToRun& item) {
  TreeListNode& row = dxTreeList2->Add();
  row.SetData(&item);
  row.SetText(0, item.ProcName);
  const char* status = "Passed";
  int image = ImagePassed;
  if (item.Errors > 0) {
    status = "Failed";
    image = ImageFailed;
  } else if (item.Warnings > 0) {
    status = "Passed with Warnings";
    image = ImageWarnings;
  }
  row.SetText(1, status);
  row.SetImageIndex(image);
  row.SetSelectedIndex(image);
}

void TfrmZentrel::dxTreeList2DblClick(Control&) {
  TreeListNode* row = dxTreeList2->FocusedNode();
  if (!row) return;
  // Result rows go with their run item, so the row's item is always alive.
  LocateTest(LogTests().Get(), static_cast<TProcToRun*>(row->Data())->TestID);
  OleCheck(HostManager->ShowPanel(Bstr(L"Test Log").Get()));
}
