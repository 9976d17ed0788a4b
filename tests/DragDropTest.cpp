// Drag and drop in the docked window, through the tree lists' automatic drag: the mouse is
// pressed on a row, moved past the drag distance and released over the target.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "classlib/Drag.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/WindowDriver.h"
#include "tests/support/OwnDesktop.h"

using namespace classlib;
using namespace enginetest;
using namespace windriver;

namespace {

// The tests press, move and release the mouse on the tree lists' own windows and then read the
// form's controls and items directly. A drop is thus judged both by what shows and by the items
// behind the rows.
class DragDropTest : public HostedWindowTest {
 protected:
  void SetUp() override {
    HostedWindowTest::SetUp();
    // Two units with two routines each, and one without lines, whose node has no routine nodes
    // below it.
    SetUnits({{L"Orders", {L"procedure Login; begin", L"end;", L"procedure Logout; begin", L"end;"}},
              {L"Common", {L"procedure Setup; begin", L"end;", L"procedure TearDown; begin", L"end;"}},
              {L"Empty", {}}});
    Pump();
  }

  HWND Tree() { return form->UnitTree->ViewWindow(); }
  HWND RunList() { return form->dxTreeList1->ViewWindow(); }
  HWND Results() { return form->dxTreeList2->ViewWindow(); }

  // Drags the unit tree's node at that path and drops it at a point of a window.
  void DragNode(std::initializer_list<const char*> path, HWND target, POINT at) {
    // The node is looked up anew for each drag. If it is missing, the ASSERT leaves only this
    // helper, so the test goes on and its later checks fail as well.
    const HTREEITEM item = FindTreeItem(Tree(), path);
    ASSERT_NE(nullptr, item) << *path.begin();
    Drag(Tree(), TreeItemPoint(Tree(), item), target, at);
    Pump();
  }
  void DragNodeOnto(std::initializer_list<const char*> path, WinControl& field) {
    DragNode(path, field.Handle(), ClientMiddle(field.Handle()));
  }

  // Joins the first column of the run list without separators, so four rows A to D read "ABCD" and
  // two rows Login read "LoginLogin".
  std::string Order() {
    std::string order;
    for (const std::string& text : Texts(*form->dxTreeList1, 0)) order += text;
    return order;
  }

  // The four actions and the button are expected to change together. The form switches them with
  // the run list: they stay off while only the start and end routines are set.
  void ExpectActionsEnabled(bool enabled) {
    for (Action* a : {form->ActRun, form->actDelete, form->actDeleteAll, form->ActSave})
      EXPECT_EQ(enabled, a->Enabled()) << a->Name();
    EXPECT_EQ(enabled, form->BitBtn1->Enabled());
  }
};

// The cases build on each other, for the list is not emptied between them: order is the whole run
// list after this drop. The node is only a view of the braces' array, which lives as long as the
// case it was written in.
struct AppendCase {
  std::initializer_list<const char*> node;
  int ontoRow;        // the run-list row it is dropped on; -1 below the last row
  const char* order;  // the run list afterwards
};

TEST_F(DragDropTest, ARoutineDroppedOnTheRunListBecomesANewItemAtTheEnd) {
  EXPECT_FALSE(form->Modified());
  ExpectActionsEnabled(false);
  DragNode({"Orders", "Login"}, RunList(), ClientMiddle(RunList()));
  // Fatal, because the row is dereferenced next.
  ASSERT_EQ(1, form->dxTreeList1->Count());
  TreeListNode& row = *form->dxTreeList1->Items(0);
  const TProcToRun& item = TfrmZentrel::ItemOf(row);
  EXPECT_EQ("Orders", item.UnitName);
  EXPECT_EQ("Login", item.ProcName);
  EXPECT_EQ(1, item.Count);
  EXPECT_FALSE(item.Queued);
  EXPECT_EQ(0, item.Errors);
  EXPECT_EQ(0, item.Warnings);
  EXPECT_EQ(0, item.TestID);
  // Row and item point at each other: ItemOf leads from the row to the item, Node leads back.
  // Whatever adds or moves rows must keep both ends in step.
  EXPECT_EQ(&row, item.Node);
  EXPECT_EQ("Login", row.Text(0));
  EXPECT_EQ(1, row.Value(1));
  EXPECT_EQ(std::vector<int>{0}, Images(*form->dxTreeList1));
  EXPECT_TRUE(form->Modified());
  ExpectActionsEnabled(true);

  // Wherever it falls, a drop appends; the same routine twice gives two items.
  const AppendCase cases[] = {
      {{"Orders", "Login"}, 0, "LoginLogin"},
      {{"Common", "Setup"}, -1, "LoginLoginSetup"},
      {{"Orders", "Logout"}, 1, "LoginLoginSetupLogout"},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.order);
    DragNode(c.node, RunList(), c.ontoRow < 0 ? BelowLastRow(RunList()) : CellPoint(RunList(), c.ontoRow, 0));
    EXPECT_EQ(c.order, Order());
  }
  // Two drops of Login must give two items. Rows sharing one item would share its count and could
  // not both be its Node.
  EXPECT_NE(form->dxTreeList1->Items(0)->Data(), form->dxTreeList1->Items(1)->Data());
  EXPECT_EQ("Common", TfrmZentrel::ItemOf(*form->dxTreeList1->Items(2)).UnitName);
  // Later appends must not leave the Node of an earlier item pointing elsewhere.
  for (int i = 0; i < form->dxTreeList1->Count(); ++i)
    EXPECT_EQ(form->dxTreeList1->Items(i), TfrmZentrel::ItemOf(*form->dxTreeList1->Items(i)).Node);
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), Images(*form->dxTreeList1));
  EXPECT_EQ(std::vector<std::string>{}, shownErrors);
}

