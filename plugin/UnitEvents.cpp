// The host's unit notifications keep the window's unit tree in step with the project.
#include "classlib/TreeList.h"
#include "plugin/RunListCheck.h"
#include "plugin/SafeCall.h"
#include "plugin/ZentrelPlugIn.h"
#include "window/UnitName.h"

using zentrel::Argument;
using zentrel::Result;
using zentrel::SafeCall;
using namespace classlib;

HRESULT TZentrelPlugIn::UnitCreated(vuriro::IPTUnit* unit) {
  return SafeCall([&] { WithWindow([&](TfrmZentrel& form) { form.AddUnit(&Argument(unit)); }); });
}

HRESULT TZentrelPlugIn::UnitAdded(vuriro::IPTUnit* unit) {
  return SafeCall([&] { WithWindow([&](TfrmZentrel& form) { form.AddUnit(&Argument(unit)); }); });
}

HRESULT TZentrelPlugIn::UnitRenamed(LONG, BSTR oldName, BSTR newName) {
  return SafeCall([&] { WithWindow([&](TfrmZentrel& form) { form.RenameUnit(oldName, newName); }); });
}

HRESULT TZentrelPlugIn::UnitChanged(BSTR unitName, VARIANT, VARIANT, VARIANT) {
  return SafeCall([&] { WithWindow([&](TfrmZentrel& form) { form.RefreshUnit(ToAnsi(unitName)); }); });
}

// Only unit nodes that have routines take part: the first of them bearing the unit's name goes.
HRESULT TZentrelPlugIn::UnitRemoved(vuriro::IPTUnit* unit) {
  return SafeCall([&] {
    WithWindow([&](TfrmZentrel& form) {
      TreeList& tree = *form.UnitTree;
      const int nodes = tree.Count();
      for (int i = 0; i < nodes; ++i) {
        TreeListNode* node = tree.Items(i);
        if (!node) break;
        if (!node->HasChildren()) continue;
        // The host may change the tree while it answers.
        const RowPlace place(*node);
        Bstr name;
        OleCheck(Argument(unit).Name(name.Out()));
        node = place.Again();
        if (!node) break;
        if (SameUnitName(node->Text(0), ToAnsi(name))) {
          node->Delete();
          break;
        }
      }
      CheckRunList(form);
    });
  });
}
