// The unit tree: every script unit of the host project, each with its routines.
#include "classlib/TreeList.h"
#include "window/HostServices.h"
#include "window/ImageNumbers.h"
#include "window/RoutineList.h"
#include "window/UnitName.h"
#include "window/fmZentrel.h"

using namespace classlib;
using namespace vuriro;

// The host may process notifications while it answers and so change the tree: a node is used
// after a host call only while it still stands where it stood.
void TfrmZentrel::AddRoutineNodes(const RowPlace& unitNode, IPTUnit* unit) {
  Bstr names;
  OleCheck(ScriptEditor()->RoutineNames(unit, names.Out()));
  TreeListNode* node = unitNode.Again();
  if (!node) return;
  for (const std::string& line : SplitRoutineList(ToAnsi(names))) {
    TreeListNode& routine = node->AddChild();
    routine.SetText(0, line);
    images::Show(routine, images::Routine);
  }
}

// The first match in tree order wins; nullptr means that no node carries the name.
TreeListNode* TfrmZentrel::FindUnitNode(const std::string& name) const {
  for (int i = 0; i < UnitTree->Count(); ++i) {
    TreeListNode* node = UnitTree->Items(i);
    if (SameUnitName(node->Text(0), name)) return node;
  }
  return nullptr;
}

void TfrmZentrel::AddUnit(IPTUnit* unit) {
  const RowPlace node(UnitTree->Add());
  Bstr name;
  OleCheck(unit->Name(name.Out()));
  TreeListNode* added = node.Again();
  if (!added) return;
  added->SetText(0, ToAnsi(name));
  images::Show(*added, images::Unit);
  AddRoutineNodes(node, unit);
  UnitTree->FullExpand();
}

void TfrmZentrel::RenameUnit(BSTR oldName, BSTR newName) {
  const TreeListUpdate update(*UnitTree);
  // Only the caption changes, so the routine nodes below stay; a name without a node is ignored.
  if (TreeListNode* node = FindUnitNode(ToAnsi(oldName))) {
    node->SetText(0, ToAnsi(newName));
    UnitTree->FullExpand();
  }
}

void TfrmZentrel::RefreshUnit(const std::string& unitName) {
  const TreeListUpdate update(*UnitTree);
  TreeListNode* node = FindUnitNode(unitName);
  if (!node) return;
  node->DeleteChildren();
  const RowPlace place(*node);
  if (ComPtr<IPTUnit> unit = UnitByName(unitName)) AddRoutineNodes(place, unit.Get());
  UnitTree->FullExpand();
}

void TfrmZentrel::ActReloadExecute(Component&) {
  const TreeListUpdate update(*UnitTree);
  UnitTree->Clear();
  int count = 0;
  OleCheck(ProjectUnits()->Count(&count));
  for (int i = 0; i < count; ++i) {
    ComPtr<IPTUnit> unit;
    OleCheck(ProjectUnits()->Items(i, unit.Out()));
    // The count was read once before the loop, so a unit gone since then can end the reload here,
    // with the units added so far left in the tree.
    if (!unit) throw Exception("The host project has no unit at index " + std::to_string(i));
    AddUnit(unit.Get());
  }
  UnitTree->FullExpand();
}

void TfrmZentrel::UnitTreeCanNodeSelected(TreeList&, TreeListNode& node, bool& allow) { allow = !node.HasChildren(); }