TEST_F(DragDropTest, AUnitNodeAddsNothingButADropOnTheRunListStillCountsAsAChange) {
  DragNode({"Orders"}, RunList(), ClientMiddle(RunList()));
  EXPECT_EQ(0, form->dxTreeList1->Count());
  EXPECT_TRUE(form->Modified());
  // A unit without routines is a node without children, just as a routine is, so it must not be
  // taken for one.
  DragNode({"Empty"}, RunList(), ClientMiddle(RunList()));
  EXPECT_EQ(0, form->dxTreeList1->Count());
  for (WinControl* field : {static_cast<WinControl*>(form->StaticText1), static_cast<WinControl*>(form->StaticText2)}) {
    DragNodeOnto({"Orders"}, *field);
    DragNodeOnto({"Empty"}, *field);
  }
  EXPECT_EQ(nullptr, form->StartProc());
  EXPECT_EQ(nullptr, form->EndProc());
  EXPECT_EQ("", form->StaticText1->Caption());
  EXPECT_EQ("", form->StaticText2->Caption());
  ExpectActionsEnabled(false);
  EXPECT_EQ(std::vector<std::string>{}, shownErrors);
}

TEST_F(DragDropTest, RoutinesDroppedOnTheFieldsBecomeTheStartAndEndRoutines) {
  DragNodeOnto({"Common", "Setup"}, *form->StaticText1);
  DragNodeOnto({"Common", "TearDown"}, *form->StaticText2);
  ASSERT_NE(nullptr, form->StartProc());
  ASSERT_NE(nullptr, form->EndProc());
  EXPECT_EQ("Setup", form->StartProc()->ProcName);
  EXPECT_EQ("Common", form->StartProc()->UnitName);
  EXPECT_EQ("TearDown", form->EndProc()->ProcName);
  EXPECT_EQ("Common", form->EndProc()->UnitName);
  EXPECT_EQ("Setup", form->StaticText1->Caption());
  EXPECT_EQ("TearDown", form->StaticText2->Caption());
  EXPECT_EQ(1, form->StartProc()->Count);
  // The start routine has no row in the run list, so there is nothing for Node to point at.
  EXPECT_EQ(nullptr, form->StartProc()->Node);
  // Unlike a drop on the run list, a drop on a field does not count as a change.
  EXPECT_FALSE(form->Modified());
  EXPECT_EQ(0, form->dxTreeList1->Count());
  ExpectActionsEnabled(false);

  // A second drop renames the same item and keeps its count and last-run values.
  TProcToRun* start = form->StartProc();
  // None of these values is what a new item has (1, 0, 0 and 0). They would give away a replaced
  // item even if it came to lie at the same address.
  start->Count = 7;
  start->Errors = 2;
  start->Warnings = 3;
  start->TestID = 9;
  DragNodeOnto({"Orders", "Logout"}, *form->StaticText1);
  EXPECT_EQ(start, form->StartProc());
  EXPECT_EQ("Logout", start->ProcName);
  EXPECT_EQ("Orders", start->UnitName);
  EXPECT_EQ(7, start->Count);
  EXPECT_EQ(2, start->Errors);
  EXPECT_EQ(3, start->Warnings);
  EXPECT_EQ(9, start->TestID);
  EXPECT_EQ("Logout", form->StaticText1->Caption());
  EXPECT_EQ("TearDown", form->StaticText2->Caption());

  // Once cleared, the next drop makes a new item.
  form->ClearStartProc();
  DragNodeOnto({"Common", "Setup"}, *form->StaticText1);
  ASSERT_NE(nullptr, form->StartProc());
  // A count of 1 and no errors: the 7 and the 2 set above went with the cleared item.
  EXPECT_EQ(1, form->StartProc()->Count);
  EXPECT_EQ(0, form->StartProc()->Errors);
  EXPECT_EQ("Setup", form->StaticText1->Caption());
  EXPECT_FALSE(form->Modified());
  EXPECT_EQ(std::vector<std::string>{}, shownErrors);
}

