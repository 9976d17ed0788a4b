#include "plugin/RunListCheck.h"

#include "classlib/TreeList.h"
#include "window/HostServices.h"
#include "window/ImageNumbers.h"
#include "window/fmZentrel.h"

using namespace classlib;

void CheckRunList(TfrmZentrel& form) {
  const int rows = form.dxTreeList1->Count();
  for (int i = 0; i < rows; ++i) {
    TreeListNode* row = form.dxTreeList1->Items(i);
    if (!row) break;
    // The host may change the run list while it answers.
    const RowPlace place(*row);
    if (UnitByName(TfrmZentrel::ItemOf(*row).UnitName)) continue;
    if (TreeListNode* again = place.Again()) images::Show(*again, images::UnitMissing);
  }
}
