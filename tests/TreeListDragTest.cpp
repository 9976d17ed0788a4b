// Automatic drag from the unit tree and within the run list.
#include "tests/TreeListSupport.h"

#include "classlib/Drag.h"

namespace treelisttest {
namespace {

// Puts the unit tree and a run list side by side in one window, both in automatic drag mode, so
// that mouse messages alone start a drag. The run list's handlers record each drop instead of
// acting on it.
class DragTest : public UnitTreeTest {
 protected:
  Owned<TreeList> runList = MakeOwned<TreeList>();
  Owned<TreeListColumn> procedure = MakeOwned<TreeListColumn>();
  struct Drop {
    Control* sender;
    Control* source;
    int x, y;
    // Read inside the drop handler because DragNode is null again once the drag has ended.
    TreeListNode* dragged;
  };
  std::vector<Drop> drops;
  // The drag-over handler reads this on each call, so a test can switch from accepting to refusing
  // between two drags.
  bool accept = true;

  void SetUp() override {
    UnitTreeTest::SetUp();
    tree->SetDragMode(DragMode::Automatic);
    runList->SetParentWindow(window.handle);
    runList->SetBounds(10, 10, 380, 300);
    runList->SetDragMode(DragMode::Automatic);
    procedure->SetCaption("Procedure");
    runList->AddColumn(*procedure);
    runList->Handle();
    runList->OnDragOver = [this](Control&, Control& source, int, int, DragState, bool& ok) { ok = accept; };
    runList->OnDragDrop = [this](Control& sender, Control& source, int x, int y) {
      drops.push_back({&sender, &source, x, y, static_cast<TreeList&>(source).DragNode()});
    };
    for (const char* name : {"A", "B", "C", "D"}) runList->Add().SetText(0, name);
    AddUnit("Orders", {"Login", "Logout"});
    tree->FullExpand();
  }
  std::string Order() {
    std::string out;
    for (int i = 0; i < runList->Count(); ++i) out += runList->Items(i)->Text(0);
    return out;
  }
};

TEST_F(DragTest, ADragCarriesItsSourceAndRowAndDropsAtAPointOfTheTarget) {
  // Walks from the root row Orders to its first child Login, then to the next sibling Logout,
  // which is Items(0)->Items(1) in the tree.
  HTREEITEM logout = Item(Item(Item(nullptr, TVGN_ROOT), TVGN_CHILD), TVGN_NEXT);
  const POINT target = CellPoint(runList->ViewWindow(), 2, 0);
  Drag(tree->ViewWindow(), ItemPoint(logout), runList->ViewWindow(), target);
  ASSERT_EQ(1u, drops.size());
  EXPECT_EQ(runList.get(), drops[0].sender);
  EXPECT_EQ(tree.get(), drops[0].source);
  EXPECT_EQ(tree->Items(0)->Items(1), drops[0].dragged);
  // The drop point is sent relative to the inner view window, but the event reports it relative to
  // the run list itself, so it is mapped before comparing.
  const POINT expected = Map(runList->ViewWindow(), runList->Handle(), target);
  EXPECT_EQ(expected.x, drops[0].x);
  EXPECT_EQ(expected.y, drops[0].y);
  EXPECT_EQ(runList->Items(2), runList->GetNodeAt(drops[0].x, drops[0].y));
  EXPECT_EQ(tree->Items(0)->Items(1), tree->FocusedNode());  // the dragged row became focused
  EXPECT_EQ(nullptr, tree->DragNode());                      // the drag is over
  EXPECT_FALSE(DragManager::Dragging());
  EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(DragTest, APressWithoutMovingIsAClickAndARefusedDropDropsNothing) {
  HTREEITEM login = Item(Item(nullptr, TVGN_ROOT), TVGN_CHILD);
  Click(tree->ViewWindow(), ItemPoint(login));
  EXPECT_TRUE(drops.empty());
  EXPECT_FALSE(DragManager::Dragging());
  EXPECT_EQ(tree->Items(0)->Items(0), tree->FocusedNode());
  accept = false;
  Drag(tree->ViewWindow(), ItemPoint(login), runList->ViewWindow(), CellPoint(runList->ViewWindow(), 0, 0));
  EXPECT_TRUE(drops.empty());
  // A press below the rows starts no drag.
  RECT r{};
  // LVM_GETITEMRECT reads the wanted kind of rectangle from the left field, so it must be set
  // before the message is sent. Row 3 is the last one, so a point 20 pixels under its bottom hits
  // no row.
  r.left = LVIR_BOUNDS;
  SendMessageA(runList->ViewWindow(), LVM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r));
  accept = true;
  Drag(runList->ViewWindow(), POINT{20, r.bottom + 20}, runList->ViewWindow(), CellPoint(runList->ViewWindow(), 0, 0));
  EXPECT_TRUE(drops.empty());
}

struct MoveCase {
  int from, onto;
  const char* expected;
};

TEST_F(DragTest, DraggingARowWithinTheListMovesItBeforeTheRowItIsDroppedOn) {
  // What the run list's own handler does with a drop from itself.
  runList->OnDragDrop = [this](Control& sender, Control& source, int x, int y) {
    auto& list = static_cast<TreeList&>(sender);
    TreeListNode* target = list.GetNodeAt(x, y);
    TreeListNode* dragged = list.DragNode();
    // GetNodeAt gives null where no row lies, and a row dropped on itself has nowhere to go.
    if (target && dragged && target != dragged) dragged->MoveTo(*target);
  };
  // Dropping C (2) on A (0) gives CABD. Dropping A on B leaves ABCD, since A already stands right
  // before B.
  const MoveCase cases[] = {{2, 0, "CABD"}, {0, 2, "BACD"}, {0, 1, "ABCD"}, {3, 3, "ABCD"}};
  for (const MoveCase& c : cases) {
    // Refilled for each case, so that no result depends on the move before it.
    runList->Clear();
    for (const char* name : {"A", "B", "C", "D"}) runList->Add().SetText(0, name);
    const HWND view = runList->ViewWindow();
    Drag(view, CellPoint(view, c.from, 0), view, CellPoint(view, c.onto, 0));
    EXPECT_EQ(c.expected, Order()) << c.from << " onto " << c.onto;
    EXPECT_EQ(std::string(1, "ABCD"[c.from]), runList->FocusedNode()->Text(0));
  }
}

TEST_F(DragTest, DeletingTheDraggedRowLeavesNoDragRow) {
  HTREEITEM login = Item(Item(nullptr, TVGN_ROOT), TVGN_CHILD);
  // The press alone already sets the drag row, before the mouse has moved. The row is then deleted
  // with the button still down, and the release must cope with a row that no longer exists.
  SendMouse(tree->ViewWindow(), WM_LBUTTONDOWN, ItemPoint(login), MK_LBUTTON);
  EXPECT_EQ(tree->Items(0)->Items(0), tree->DragNode());
  tree->Items(0)->Items(0)->Delete();
  EXPECT_EQ(nullptr, tree->DragNode());
  SendMouse(tree->ViewWindow(), WM_LBUTTONUP, ItemPoint(login), 0);
}

}  // namespace
}  // namespace treelisttest