struct MoveCase {
  int from;
  int onto;  // -1: below the last row
  const char* order;
};

TEST_F(DragDropTest, ARowDroppedOnAnotherMovesToJustBeforeIt) {
  // Each case starts from ABCD. With 0 onto 2, A is taken out, leaving BCD, and goes in before C:
  // BACD. With 0 onto 1, A already stands before B, so the order stays. Since a row lands before
  // its target, no drop makes it the last one.
  const MoveCase cases[] = {
      {0, -1, "ABCD"},  // below the last row: nothing moves
      {2, 0, "CABD"},  {0, 2, "BACD"}, {0, 1, "ABCD"}, {0, 3, "BCAD"}, {3, 0, "DABC"}, {1, 1, "ABCD"},  // onto itself
  };
  bool first = true;
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " onto " + std::to_string(c.onto));
    form->actDeleteAll->Execute();
    LoadRunList({{"Orders", "A", 1}, {"Orders", "B", 2}, {"Orders", "C", 3}, {"Orders", "D", 4}});
    // B gets a row in the results list, which must still be there, alone, whichever run-list row
    // is moved.
    form->AddResult(TfrmZentrel::ItemOf(*form->dxTreeList1->Items(1)));
    // Only the first round can expect an unmodified form, as its drop sets the flag for good. The
    // check shows that loading the list and adding a result do not set it.
    if (std::exchange(first, false)) {
      EXPECT_FALSE(form->Modified());
    }
    // After the move the same index may mean another row, so the dragged one is remembered by its
    // item.
    const void* dragged = form->dxTreeList1->Items(c.from)->Data();
    Drag(RunList(), CellPoint(RunList(), c.from, 0), RunList(),
         c.onto < 0 ? BelowLastRow(RunList()) : CellPoint(RunList(), c.onto, 0));
    Pump();
    EXPECT_EQ(c.order, Order());
    // This holds also for the cases in which the order stays the same.
    EXPECT_TRUE(form->Modified());
    ASSERT_NE(nullptr, form->dxTreeList1->FocusedNode());
    EXPECT_EQ(dragged, form->dxTreeList1->FocusedNode()->Data());
    // Items, counts and images go with their rows; the results list and the actions stay.
    for (int i = 0; i < 4; ++i) {
      TreeListNode& row = *form->dxTreeList1->Items(i);
      const TProcToRun& item = TfrmZentrel::ItemOf(row);
      EXPECT_EQ(row.Text(0), item.ProcName);
      EXPECT_EQ(&row, item.Node);
      // The counts were loaded as A 1, B 2, C 3 and D 4, so the name alone tells the count: for C,
      // 'C' - 'A' + 1 = 3, wherever its row now stands.
      EXPECT_EQ(item.ProcName[0] - 'A' + 1, item.Count);
      EXPECT_EQ(item.Count, row.Value(1));
    }
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), Images(*form->dxTreeList1));
    EXPECT_EQ(std::vector<std::string>{"B"}, Texts(*form->dxTreeList2, 0));
    ExpectActionsEnabled(true);
  }
  EXPECT_EQ(std::vector<std::string>{}, shownErrors);
}

struct HoverCase {
  const char* what;
  bool fromTree;  // else from the run list's second row
  // An index into the targets array of the test, whose order must match these numbers.
  int target;     // 0 run list, 1 start field, 2 end field, 3 results list, 4 unit tree
  bool accepted;
};

