/*
 * Ties the form to its resource and governs how long run items live. Loaded finds the controls by
 * name, and RegisterHandlers supplies the methods for their events. A run-list row holds its item
 * as a raw pointer and owns it, while result rows, the queue, FCurrent and FRunItem merely point
 * to it. Deleting a row therefore leads through dxTreeList1Deletion, where ForgetItem drops those
 * references before the item is freed. The delete actions do nothing during a run.
 */
#include "window/fmZentrel.h"

#include "classlib/Actions.h"
#include "classlib/Dialogs.h"
#include "classlib/Menus.h"
#include "classlib/StdControls.h"
#include "classlib/TreeList.h"
#include "window/ImageNumbers.h"

using namespace classlib;

// The list pointer is still null if the form is destroyed before Loaded has found its controls;
// then there is nothing to empty.
void TfrmZentrel::BeforeDestruction() {
  // The run list's rows own their items; they go while the lists and fields that refer to
  // the items still exist.
  if (dxTreeList1) EmptyRunListAndResults();
  TFormBaseChild::BeforeDestruction();
}

void TfrmZentrel::FormResources(std::vector<std::string>& names) const {
  TFormBaseChild::FormResources(names);
  names.push_back("TFRMZENTREL");
}

void TfrmZentrel::RegisterHandlers(HandlerTable& handlers) {
  TFormBaseChild::RegisterHandlers(handlers);
  // Handlers are registered under text names, so renaming a method does not change the string that
  // the form resource has to match.
  handlers.Add("ActRunExecute", this, &TfrmZentrel::ActRunExecute);
  handlers.Add("actDeleteExecute", this, &TfrmZentrel::actDeleteExecute);
  handlers.Add("actDeleteAllExecute", this, &TfrmZentrel::actDeleteAllExecute);
  handlers.Add("actClearResultsExecute", this, &TfrmZentrel::actClearResultsExecute);
  handlers.Add("ActReloadExecute", this, &TfrmZentrel::ActReloadExecute);
  handlers.Add("ActLoadExecute", this, &TfrmZentrel::ActLoadExecute);
  handlers.Add("ActSaveExecute", this, &TfrmZentrel::ActSaveExecute);
  handlers.Add("dxTreeList1Deletion", this, &TfrmZentrel::dxTreeList1Deletion);
  handlers.Add("dxTreeList1Column2Change", this, &TfrmZentrel::dxTreeList1Column2Change);
  handlers.Add("dxTreeList2DblClick", this, &TfrmZentrel::dxTreeList2DblClick);
  handlers.Add("UnitTreeCanNodeSelected", this, &TfrmZentrel::UnitTreeCanNodeSelected);
  handlers.Add("dxDBTreeList1DragOver", this, &TfrmZentrel::dxDBTreeList1DragOver);
  handlers.Add("dxDBTreeList1DragDrop", this, &TfrmZentrel::dxDBTreeList1DragDrop);
  handlers.Add("StaticText1DragOver", this, &TfrmZentrel::StaticText1DragOver);
  handlers.Add("StaticText2DragDrop", this, &TfrmZentrel::StaticText2DragDrop);
}

void TfrmZentrel::Loaded() {
  TFormBaseChild::Loaded();
  if (!FindComponent("dxTreeList1")) return;  // only the base class's resource has been read
  UnitTree = &Find<TreeList>("UnitTree");
  dxTreeList1 = &Find<TreeList>("dxTreeList1");
  dxTreeList2 = &Find<TreeList>("dxTreeList2");
  StaticText1 = &Find<StaticText>("StaticText1");
  StaticText2 = &Find<StaticText>("StaticText2");
  dxfProgressBar1 = &Find<ProgressBar>("dxfProgressBar1");
  BitBtn1 = &Find<BitButton>("BitBtn1");
  actDelete = &Find<Action>("actDelete");
  ActRun = &Find<Action>("ActRun");
  ActReload = &Find<Action>("ActReload");
  ActLoad = &Find<Action>("ActLoad");
  ActSave = &Find<Action>("ActSave");
  actDeleteAll = &Find<Action>("actDeleteAll");
  actClearResults = &Find<Action>("actClearResults");
  OpenDialog1 = &Find<OpenDialog>("OpenDialog1");
  SaveDialog1 = &Find<SaveDialog>("SaveDialog1");
  // One delete action serves both menus, so each records itself on opening for actDeleteExecute to
  // ask which control it was opened on.
  for (const char* name : {"PopupMenu1", "PopupMenu3"}) {
    PopupMenu& menu = Find<PopupMenu>(name);
    menu.OnPopup = [this, &menu](Component&) { FDeleteMenu = &menu; };
  }
}

