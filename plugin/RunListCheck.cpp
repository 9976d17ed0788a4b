#include "plugin/RunListCheck.h"

#include "classlib/TreeList.h"
#include "window/HostServices.h"
#include "window/ImageNumbers.h"
#include "window/fmZentrel.h"

using namespace classlib;

void CheckRunList(TfrmZentrel& form) {
  const int count = form.dxTreeList1->Count();
  for (int i = 0; i < count; ++i) {
    // The host may change the run list while it answers: a row is marked only while no row has
    // left the list and it still stands at its place.
    TreeListModel& rows = form.dxTreeList1->Model();
    TreeListNode* row = rows.Items(i);
    if (!row) break;
    const std::uint64_t removals = rows.Removals();
    if (UnitByName(TfrmZentrel::ItemOf(*row).UnitName)) continue;
    if (rows.Removals() != removals || rows.Items(i) != row) continue;
    images::Show(*row, images::UnitMissing);
  }
}
