#include "plugin/RunListCheck.h"

#include "classlib/TreeList.h"
#include "window/HostServices.h"
#include "window/fmZentrel.h"

using namespace classlib;

namespace {
constexpr int ImageUnitMissing = 2;
}  // namespace

void CheckRunList(TfrmZentrel& form) {
  const int rows = form.dxTreeList1->Count();
  for (int i = 0; i < rows; ++i) {
    TreeListNode& row = *form.dxTreeList1->Items(i);
    if (!UnitByName(TfrmZentrel::ItemOf(row).UnitName)) {
      row.SetImageIndex(ImageUnitMissing);
      row.SetSelectedIndex(ImageUnitMissing);
    }
  }
}