// The row must already carry its item: AppendRunItem attaches it after adding the row, and the
// deletion handler clears it.
TProcToRun& TfrmZentrel::ItemOf(TreeListNode& row) { return *static_cast<TProcToRun*>(row.Data()); }

void TfrmZentrel::UpdateActionStates() {
  const bool hasRows = dxTreeList1->Count() > 0;
  ActRun->SetEnabled(hasRows);
  actDelete->SetEnabled(hasRows);
  actDeleteAll->SetEnabled(hasRows);
  ActSave->SetEnabled(hasRows);
}

void TfrmZentrel::actDeleteExecute(Component&) {
  if (FRunning) return;
  // Before any menu has opened the target is null, which matches no control, so nothing is
  // deleted.
  Component* target = FDeleteMenu ? FDeleteMenu->PopupComponent() : nullptr;
  if (target == StaticText1) {
    ClearStartProc();
  } else if (target == StaticText2) {
    ClearEndProc();
  } else if (target == dxTreeList1) {
    TreeListNode* row = dxTreeList1->FocusedNode();
    if (!row) return;
    // Deleting a row marked as missing its unit keeps the other items' results; ForgetItem still
    // removes its own.
    if (row->ImageIndex() != images::UnitMissing) dxTreeList2->Clear();
    row->Delete();
  }
}

void TfrmZentrel::actDeleteAllExecute(Component&) {
  if (FRunning) return;
  // As in EmptyRunListAndResults, the results go first; the rows then go one by one.
  const TreeListUpdate runList(*dxTreeList1);
  const TreeListUpdate results(*dxTreeList2);
  dxTreeList2->Clear();
  while (dxTreeList1->Count() > 0) dxTreeList1->Items(0)->Delete();
}

void TfrmZentrel::actClearResultsExecute(Component&) { dxTreeList2->Clear(); }

// The results go first: they would go with their items anyway, and each item's deletion then
// finds no result rows to look through, which keeps emptying long lists linear.
void TfrmZentrel::EmptyRunListAndResults() {
  const TreeListUpdate runList(*dxTreeList1);
  const TreeListUpdate results(*dxTreeList2);
  dxTreeList2->Clear();
  dxTreeList1->Clear();
  // Counts again once the list is empty, whatever count the deletion handler saw while rows were
  // going.
  UpdateActionStates();
}

void TfrmZentrel::ClearStartProc() {
  // The start routine has no run-list row and is not queued by ActRunExecute, so it is freed
  // without ForgetItem.
  FStartProc.reset();
  StaticText1->SetCaption("");
}

void TfrmZentrel::ClearEndProc() {
  FEndProc.reset();
  StaticText2->SetCaption("");
}

void TfrmZentrel::ForgetItem(TProcToRun& item) {
  // Runs backwards because a deletion shifts the rows after it; one item can have several result
  // rows.
  for (int i = dxTreeList2->Count() - 1; i >= 0; --i) {
    TreeListNode* result = dxTreeList2->Items(i);
    if (result->Data() == &item) result->Delete();
  }
  // The queue exists only from the first run on.
  if (FQueue) FQueue->Remove(&item);
  if (FCurrent == &item) FCurrent = nullptr;
  // RunItem compares this pointer after its host calls and stops touching the item once it is
  // cleared.
  if (FRunItem == &item) FRunItem = nullptr;
}

void TfrmZentrel::dxTreeList1Deletion(TreeList&, TreeListNode& node) {
  // A row deleted before its item was attached has no data and needs no freeing.
  if (auto* item = static_cast<TProcToRun*>(node.Data())) {
    ForgetItem(*item);
    node.SetData(nullptr);
    delete item;  // the row owned it
  }
  UpdateActionStates();
  FModified = true;
}

void TfrmZentrel::dxTreeList1Column2Change(Component&) {
  TreeListNode* row = dxTreeList1->FocusedNode();
  if (!row) return;
  // RunItem reads the count when the item's turn comes, so a change still reaches a queued item.
  // With zero or less, WriteWrapper writes no call of the routine.
  ItemOf(*row).Count = dxTreeList1->EditValue();
}

// The caption also names the INI section holding the row count: a file saved under a different
// caption loads no run-list rows, as the count then defaults to 0.
std::string TfrmZentrel::PlugInCaption() {
  Bstr caption;
  OleCheck(FDockForm->Caption(caption.Out()));
  return ToAnsi(caption);
}
