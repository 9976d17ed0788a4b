#include "plugin/RunListCheck.h"

#include "classlib/TreeList.h"
#include "window/fmZentrel.h"

using namespace classlib;
using namespace vuriro;

namespace {
constexpr int ImageUnitMissing = 2;
}  // namespace

void CheckRunList(TfrmZentrel& form) {
  const int rows = form.dxTreeList1->Count();
  for (int i = 0; i < rows; ++i) {
    TreeListNode& row = *form.dxTreeList1->Items(i);
    ComPtr<IPTProject> project;
    OleCheck(HostManager->Project(project.Out()));
    if (!project) throw Exception("The host has no current project");
    ComPtr<IPTUnits> units;
    OleCheck(project->Units(units.Out()));
    if (!units) throw Exception("The host project has no unit collection");
    ComPtr<IPTUnit> unit;
    OleCheck(units->ItemByName(Bstr(ToWide(TfrmZentrel::ItemOf(row).UnitName)).Get(), unit.Out()));
    if (!unit) {
      row.SetImageIndex(ImageUnitMissing);
      row.SetSelectedIndex(ImageUnitMissing);
    }
  }
}
