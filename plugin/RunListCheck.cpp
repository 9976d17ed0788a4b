#include "plugin/RunListCheck.h"

#include "classlib/TreeList.h"
#include "window/HostServices.h"
#include "window/ImageNumbers.h"
#include "window/fmZentrel.h"

using namespace classlib;

void CheckRunList(TfrmZentrel& form) {
  const int rows = form.dxTreeList1->Count();
  for (int i = 0; i < rows; ++i) {
    // The host may change the run list while it answers: a row is marked only while it still
    // stands at its place with its item.
    TreeListNode* row = form.dxTreeList1->Items(i);
    if (!row) break;
    const void* item = row->Data();
    if (UnitByName(TfrmZentrel::ItemOf(*row).UnitName)) continue;
    row = form.dxTreeList1->Items(i);
    if (!row || row->Data() != item) continue;
    images::Show(*row, images::UnitMissing);
  }
}