TEST_F(DragDropTest, EachTargetAcceptsOnlyTheDragsItTakes) {
  LoadRunList({{"Orders", "A"}, {"Orders", "B"}});
  form->AddResult(TfrmZentrel::ItemOf(*form->dxTreeList1->Items(0)));
  const HoverCase cases[] = {
      {"routine over the run list", true, 0, true},           {"run-list row over the run list", false, 0, true},
      {"routine over the start field", true, 1, true},        {"routine over the end field", true, 2, true},
      {"run-list row over the start field", false, 1, false}, {"run-list row over the end field", false, 2, false},
      {"routine over the results list", true, 3, false},      {"run-list row over the results list", false, 3, false},
      {"run-list row over the unit tree", false, 4, false},
  };
  // The system's cursors are shared, so loading this one gives the same handle that GetCursor
  // answers while it shows, and comparing handles is enough.
  const HCURSOR refused = LoadCursor(nullptr, IDC_NO);
  for (const HoverCase& c : cases) {
    SCOPED_TRACE(c.what);
    const HWND from = c.fromTree ? Tree() : RunList();
    const POINT start =
        c.fromTree ? TreeItemPoint(Tree(), FindTreeItem(Tree(), {"Orders", "Login"})) : CellPoint(RunList(), 1, 0);
    const HWND targets[] = {RunList(), form->StaticText1->Handle(), form->StaticText2->Handle(), Results(), Tree()};
    const HWND to = targets[c.target];
    const POINT at = c.target == 0   ? CellPoint(RunList(), 0, 0)
                     : c.target == 3 ? CellPoint(Results(), 0, 0)
                                     : ClientMiddle(to);
    // During a drag the mouse belongs to the window where it was pressed. All messages therefore
    // go to the source, with the target's point mapped into the source's client coordinates, where
    // it may lie outside or be negative.
    SendMouse(from, WM_LBUTTONDOWN, start, MK_LBUTTON);
    // This move only passes the drag distance and starts the drag; the next one reaches the
    // target.
    SendMouse(from, WM_MOUSEMOVE, POINT{start.x + 12, start.y + 3}, MK_LBUTTON);
    SendMouse(from, WM_MOUSEMOVE, Map(to, from, at), MK_LBUTTON);
    EXPECT_TRUE(DragManager::Dragging());
    EXPECT_EQ(c.accepted, GetCursor() != refused);
    // Escape ends the drag without a drop.
    SendMessageA(GetCapture(), WM_KEYDOWN, VK_ESCAPE, 1);
    // The release after Escape must not drop anything, and it leaves no button pressed for the
    // next round.
    SendMouse(from, WM_LBUTTONUP, Map(to, from, at), 0);
    EXPECT_FALSE(DragManager::Dragging());
  }
  // The results list starts no drag.
  SendMouse(Results(), WM_LBUTTONDOWN, CellPoint(Results(), 0, 0), MK_LBUTTON);
  SendMouse(Results(), WM_MOUSEMOVE, Map(RunList(), Results(), CellPoint(RunList(), 0, 0)), MK_LBUTTON);
  EXPECT_FALSE(DragManager::Dragging() || DragManager::Pending());
  SendMouse(Results(), WM_LBUTTONUP, Map(RunList(), Results(), CellPoint(RunList(), 0, 0)), 0);
  Pump();
  EXPECT_EQ("AB", Order());
  // The first two cases hovered over the run list with an accepted drag. Had one of them ended in
  // a drop, the form would now be modified.
  EXPECT_FALSE(form->Modified());
}

TEST_F(DragDropTest, DropsThatDoNotBelongWhereTheyFallChangeNothing) {
  LoadRunList({{"Orders", "A"}, {"Orders", "B"}});
  form->AddResult(TfrmZentrel::ItemOf(*form->dxTreeList1->Items(0)));
  const void* startBefore = form->StartProc();
  Drag(RunList(), CellPoint(RunList(), 1, 0), form->StaticText1->Handle(), ClientMiddle(form->StaticText1->Handle()));
  Drag(RunList(), CellPoint(RunList(), 1, 0), Results(), CellPoint(Results(), 0, 0));
  DragNode({"Orders", "Login"}, Results(), CellPoint(Results(), 0, 0));
  Drag(Results(), CellPoint(Results(), 0, 0), RunList(), CellPoint(RunList(), 0, 0));
  Pump();
  EXPECT_EQ("AB", Order());
  EXPECT_EQ(std::vector<std::string>{"A"}, Texts(*form->dxTreeList2, 0));
  EXPECT_EQ(startBefore, form->StartProc());
  // After loading a run list the start item exists with an empty name, where a form without one
  // answers null. So the test compares the pointer and the name.
  EXPECT_EQ("", form->StartProc()->ProcName);
  EXPECT_EQ("", form->StaticText1->Caption());
  // A drop of a unit node on the run list would set this flag, so it also shows that the drag from
  // the results list never reached the run list.
  EXPECT_FALSE(form->Modified());
  EXPECT_EQ(std::vector<std::string>{}, shownErrors);
}

}  // namespace
