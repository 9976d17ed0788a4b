// Running the run list: one wrapper routine per item, written into a temporary unit of the host
// project and run by the host's runner.
#include <cstdio>
#include <exception>

#include "classlib/Actions.h"
#include "classlib/Scope.h"
#include "classlib/StdControls.h"
#include "classlib/TreeList.h"
#include "window/HostServices.h"
#include "window/ImageNumbers.h"
#include "window/WrapperRoutine.h"
#include "window/fmZentrel.h"

using namespace classlib;
using namespace vuriro;

namespace {

// The project's script syntax; a code the system writes no text for ends the run.
const WrapperSyntax& ProjectSyntax() {
  int code = 0;
  OleCheck(CurrentProject()->Language(&code));
  const WrapperSyntax* syntax = WrapperSyntaxFor(code);
  if (!syntax) {
    char message[64];
    std::snprintf(message, sizeof message, "Unsupported script language: %d", code);
    throw Exception(message);
  }
  return *syntax;
}

[[noreturn]] void RefuseName(const char* what, const std::string& name) {
  throw Exception(std::string("Invalid ") + what + " name: " + name);
}

void RequireIdentifier(const std::string& name, const char* what) {
  if (!IsPlainIdentifier(name)) RefuseName(what, name);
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
  const ScopeExit runEnds([this] {
    // A failed run leaves nothing queued for the next one.
    if (FQueue)
      while (FQueue->Pop()) {
      }
    FRunning = false;
  });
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
  const TreeListUpdate lock(*UnitTree);

  ComPtr<IPTUnit> tempUnit;
  OleCheck(ProjectUnits()->Add(tempUnit.Out()));
  Given(tempUnit, "new unit");

  std::exception_ptr failure;
  try {
    // A window that the host freed during its run runs no further item.
    while (FQueue->Count() > 0 && !Released()) {
      dxfProgressBar1->SetPosition(FTotal - static_cast<int32_t>(FQueue->Count()));
      FCurrent = FQueue->Pop();
      RunItem(tempUnit.Get(), *FCurrent);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // A failing clean-up step skips the ones after it, and its error is the one reported.
  OleCheck(ProjectUnits()->Remove(tempUnit.Get()));
  ActReload->Execute();
  dxfProgressBar1->SetPosition(0);
  if (failure) std::rethrow_exception(failure);
}

void TfrmZentrel::RunItem(IPTUnit* tempUnit, TProcToRun& item) {
  // The host may process messages and notifications inside its calls, and so have the item
  // deleted: the deletion rule clears FRunItem, and the item is not touched after that.
  const ScopedValue ran(FRunItem, &item, nullptr);
  auto alive = [&] { return FRunItem == &item; };
  // Nothing more is written or run for an item once it or its window is gone.
  auto goesOn = [&] { return alive() && !Released(); };

  if (!UnitByName(item.UnitName) || !goesOn()) return;  // its unit has left the project

  // The names are checked once, and the checked ones are those written.
  WrapperCalls calls{item.UnitName, item.ProcName, {}, {}, item.Count};
  RequireIdentifier(calls.unitName, "unit");
  RequireIdentifier(calls.procName, "routine");
  if (const TProcToRun* start = CalledAround(FStartProc))
    RequireIdentifier(calls.startName = start->ProcName, "routine");
  if (const TProcToRun* end = CalledAround(FEndProc)) RequireIdentifier(calls.endName = end->ProcName, "routine");

  int lines = 0;
  for (;;) {
    OleCheck(ScriptEditor()->LineCount(tempUnit, &lines));
    if (lines <= 0) break;
    OleCheck(ScriptEditor()->DeleteLine(tempUnit));
  }
  if (!goesOn()) return;
  WriteWrapper(tempUnit, calls);
  if (!goesOn()) return;

  images::Show(*item.Node, images::Running);

  Bstr tempName;
  OleCheck(tempUnit->Name(tempName.Out()));
  int result = 0;
  OleCheck(Runner()->Run(tempName.Get(), Bstr(ToWide(WrapperRoutineName)).Get(), &result));

  if (alive() && result != 1) LogBookkeeping(item);
  if (alive()) images::Show(*item.Node, images::Idle);
  // Showing the panel does not depend on the item, only on the window that shows it.
  if (Released()) return;
  OleCheck(TheHostManager().ShowPanel(Bstr(ToWide(PlugInCaption())).Get()));
}

void TfrmZentrel::WriteWrapper(IPTUnit* tempUnit, const WrapperCalls& calls) {
  auto addLine = [&](const std::string& line) {
    int ignored = 0;
    OleCheck(ScriptEditor()->AddLine(tempUnit, Bstr(ToWide(line)).Get(), &ignored));
  };
  const WrapperSyntax& syntax = ProjectSyntax();
  // A plain identifier may still be a word of the syntax, which is known only now.
  if (!IsUsableUnitName(syntax, calls.unitName)) RefuseName("unit", calls.unitName);
  for (const std::string* name : {&calls.procName, &calls.startName, &calls.endName}) {
    if (!name->empty() && !IsCallableName(syntax, *name)) RefuseName("routine", *name);
  }
  addLine(WrapperUsesLine(syntax, calls.unitName));
  // The header and the last line ask the project for its language again rather than use
  // `syntax`: the host may change it inside AddLine, and each of the three lines follows the
  // language of its moment; the host sees Project and Language asked for each of them.
  addLine(ProjectSyntax().header);
  if (!calls.startName.empty()) addLine(WrapperCallLine(syntax, calls.startName));
  for (int32_t i = 0; i < calls.count; ++i) addLine(WrapperCallLine(syntax, calls.procName));
  if (!calls.endName.empty()) addLine(WrapperCallLine(syntax, calls.endName));
  addLine(ProjectSyntax().last);
}

void TfrmZentrel::LogBookkeeping(TProcToRun& item) {
  int32_t testID = 0;
  {
    ComPtr<IPTLogTable> current;
    OleCheck(Log()->CurrentTest(current.Out()));
    Given(current, "current test");
    Variant value;
    OleCheck(LogField(*current.Get(), L"IDTest")->GetValue(value.Out()));
    Variant id;
    OleSysCheck(VariantChangeType(id.Out(), &value.Get(), 0, VT_I4));
    testID = id.Get().lVal;
  }
  if (FRunItem != &item) return;
  item.TestID = testID;
  const std::wstring procName = ToWide(item.ProcName);
  LocateTest(LogTests().Get(), testID);
  OleCheck(LogTests()->Edit());
  OleCheck(LogField(*LogTests().Get(), L"MainProcedure")->SetValue(Variant(procName).Get()));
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
  int image = images::Passed;
  if (item.Errors > 0) {
    status = "Failed";
    image = images::Failed;
  } else if (item.Warnings > 0) {
    status = "Passed with Warnings";
    image = images::PassedWithWarnings;
  }
  row.SetText(1, status);
  images::Show(row, image);
}

void TfrmZentrel::dxTreeList2DblClick(Control&) {
  TreeListNode* row = dxTreeList2->FocusedNode();
  if (!row) return;
  // Result rows go with their run item, so the row's item is alive here; it is read before the
  // host is called, which may free it.
  const int32_t testID = static_cast<TProcToRun*>(row->Data())->TestID;
  LocateTest(LogTests().Get(), testID);
  OleCheck(TheHostManager().ShowPanel(Bstr(L"Test Log").Get()));
}
