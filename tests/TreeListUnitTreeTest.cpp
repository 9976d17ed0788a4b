// The tree list as a tree view of units and their routines, with and without the update lock.
#include "tests/TreeListSupport.h"

#include <cstring>
#include <functional>

namespace treelisttest {
namespace {

TEST_F(UnitTreeTest, TheTreeViewShowsUnitsWithTheirRoutinesAndExpandsThemAll) {
  TreeListNode& orders = AddUnit("Orders", {"Login", "Logout"});
  AddUnit("Empty", {});
  AddUnit("Common", {"Setup"});
  const HWND view = tree->ViewWindow();
  char name[64] = {};
  GetClassNameA(view, name, sizeof name);
  EXPECT_NE(nullptr, strstr(name, "SysTreeView32")) << name;
  EXPECT_TRUE(GetWindowLongA(view, GWL_STYLE) & TVS_HASLINES);
  EXPECT_EQ(6, SendMessageA(view, TVM_GETCOUNT, 0, 0));
  tree->FullExpand();
  HTREEITEM first = Item(nullptr, TVGN_ROOT);
  EXPECT_EQ("Orders", Text(first));
  EXPECT_TRUE(SendMessageA(view, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(first), TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ("Login", Text(Item(first, TVGN_CHILD)));
  EXPECT_EQ("Logout", Text(Item(Item(first, TVGN_CHILD), TVGN_NEXT)));
  EXPECT_EQ("Empty", Text(Item(first, TVGN_NEXT)));

  orders.DeleteChildren();
  EXPECT_FALSE(orders.HasChildren());
  EXPECT_EQ(4, SendMessageA(view, TVM_GETCOUNT, 0, 0));
  orders.AddChild().SetText(0, "Checkout");
  EXPECT_EQ("Checkout", Text(Item(first, TVGN_CHILD)));
  EXPECT_TRUE(SendMessageA(view, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(first), TVIS_EXPANDED) & TVIS_EXPANDED);
  tree->Items(2)->Delete();
  EXPECT_EQ(3, SendMessageA(view, TVM_GETCOUNT, 0, 0));
  tree->Clear();
  EXPECT_EQ(0, SendMessageA(view, TVM_GETCOUNT, 0, 0));
}

TEST_F(UnitTreeTest, ARowThatMayNotBeSelectedIsFocusedButNotSelected) {
  AddUnit("Orders", {"Login"});
  tree->FullExpand();
  std::vector<std::string> asked;
  tree->OnCanNodeSelected = [&](TreeList& sender, TreeListNode& node, bool& allow) {
    EXPECT_EQ(tree.get(), &sender);
    asked.push_back(node.Text(0));
    allow = !node.HasChildren();
  };
  const HWND view = tree->ViewWindow();
  HTREEITEM unit = Item(nullptr, TVGN_ROOT);
  HTREEITEM login = Item(unit, TVGN_CHILD);
  Click(view, ItemPoint(login));
  EXPECT_EQ(tree->Items(0)->Items(0), tree->SelectedNode());
  Click(view, ItemPoint(unit));
  EXPECT_EQ(tree->Items(0), tree->FocusedNode());
  EXPECT_EQ(nullptr, tree->SelectedNode());
  EXPECT_EQ((std::vector<std::string>{"Login", "Orders"}), asked);
  tree->OnCanNodeSelected = nullptr;
}

TEST_F(UnitTreeTest, KeysAndTheExpandButtonWorkAsInAnyTree) {
  AddUnit("Orders", {"Login"});
  AddUnit("Common", {"Setup"});
  tree->FullExpand();
  const HWND view = tree->ViewWindow();
  HTREEITEM orders = Item(nullptr, TVGN_ROOT);
  Click(view, ItemPoint(Item(orders, TVGN_CHILD)));
  SendMessageA(view, WM_KEYDOWN, VK_DOWN, 1);
  Pump();
  EXPECT_EQ(tree->Items(1), tree->FocusedNode());
  // The button left of a unit closes it, and the model hears of it.
  RECT r{};
  std::memcpy(&r, &orders, sizeof orders);
  SendMessageA(view, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  const int indent = static_cast<int>(SendMessageA(view, TVM_GETINDENT, 0, 0));
  Click(view, POINT{r.left - indent / 2 - 1, (r.top + r.bottom) / 2});
  EXPECT_FALSE(tree->Items(0)->Expanded());
  EXPECT_FALSE(SendMessageA(view, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(orders), TVIS_EXPANDED) & TVIS_EXPANDED);
}

TEST_F(UnitTreeTest, TheUpdateLockNestsOnTheTreeToo) {
  const HWND view = tree->ViewWindow();
  RECT top{0, 0, 120, 40};
  EXPECT_EQ(0, Ink(view, top));
  tree->BeginUpdate();
  tree->BeginUpdate();
  AddUnit("Orders", {"Login"});
  tree->FullExpand();
  tree->EndUpdate();
  EXPECT_EQ(2, SendMessageA(view, TVM_GETCOUNT, 0, 0));
  EXPECT_EQ(0, Ink(view, top));
  tree->EndUpdate();
  EXPECT_GT(Ink(view, top), 20);
}

// Rows that come while the tree is locked reach the view at that lock's release, in the model's
// order, each under its parent, expanded as the model has it, focused where the model's focus is;
// rows deleted or moved meanwhile show as the model has them.
TEST_F(UnitTreeTest, RowsAddedUnderALockShowInTheModelsOrderAtItsRelease) {
  AddUnit("Before", {"b1"});
  tree->FullExpand();
  tree->BeginUpdate();
  AddUnit("Orders", {"Login", "Logout"});
  TreeListNode& gone = AddUnit("Gone", {"g1"});
  AddUnit("Common", {"Setup"});
  TreeListNode& first = tree->Add();  // moved before the first unit
  first.SetText(0, "First");
  first.MoveTo(*tree->Items(0));
  tree->Items(0)->AddChild().SetText(0, "f1");
  tree->Items(1)->AddChild().SetText(0, "b2");  // a routine for a unit the view already has
  gone.Delete();
  tree->FullExpand();
  tree->Items(3)->SetExpanded(false);  // Common stays closed
  tree->SetFocusedNode(tree->Items(2)->Items(1));
  tree->EndUpdate();
  EXPECT_EQ((std::vector<std::string>{"First+(f1,)", "Before+(b1,b2,)", "Orders+(Login,Logout,)", "Common-(Setup,)"}),
            Shown());
  EXPECT_EQ(10, SendMessageA(tree->ViewWindow(), TVM_GETCOUNT, 0, 0));
  EXPECT_EQ("Logout", Text(Item(nullptr, TVGN_CARET)));
}

// Emptied and filled again under the lock, as Reload Units does, the view shows the new rows
// exactly, whether it keeps its items for them (few changes) or starts afresh (many): texts,
// routines, expansion, count, the caret, and the first row at the top. Long fills also pass
// through the view's own redraw switch.
TEST_F(UnitTreeTest, ATreeEmptiedAndFilledAgainUnderTheLockShowsTheNewRows) {
  struct Case {
    const char* name;
    int units;
    std::function<std::string(int)> unitName;
    std::function<int(int)> routines;
  };
  auto same = [](int u) { return "Unit" + std::to_string(u); };
  auto hundred = [](int) { return 3; };
  const Case cases[] = {
      {"the same rows", 30, same, hundred},
      {"two names changed", 30, [&](int u) { return u == 3 || u == 20 ? "New" + std::to_string(u) : same(u); },
       hundred},
      {"fewer units", 27, same, hundred},
      {"two units more", 32, same, hundred},
      {"a unit with more and one with fewer routines", 30, same, [](int u) { return u == 5   ? 6
                                                                                    : u == 6 ? 1
                                                                                             : 3; }},
      {"a unit without routines", 30, same, [](int u) { return u == 7 ? 0 : 3; }},
      {"every row new", 60, [](int u) { return "Other" + std::to_string(u); }, [](int) { return 2; }},
      {"none", 0, same, hundred},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree->Clear();
    tree->BeginUpdate();
    for (int u = 0; u < 30; ++u) {
      TreeListNode& unit = tree->Add();
      unit.SetText(0, same(u));
      for (int r = 0; r < 3; ++r) unit.AddChild().SetText(0, same(u) + "." + std::to_string(r));
    }
    tree->FullExpand();
    tree->EndUpdate();
    tree->Items(2)->SetExpanded(false);  // the user closed one
    SendMessageA(tree->ViewWindow(), TVM_SELECTITEM, TVGN_FIRSTVISIBLE,
                 reinterpret_cast<LPARAM>(Item(Item(nullptr, TVGN_ROOT), TVGN_LASTVISIBLE)));
    tree->BeginUpdate();
    tree->Clear();
    for (int u = 0; u < c.units; ++u) {
      TreeListNode& unit = tree->Add();
      unit.SetText(0, c.unitName(u));
      for (int r = 0; r < c.routines(u); ++r) unit.AddChild().SetText(0, c.unitName(u) + "." + std::to_string(r));
    }
    tree->FullExpand();
    if (c.units > 10) tree->Items(10)->SetExpanded(false);
    if (c.units > 1) tree->SetFocusedNode(tree->Items(1)->Items(0));
    tree->EndUpdate();
    EXPECT_EQ(Expected(), Shown());
    int rows = tree->Count();
    for (int u = 0; u < tree->Count(); ++u) rows += tree->Items(u)->Count();
    EXPECT_EQ(rows, SendMessageA(tree->ViewWindow(), TVM_GETCOUNT, 0, 0));
    EXPECT_EQ(Item(nullptr, TVGN_ROOT), Item(nullptr, TVGN_FIRSTVISIBLE));
    if (c.units > 1) {
      EXPECT_EQ(c.unitName(1) + ".0", Text(Item(nullptr, TVGN_CARET)));
      // A click finds the row that took the item.
      Click(tree->ViewWindow(), ItemPoint(Item(Item(nullptr, TVGN_ROOT), TVGN_CHILD)));
      EXPECT_EQ(tree->Items(0)->Items(0), tree->FocusedNode());
    }
  }
}

// The view holds each row's text: a new text of a shown row, with the lock or without, and of a
// row whose item a tree emptied and filled again under the lock keeps, is what the view shows.
TEST_F(UnitTreeTest, ANewTextOfAShownRowIsWhatTheViewShows) {
  struct Case {
    const char* name;
    bool locked;
    bool refilled;      // emptied and filled again under the lock, the row's item kept for it
    int unit, routine;  // routine -1: the unit row itself
    std::string text;
  };
  const Case cases[] = {
      {"a unit renamed", false, false, 1, -1, "Sales"},
      {"a routine renamed under the lock", true, false, 0, 1, "Checkout"},
      {"a routine's text emptied", false, false, 0, 0, ""},
      {"a long name", false, false, 2, -1, std::string(200, 'x')},
      {"a kept unit item taking another name", true, true, 1, -1, "Billing"},
      {"a kept routine item taking another name", true, true, 2, 0, "Teardown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree->Clear();
    auto fill = [&] {
      AddUnit("Orders", {"Login", "Logout"});
      AddUnit("Empty", {});
      AddUnit("Common", {"Setup"});
      tree->FullExpand();
    };
    fill();
    if (c.locked) tree->BeginUpdate();
    if (c.refilled) {
      tree->Clear();
      fill();
    }
    TreeListNode& unit = *tree->Items(c.unit);
    (c.routine < 0 ? unit : *unit.Items(c.routine)).SetText(0, c.text);
    if (c.locked) tree->EndUpdate();
    EXPECT_EQ(Expected(), Shown());
    HTREEITEM item = Item(nullptr, TVGN_ROOT);
    for (int u = 0; u < c.unit; ++u) item = Item(item, TVGN_NEXT);
    if (c.routine >= 0) item = Item(item, TVGN_CHILD);
    for (int r = 0; r < c.routine; ++r) item = Item(item, TVGN_NEXT);
    EXPECT_EQ(c.text, Text(item));
  }
}

// A kept item that a row of another text takes shows that row's text, also where the hash of
// the new text is that of the old one.
TEST_F(UnitTreeTest, AKeptItemShowsTheNewTextOfItsRowThoughBothTextsHashAlike) {
  const std::string before = "pmyentmu", after = "zahasiux";
  ASSERT_EQ(std::hash<std::string>{}(before), std::hash<std::string>{}(after));
  AddUnit("Orders", {"Login", before.c_str()});
  AddUnit(before, {"Setup"});
  tree->FullExpand();
  tree->BeginUpdate();
  tree->Clear();
  AddUnit("Orders", {"Login", after.c_str()});
  AddUnit(after, {"Setup"});
  tree->FullExpand();
  tree->EndUpdate();
  EXPECT_EQ((std::vector<std::string>{"Orders+(Login," + after + ",)", after + "+(Setup,)"}), Shown());
}

// A long tree whose rows go in many places, in and out of the lock, keeps every row it still has
// with its item: each row left takes a new text, and the view shows them all.
TEST_F(UnitTreeTest, AfterManyDeletionsEveryRowLeftReachesItsItem) {
  tree->BeginUpdate();
  for (int u = 0; u < 200; ++u) AddUnit("Unit" + std::to_string(u), {"a", "b", "c"});
  tree->FullExpand();
  tree->EndUpdate();
  for (int u = tree->Count() - 1; u >= 0; u -= 3) tree->Items(u)->Delete();
  tree->BeginUpdate();
  for (int u = 0; u < tree->Count(); u += 2) tree->Items(u)->Items(1)->Delete();
  tree->EndUpdate();
  for (int u = 1; u < tree->Count(); u += 5) tree->Items(u)->Items(0)->Delete();
  tree->BeginUpdate();
  for (int u = 0; u < tree->Count(); ++u) {
    TreeListNode& unit = *tree->Items(u);
    unit.SetText(0, "New" + std::to_string(u));
    for (int r = 0; r < unit.Count(); ++r) unit.Items(r)->SetText(0, "n" + std::to_string(u) + "." + std::to_string(r));
  }
  tree->EndUpdate();
  EXPECT_EQ(Expected(), Shown());
  int rows = tree->Count();
  for (int u = 0; u < tree->Count(); ++u) rows += tree->Items(u)->Count();
  EXPECT_EQ(rows, SendMessageA(tree->ViewWindow(), TVM_GETCOUNT, 0, 0));
}

}  // namespace
}  // namespace treelisttest
