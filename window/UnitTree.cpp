// The unit tree: every script unit of the host project, each with its routines.
#include "classlib/TreeList.h"
#include "window/RoutineList.h"
#include "window/UnitName.h"
#include "window/fmZentrel.h"

using namespace classlib;
using namespace vuriro;

namespace {

constexpr int ImageUnit = 4;
constexpr int ImageRoutine = 5;

void SetImages(TreeListNode& node, int image) {
  node.SetImageIndex(image);
  node.SetSelectedIndex(image);
}

ComPtr<IPTUnits> ProjectUnits() {
  ComPtr<IPTProject> project;
  OleCheck(HostManager->Project(project.Out()));
  if (!project) throw Exception("The host has no current project");
  ComPtr<IPTUnits> units;
  OleCheck(project->Units(units.Out()));
  if (!units) throw Exception("The host project has no unit collection");
  return units;
}

}  // namespace

void TfrmZentrel::AddRoutineNodes(TreeListNode& unitNode, IPTUnit* unit) {
  ComPtr<IPTScriptEditor> editor;
  OleCheck(HostManager->ScriptEditor(editor.Out()));
  if (!editor) throw Exception("The host has no script editor");
  Bstr names;
  OleCheck(editor->RoutineNames(unit, names.Out()));
  for (const std::string& line : SplitRoutineList(ToAnsi(names))) {
    TreeListNode& routine = unitNode.AddChild();
    routine.SetText(0, line);
    SetImages(routine, ImageRoutine);
  }
}

TreeListNode* TfrmZentrel::FindUnitNode(const std::string& name) const {
  for (int i = 0; i < UnitTree->Count(); ++i) {
    TreeListNode* node = UnitTree->Items(i);
    if (SameUnitName(node->Text(0), name)) return node;
  }
  return nullptr;
}

void TfrmZentrel::AddUnit(IPTUnit* unit) {
  TreeListNode& node = UnitTree->Add();
  Bstr name;
  OleCheck(unit->Name(name.Out()));
  node.SetText(0, ToAnsi(name));
  SetImages(node, ImageUnit);
  AddRoutineNodes(node, unit);
  UnitTree->FullExpand();
}

void TfrmZentrel::RenameUnit(BSTR oldName, BSTR newName) {
  TreeListUpdateLock lock(*UnitTree);
  if (TreeListNode* node = FindUnitNode(ToAnsi(oldName))) {
    node->SetText(0, ToAnsi(newName));
    UnitTree->FullExpand();
  }
}

void TfrmZentrel::RefreshUnit(const std::string& unitName) {
  TreeListUpdateLock lock(*UnitTree);
  TreeListNode* node = FindUnitNode(unitName);
  if (!node) return;
  node->DeleteChildren();
  ComPtr<IPTUnit> unit;
  OleCheck(ProjectUnits()->ItemByName(Bstr(ToWide(unitName)).Get(), unit.Out()));
  if (unit) AddRoutineNodes(*node, unit.Get());
  UnitTree->FullExpand();
}

void TfrmZentrel::ActReloadExecute(Component&) {
  TreeListUpdateLock lock(*UnitTree);
  UnitTree->Clear();
  int count = 0;
  OleCheck(ProjectUnits()->Count(&count));
  for (int i = 0; i < count; ++i) {
    ComPtr<IPTUnit> unit;
    OleCheck(ProjectUnits()->Items(i, unit.Out()));
    if (!unit) throw Exception("The host project has no unit at index " + std::to_string(i));
    AddUnit(unit.Get());
  }
  UnitTree->FullExpand();
}

void TfrmZentrel::UnitTreeCanNodeSelected(TreeList&, TreeListNode& node, bool& allow) {
  allow = !node.HasChildren();
}
