// Drag and drop: routines from the unit tree into the run list and onto the start and end
// fields; run-list rows within the run list.
#include "classlib/StdControls.h"
#include "classlib/TreeList.h"
#include "window/fmZentrel.h"

using namespace classlib;

namespace {

// The unit tree's dragged row when it is a routine: it has a parent and no rows below it.
TreeListNode* DraggedRoutine(TreeList& unitTree) {
  TreeListNode* row = unitTree.DragNode();
  if (!row || !row->Parent() || row->HasChildren()) return nullptr;
  return row;
}

}  // namespace

void TfrmZentrel::dxDBTreeList1DragOver(Control&, Control& source, int, int, DragState, bool& accept) {
  accept = &source == UnitTree || &source == dxTreeList1;
}

void TfrmZentrel::dxDBTreeList1DragDrop(Control& sender, Control& source, int x, int y) {
  FModified = true;
  if (&source == UnitTree) {
    if (TreeListNode* routine = DraggedRoutine(*UnitTree)) {
      auto item = std::make_unique<TProcToRun>();
      item->ProcName = routine->Text(0);
      item->UnitName = routine->Parent()->Text(0);
      AppendRunItem(std::move(item));
    }
  }
  if (&source == &sender) {
    TreeListNode* target = dxTreeList1->GetNodeAt(x, y);
    if (!target) return;
    TreeListNode* dragged = dxTreeList1->DragNode();
    if (!dragged || dragged == target) return;
    dragged->MoveTo(*target);
  }
}

void TfrmZentrel::StaticText1DragOver(Control&, Control& source, int, int, DragState, bool& accept) {
  accept = &source == UnitTree;
}

void TfrmZentrel::StaticText2DragDrop(Control& sender, Control&, int, int) {
  TreeListNode* routine = DraggedRoutine(*UnitTree);
  if (!routine) return;
  std::unique_ptr<TProcToRun>& target = &sender == StaticText1 ? FStartProc : FEndProc;
  if (!target) target = std::make_unique<TProcToRun>();
  target->ProcName = routine->Text(0);
  target->UnitName = routine->Parent()->Text(0);
  static_cast<StaticText&>(sender).SetCaption(routine->Text(0));
}
