// A tree list with its columns and events, read from a form resource.
#include "tests/TreeListSupport.h"

#include "classlib/FormResource.h"
#include "classlib/Forms.h"
#include "classlib/ImageList.h"

namespace treelisttest {
namespace {

// Receives the events that the resource binds by name. Deletions and changes are noted in one
// list, so their order can be checked too.
class Handlers {
 public:
  std::vector<std::string> calls;
  void Deletion(TreeList& sender, TreeListNode& node) { calls.push_back("delete " + node.Text(0)); }
  // Refuses every row, so an empty selection later on proves that this handler was bound.
  void CanSelect(TreeList&, TreeListNode&, bool& allow) { allow = false; }
  void CountChange(Component& sender) { calls.push_back("change " + sender.Name()); }
};

// A form that also holds components without a window (its image list).
class TestForm : public Form {
 public:
  // The base form decides first. What it turns down is still taken if it is not a Control, while a
  // refused Control stays refused.
  bool AcceptChild(Component& child) override { return Form::AcceptChild(child) || !dynamic_cast<Control*>(&child); }
};

TEST(TreeListResource, AListWithItsColumnsIsReadFromAFormResource) {
  auto form = MakeOwned<TestForm>();
  Handlers h;
  HandlerTable handlers;
  // The names must match the ones given to the events in the resource text below, as the reader
  // finds the handlers through this table.
  handlers.Add("dxTreeList1Deletion", &h, &Handlers::Deletion);
  handlers.Add("UnitTreeCanNodeSelected", &h, &Handlers::CanSelect);
  handlers.Add("dxTreeList1Column2Change", &h, &Handlers::CountChange);
  // Catching the exception here puts the reader's own message into the test failure.
  try {
    FormReader(*form, handlers, "test").Read(R"(form frmTest {
  ImageList ImageList1 {
  }
  TreeList dxTreeList1 {
    Options = [ColumnSizing, Editing, TabThrough, ImmediateEditor, AutoWidth]
    Images = ImageList1
    StateImages = ImageList1
    DragMode = Automatic
    OnDeletion = dxTreeList1Deletion
    TreeListColumn dxTreeList1Column1 {
      Caption = "Procedure"
      ReadOnly = true
      DisableEditor = true
      HeaderAlignment = Center
      MinWidth = 50
      Width = 200
    }
    TreeListSpinColumn dxTreeList1Column2 {
      Caption = "Count"
      MinValue = 1
      MaxValue = 100000000
      DisableDragging = true
      OnChange = dxTreeList1Column2Change
    }
  }
  TreeList UnitTree {
    Presentation = Tree
    ShowHeader = false
    ShowLines = true
    Options = [ColumnSizing, ColumnMoving, Editing, TabThrough, RowSelect, AutoWidth]
    OnCanNodeSelected = UnitTreeCanNodeSelected
    TreeListColumn UnitTreeColumn1 {
      ReadOnly = true
    }
  }
}
)");
  } catch (const Exception& e) {
    FAIL() << e.Message();
  }
  auto& runList = form->Find<TreeList>("dxTreeList1");
  ASSERT_EQ(2, runList.ColumnCount());
  EXPECT_EQ("Procedure", runList.Columns(0)->Caption());
  EXPECT_EQ(HeaderAlignment::Center, runList.Columns(0)->GetHeaderAlignment());
  // This column is marked ReadOnly and DisableEditor. The spin column has neither, so it can be
  // edited although its dragging is disabled.
  EXPECT_FALSE(runList.Columns(0)->CanEdit());
  auto* spin = dynamic_cast<TreeListSpinColumn*>(runList.Columns(1));
  ASSERT_NE(nullptr, spin);
  EXPECT_EQ(1, spin->MinValue());
  EXPECT_EQ(100000000, spin->MaxValue());
  EXPECT_TRUE(spin->CanEdit());
  EXPECT_TRUE(spin->DisableDragging());
  EXPECT_TRUE(runList.HasOption(TreeListOption::ImmediateEditor));
  EXPECT_FALSE(runList.HasOption(TreeListOption::RowSelect));
  // The name ImageList1 in the resource must resolve to the very component created on the form,
  // not to another list.
  EXPECT_EQ(&form->Find<ImageList>("ImageList1"), runList.Images());
  EXPECT_EQ(DragMode::Automatic, runList.GetDragMode());
  // Raises the event by hand: the binding is under test here, not the editor that would normally
  // lead to it.
  spin->OnChange(*spin);
  runList.Add().SetText(0, "Login");
  // Emptying the list raises the deletion event for the Login row, which is the second call noted.
  runList.Clear();
  auto& unitTree = form->Find<TreeList>("UnitTree");
  EXPECT_EQ(TreeListPresentation::Tree, unitTree.Presentation());
  EXPECT_FALSE(unitTree.ShowHeader());
  EXPECT_TRUE(unitTree.ShowLines());
  unitTree.Add();
  // The row gets the focus, but the bound handler refuses it, so nothing is selected.
  unitTree.SetFocusedNode(unitTree.Items(0));
  EXPECT_EQ(nullptr, unitTree.SelectedNode());
  EXPECT_EQ((std::vector<std::string>{"change dxTreeList1Column2", "delete Login"}), h.calls);

  FormReader reader(*form, handlers, "bad");
  // Sorting is not an option the reader accepts for a list, and it must report that as an error
  // instead of skipping it.
  EXPECT_THROW(reader.Read("form frmTest {\n  TreeList dxTreeList3 {\n    Options = [Sorting]\n  }\n}\n"),
               EFormResourceError);
}

}  // namespace
}  // namespace treelisttest
