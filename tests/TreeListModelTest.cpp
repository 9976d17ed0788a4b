/*
 * Checks the tree list's row model without a window: deletion events, positions, moves, focus and
 * selection, expansion, update locks and cell values. The fixture owns one model, and its helpers
 * name top-level rows by single letters, so an expected order reads as a string such as "CABD".
 * Where the calls to the view matter, a journal view is attached after the rows are in, or before
 * if the insertion itself is under test. Handlers copy what they see at the moment of the event,
 * since the row is gone afterwards. The last test checks the number parser on its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/Exceptions.h"
#include "classlib/TreeListModel.h"

using namespace classlib;

namespace {

// Keeps a journal of what the model tells its view.
class JournalView : public TreeListView {
 public:
  std::vector<std::string> journal;
  // Balance of lock and unlock calls: 1 while the view is locked, 0 once it is released. Nested
  // locks must not raise it above 1.
  int locked = 0;
  // Notes the position and not the text, because a row is inserted before its text is set.
  void NodeInserted(TreeListNode& node) override { journal.push_back("insert@" + std::to_string(node.Index())); }
  // The old index comes as an argument because the row itself already answers -1 at this point,
  // while its text can still be read.
  void NodeRemoving(TreeListNode& node, TreeListNode*, int index) override {
    journal.push_back("remove " + node.Text(0) + "@" + std::to_string(index));
  }
  void NodeChanged(TreeListNode&) override {}
  void NodeExpanded(TreeListNode& node) override { journal.push_back("expand " + node.Text(0)); }
  void FocusChanged(TreeListNode*, TreeListNode*) override {}
  void MakeVisible(TreeListNode& node) override { journal.push_back("visible " + node.Text(0)); }
  void Clearing() override { journal.push_back("clearing"); }
  void UpdateLockChanged(bool lock) override {
    journal.push_back(lock ? "lock" : "unlock");
    locked += lock ? 1 : -1;
  }
};

class TreeListModelTest : public testing::Test {
 protected:
  TreeListModel model;

  // The handlers and views of a test refer to its locals; the model outlives them.
  void TearDown() override {
    // The model's destructor raises OnDeletion for rows still in it, so a handler left in place
    // would run after the locals it captured are gone.
    model.OnDeletion = nullptr;
    model.OnCanNodeSelected = nullptr;
    model.SetView(nullptr);
  }

  TreeListNode& AddRow(const std::string& text) {
    TreeListNode& row = model.Add();
    row.SetText(0, text);
    return row;
  }
  void AddRows(const std::string& names) {
    for (char c : names) AddRow(std::string(1, c));
  }
  std::string Order() const {
    std::string out;
    for (int i = 0; i < model.Count(); ++i) out += model.Items(i)->Text(0);
    return out;
  }
  // Searches the top level alone and returns the first match. It throws when there is none, as a
  // reference cannot stand for a missing row.
  TreeListNode& Row(char name) {
    for (int i = 0; i < model.Count(); ++i)
      if (model.Items(i)->Text(0) == std::string(1, name)) return *model.Items(i);
    throw std::runtime_error("no row");
  }
};

TEST_F(TreeListModelTest, DeletingOneRowRaisesItsEventAfterItHasLeftTheList) {
  AddRows("ABC");
  int item = 42;
  Row('B').SetData(&item);
  // Copies of the row's state and the list's state taken during the event, to be compared after
  // the row is gone.
  struct Seen {
    std::string text;
    void* data;
    int count, index;
    std::string order;
  };
  std::vector<Seen> seen;
  model.OnDeletion = [&](TreeListNode& node) {
    seen.push_back({node.Text(0), node.Data(), model.Count(), node.Index(), Order()});
  };
  Row('B').Delete();
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("B", seen[0].text);
  EXPECT_EQ(&item, seen[0].data);
  EXPECT_EQ(2, seen[0].count);
  // The row still has its text and data but no position: Index is -1 and the list already reads
  // AC.
  EXPECT_EQ(-1, seen[0].index);
  EXPECT_EQ("AC", seen[0].order);
  EXPECT_EQ("AC", Order());
}

TEST_F(TreeListModelTest, DeletingARowWithChildrenRaisesTheEventForEachInPreOrder) {
  TreeListNode& unit = AddRow("U");
  TreeListNode& a = unit.AddChild();
  a.SetText(0, "a");
  a.AddChild().SetText(0, "a1");
  unit.AddChild().SetText(0, "b");
  AddRow("V");
  std::vector<std::string> seen;
  model.OnDeletion = [&](TreeListNode& node) {
    std::string parent = node.Parent() ? node.Parent()->Text(0) : "-";
    seen.push_back(node.Text(0) + "<" + parent + " n=" + std::to_string(model.Count()));
  };
  unit.Delete();
  // The whole branch leaves the list first, so U and its descendants all see n=1, the remaining V.
  // The branch itself stays intact during the events: a still finds its parent U, and a1 finds a.
  EXPECT_EQ((std::vector<std::string>{"U<- n=1", "a<U n=1", "a1<a n=1", "b<U n=1"}), seen);
  EXPECT_EQ("V", Order());
}

TEST_F(TreeListModelTest, EmptyingRaisesTheEventForEveryRowWhileAllStillCount) {
  TreeListNode& a = AddRow("A");
  a.AddChild().SetText(0, "a1");
  AddRows("BC");
  JournalView view;
  model.SetView(&view);
  model.SetFocusedNode(&Row('B'));
  std::vector<std::string> seen;
  model.OnDeletion = [&](TreeListNode& node) {
    seen.push_back(node.Text(0) + " n=" + std::to_string(model.Count()) + " i=" + std::to_string(node.Index()));
  };
  model.Clear();
  // Unlike a single delete, Clear leaves the rows in place while the events run: the count stays 3
  // and each row keeps its index. The child a1 comes right after its parent, with index 0 among
  // A's children.
  EXPECT_EQ((std::vector<std::string>{"A n=3 i=0", "a1 n=3 i=0", "B n=3 i=1", "C n=3 i=2"}), seen);
  EXPECT_EQ(0, model.Count());
  EXPECT_EQ(nullptr, model.FocusedNode());
  EXPECT_EQ(nullptr, model.SelectedNode());
  ASSERT_FALSE(view.journal.empty());
  // The view hears of the clearing last, after the other calls it notes.
  EXPECT_EQ("clearing", view.journal.back());
}

TEST_F(TreeListModelTest, AFailingDeletionHandlerStopsNeitherTheOtherEventsNorTheEmptying) {
  AddRows("ABC");
  std::string seen;
  // A and B both throw and C does not. The model must hold back the first exception, go on to B
  // and C, drop the second one, finish emptying and then throw "first" to the caller of Clear.
  model.OnDeletion = [&](TreeListNode& node) {
    seen += node.Text(0);
    if (node.Text(0) == "A") throw Exception("first");
    if (node.Text(0) == "B") throw Exception("second");
  };
  try {
    model.Clear();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ("first", e.Message());
  }
  EXPECT_EQ("ABC", seen);
  EXPECT_EQ(0, model.Count());
}

TEST_F(TreeListModelTest, HandlersCannotChangeTheListWhileItIsEmptiedNorDeleteTwice) {
  AddRows("AB");
  int refused = 0;
  model.OnDeletion = [&](TreeListNode& node) {
    try {
      // Adding during Clear must throw, once for each of the two rows. The handler catches it
      // itself, so that Clear ends normally.
      model.Add();
    } catch (const Exception&) {
      ++refused;
    }
    node.Delete();  // already on its way out: ignored
  };
  model.Clear();
  EXPECT_EQ(2, refused);
  EXPECT_EQ(0, model.Count());

  AddRows("CD");
  int events = 0;
  model.OnDeletion = [&](TreeListNode& node) {
    ++events;
    node.Delete();
  };
  // The handler deletes the row again from within its own event. A second event would raise the
  // counter to 2, or recurse without end.
  Row('C').Delete();
  EXPECT_EQ(1, events);
  EXPECT_EQ("D", Order());
}

// The focus leaves the emptied list with the list open to changes again: its handler may fill it.
TEST_F(TreeListModelTest, TheFocusHandlerMayFillTheListOnceItIsEmptied) {
  struct RefillingView : JournalView {
    TreeListModel* model = nullptr;
    int refills = 0;
    void FocusChanged(TreeListNode* focused, TreeListNode*) override {
      // The counter moves just when the focus becomes none, and the row is added on the first such
      // call alone. A final count of 1 therefore also shows that the loss of focus was reported
      // once.
      if (focused || refills++) return;
      model->Add().SetText(0, "N");
    }
  };
  AddRows("AB");
  model.SetFocusedNode(&Row('A'));
  RefillingView view;
  view.model = &model;
  model.SetView(&view);
  model.Clear();
  EXPECT_EQ(1, view.refills);
  // The new row survives, so the focus call comes after the old rows are gone and the ban on
  // changes is lifted.
  EXPECT_EQ("N", Order());
}

TEST_F(TreeListModelTest, DestroyingTheModelRaisesTheEventForTheRowsLeft) {
  int events = 0;
  {
    // A model of its own, because the fixture takes the handler off before its model is destroyed.
    // Two top-level rows and one child make three events.
    TreeListModel local;
    local.Add().AddChild();
    local.Add();
    local.OnDeletion = [&](TreeListNode&) { ++events; };
  }
  EXPECT_EQ(3, events);
}

TEST_F(TreeListModelTest, ItemsOutsideTheRangeAreNone) {
  AddRows("AB");
  // With two rows the valid indexes are 0 and 1. The count itself, negative numbers and the
  // extremes of int must give null instead of reading past the rows.
  for (int index : {-1, 2, 1000, INT_MIN, INT_MAX}) EXPECT_EQ(nullptr, model.Items(index)) << index;
  EXPECT_EQ(nullptr, model.Items(0)->Items(0));
  EXPECT_EQ("B", model.Items(1)->Text(0));
}

TEST_F(TreeListModelTest, HasChildrenFollowsTheChildren) {
  TreeListNode& unit = AddRow("U");
  EXPECT_FALSE(unit.HasChildren());
  TreeListNode& a = unit.AddChild();
  unit.AddChild();
  EXPECT_TRUE(unit.HasChildren());
  EXPECT_EQ(2, unit.Count());
  EXPECT_EQ(&unit, a.Parent());
  EXPECT_EQ(1, a.Level());
  EXPECT_EQ(nullptr, unit.Parent());
  a.Delete();
  EXPECT_TRUE(unit.HasChildren());
  unit.AddChild();
  std::vector<int> indexes;
  // Two children are left here, and each has gone before its event: the first sees one sibling
  // left, the second none. DeleteChildren thus behaves like single deletes and not like Clear.
  model.OnDeletion = [&](TreeListNode& node) { indexes.push_back(unit.Count()); };
  unit.DeleteChildren();
  EXPECT_EQ((std::vector<int>{1, 0}), indexes);
  EXPECT_FALSE(unit.HasChildren());
  EXPECT_EQ(1, model.Count());
}

TEST_F(TreeListModelTest, TheUpdateLockNestsAndTheViewCatchesUpAtTheLastRelease) {
  JournalView view;
  model.SetView(&view);
  model.BeginUpdate();
  model.BeginUpdate();
  AddRow("A");
  // Releases the inner lock alone: the count drops from 2 to 1 and the view stays locked.
  model.EndUpdate();
  EXPECT_EQ(1, model.UpdateLockCount());
  EXPECT_EQ(1, view.locked);
  EXPECT_EQ(1, model.Count());  // changes happen while the lock is held
  model.EndUpdate();
  EXPECT_EQ(0, model.UpdateLockCount());
  // Two nested locks reach the view as one lock and one unlock. The insertion is reported in
  // between, so a view has to expect row calls while it is locked.
  EXPECT_EQ((std::vector<std::string>{"lock", "insert@0", "unlock"}), view.journal);
  model.EndUpdate();  // one release too many does not go below zero
  EXPECT_EQ(0, model.UpdateLockCount());
  // Had the surplus release taken the count to -1, this call would bring it to 0 and the view
  // would not be locked.
  model.BeginUpdate();
  EXPECT_EQ(1, view.locked);
  EXPECT_EQ(1, model.UpdateLockCount());
}

struct MoveCase {
  char moved, before;
  const char* expected;
};

// Adds the case parameter to the model fixture, so each move runs as a test of its own on a fresh
// model.
class TreeListMoveTest : public TreeListModelTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(TreeListMoveTest, MoveBeforeInsertsWhereTheTargetStandsOnceTheRowHasLeft) {
  AddRows("ABCD");
  JournalView view;
  model.SetView(&view);
  const MoveCase& c = GetParam();
  // No focus is set beforehand, so the focus and selection checked below come from the move
  // itself. Scrolling to the row must be the last thing the view is told.
  Row(c.moved).MoveTo(Row(c.before));
  EXPECT_EQ(c.expected, Order());
  EXPECT_EQ(std::string(1, c.moved), model.FocusedNode()->Text(0));
  EXPECT_EQ(std::string(1, c.moved), model.SelectedNode()->Text(0));
  EXPECT_EQ("visible " + std::string(1, c.moved), view.journal.back());
}

// The target's place counts after the row has left. For A before C, taking A out leaves BCD with C
// at index 1, so A goes in there and gives BACD. Using C's old index 2 would give BCAD, which is
// the answer for A before D. A before B changes nothing.
INSTANTIATE_TEST_SUITE_P(Cases, TreeListMoveTest,
                         testing::Values(MoveCase{'C', 'A', "CABD"}, MoveCase{'A', 'C', "BACD"},
                                         MoveCase{'A', 'B', "ABCD"}, MoveCase{'A', 'D', "BCAD"},
                                         MoveCase{'D', 'A', "DABC"}, MoveCase{'B', 'D', "ACBD"},
                                         MoveCase{'D', 'C', "ABDC"}));

TEST_F(TreeListModelTest, MovingARowOntoItselfOrBelowItselfChangesNothing) {
  TreeListNode& a = AddRow("A");
  TreeListNode& child = a.AddChild();
  AddRows("B");
  int items = 7;
  a.SetData(&items);
  a.MoveTo(a);
  EXPECT_EQ("AB", Order());
  // Placing a row among its own descendants would make it its own ancestor and cut the branch off
  // from the list, so the call has to be ignored.
  a.MoveTo(child);
  EXPECT_EQ("AB", Order());
  EXPECT_EQ(&a, child.Parent());
  Row('B').MoveTo(a);
  EXPECT_EQ("BA", Order());
  EXPECT_EQ(&items, model.Items(1)->Data());  // the row's data and children travel with it
  EXPECT_EQ(&child, model.Items(1)->Items(0));
}

TEST_F(TreeListModelTest, AnOnlyChildMovesToAnotherParentAndItsOldParentCanHaveChildrenAgain) {
  TreeListNode& u = AddRow("U");
  TreeListNode& v = AddRow("V");
  TreeListNode& u1 = u.AddChild();
  u1.SetText(0, "u1");
  TreeListNode& v1 = v.AddChild();
  v1.SetText(0, "v1");
  // A view may ask the row where it stands while it is out: nowhere, its parent has no children.
  struct AskingView : JournalView {
    // Starts at a value the row cannot report here, so the check for -1 also proves that the view
    // was called.
    int indexWhileOut = 7;
    void NodeRemoving(TreeListNode& node, TreeListNode* parent, int index) override {
      JournalView::NodeRemoving(node, parent, index);
      indexWhileOut = node.Index();
    }
  } view;
  model.SetView(&view);
  // The target decides the new parent: u1 becomes a child of V, right before v1, and U is left
  // without children.
  u1.MoveTo(v1);
  EXPECT_EQ(-1, view.indexWhileOut);
  EXPECT_FALSE(u.HasChildren());
  EXPECT_EQ(nullptr, u.Items(0));
  EXPECT_EQ(&v, u1.Parent());
  EXPECT_EQ(2, v.Count());
  EXPECT_EQ(0, u1.Index());
  EXPECT_EQ(1, v1.Index());
  ASSERT_GE(view.journal.size(), 2u);
  EXPECT_EQ("remove u1@0", view.journal[0]);
  EXPECT_EQ("insert@0", view.journal[1]);
  // U has lost its only child, so this checks that its child list starts again at index 0.
  u.AddChild().SetText(0, "u2");
  EXPECT_EQ("u2", u.Items(0)->Text(0));
  EXPECT_EQ(0, u.Items(0)->Index());
  model.FullExpand();
  std::string order;
  for (TreeListNode* n : model.VisibleNodes()) order += n->Text(0) + ",";
  EXPECT_EQ("U,u2,V,u1,v1,", order);
}

TEST_F(TreeListModelTest, FocusLeavesADeletedRowForTheRowThatTakesItsPlace) {
  TreeListNode& unit = AddRow("U");
  unit.AddChild().SetText(0, "a");
  unit.AddChild().SetText(0, "b");
  AddRows("BC");
  auto focused = [&] { return model.FocusedNode() ? model.FocusedNode()->Text(0) : "-"; };

  model.SetFocusedNode(&Row('B'));
  Row('B').Delete();
  EXPECT_EQ("C", focused());  // the next row
  Row('C').Delete();
  EXPECT_EQ("U", focused());  // none after it: the one before
  unit.Items(1)->SetFocused(true);
  // The deleted row b has no sibling after it, so the focus goes back to a and not on to another
  // top-level row.
  unit.Items(1)->Delete();
  EXPECT_EQ("a", focused());
  unit.Items(0)->Delete();
  EXPECT_EQ("U", focused());  // last child: its parent
  unit.Delete();
  // With no sibling and no parent left, the focus becomes none.
  EXPECT_EQ("-", focused());
}

TEST_F(TreeListModelTest, ARefusedRowIsFocusedButNotSelected) {
  TreeListNode& unit = AddRow("U");
  TreeListNode& routine = unit.AddChild();
  std::vector<TreeListNode*> asked;
  model.OnCanNodeSelected = [&](TreeListNode& node, bool& allow) {
    asked.push_back(&node);
    // Allows rows without children alone, so a unit can take the focus but not the selection.
    allow = !node.HasChildren();
  };
  model.SetFocusedNode(&routine);
  EXPECT_EQ(&routine, model.SelectedNode());
  model.SetFocusedNode(&unit);
  EXPECT_EQ(&unit, model.FocusedNode());
  EXPECT_TRUE(unit.Focused());
  EXPECT_FALSE(unit.Selected());
  // The selection is emptied and does not stay on the routine selected before.
  EXPECT_EQ(nullptr, model.SelectedNode());
  // The handler is asked once per focus change, in the order of the calls.
  EXPECT_EQ((std::vector<TreeListNode*>{&routine, &unit}), asked);
}

TEST_F(TreeListModelTest, FullExpandExpandsEveryRowWithChildren) {
  TreeListNode& u = AddRow("U");
  TreeListNode& a = u.AddChild();
  a.SetText(0, "a");
  a.AddChild().SetText(0, "a1");
  TreeListNode& v = AddRow("V");
  // Rows start collapsed, so just U and V of the four rows are visible.
  EXPECT_EQ(2u, model.VisibleNodes().size());
  model.FullExpand();
  EXPECT_TRUE(u.Expanded());
  EXPECT_TRUE(a.Expanded());
  EXPECT_FALSE(v.Expanded());
  std::string order;
  for (TreeListNode* n : model.VisibleNodes()) order += n->Text(0) + ",";
  EXPECT_EQ("U,a,a1,V,", order);
  u.SetExpanded(false);
  EXPECT_EQ(2u, model.VisibleNodes().size());
  // Making the hidden a1 visible has to open the rows above it, so U, collapsed just before, is
  // expanded again.
  model.Items(0)->Items(0)->Items(0)->MakeVisible();
  EXPECT_TRUE(u.Expanded());
}

// Rows know their place without a search and leave from the front without moving the rest: a
// long list deleted from each end, from the middle, moved and refilled at the front keeps every
// row's position and the deletion events' order and view of the list.
TEST_F(TreeListModelTest, PositionsStayRightWhileALongListIsDeletedFromAnyPlace) {
  constexpr int n = 300;
  std::vector<std::string> expected;
  for (int i = 0; i < n; ++i) {
    expected.push_back("r" + std::to_string(i));
    AddRow(expected.back());
  }
  std::vector<std::string> events;
  model.OnDeletion = [&](TreeListNode& node) {
    // The row has left: the list the handler sees is the one without it.
    const bool gone = node.Index() == -1 && (model.Count() == 0 || model.Items(0)->Text(0) != node.Text(0));
    events.push_back(node.Text(0) + (gone ? "" : "(still listed)") + "/" + std::to_string(model.Count()));
  };
  // Compares the whole list with the expected texts. A failed ASSERT leaves this lambda but not
  // the test, so later steps still run, and the trace names the step at fault.
  auto check = [&](const std::string& step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(static_cast<int>(expected.size()), model.Count());
    for (int i = 0; i < model.Count(); ++i) {
      ASSERT_EQ(expected[static_cast<size_t>(i)], model.Items(i)->Text(0)) << "at " << i;
      ASSERT_EQ(i, model.Items(i)->Index()) << "at " << i;
    }
    EXPECT_EQ(nullptr, model.Items(model.Count()));
  };
  std::vector<std::string> wantEvents;
  // Applies each deletion to the plain vector as well. The expected event carries the count
  // without the row, so the first one is "r0/299".
  auto remove = [&](int at) {
    wantEvents.push_back(expected[static_cast<size_t>(at)] + "/" + std::to_string(expected.size() - 1));
    expected.erase(expected.begin() + at);
    model.Items(at)->Delete();
  };
  for (int k = 0; k < 100; ++k) remove(0);  // beyond the point where the front is compacted
  check("from the front");
  remove(static_cast<int>(expected.size()) - 1);
  remove(57);
  check("the last and one in the middle");
  // A row moved to the front, then one appended, then the front deleted again.
  model.Items(10)->MoveTo(*model.Items(0));
  // Inserting at the front shifts the old entry from 10 to 11, which is why 11 is erased.
  expected.insert(expected.begin(), expected[10]);
  expected.erase(expected.begin() + 11);
  AddRow("new");
  expected.push_back("new");
  check("moved and appended");
  for (int k = 0; k < 3; ++k) remove(0);
  remove(static_cast<int>(expected.size()) / 2);
  check("the front and the middle again");
  while (!expected.empty()) remove(0);
  check("all, row by row");
  EXPECT_EQ(wantEvents, events);
}

// Expanding every row costs only the rows that are collapsed: rows that gain their first child,
// are collapsed, lose their children or are deleted must all be counted right.
TEST_F(TreeListModelTest, FullExpandFindsEveryCollapsedRowHoweverItBecameOne) {
  TreeListNode& u = AddRow("U");
  TreeListNode& v = AddRow("V");
  TreeListNode& w = AddRow("W");
  u.AddChild().SetText(0, "u1");
  v.AddChild().SetText(0, "v1");
  TreeListNode& w1 = w.AddChild();
  w1.AddChild().SetText(0, "w11");
  model.FullExpand();
  EXPECT_TRUE(u.Expanded() && v.Expanded() && w.Expanded() && w1.Expanded());
  // Collapsed by the user; emptied and refilled while collapsed; a collapsed row deleted.
  u.SetExpanded(false);
  v.SetExpanded(false);
  // V loses its children while collapsed and then gets a new one, so it must drop out of the
  // collapsed rows and enter them again exactly once.
  v.DeleteChildren();
  v.AddChild().SetText(0, "v2");
  w1.SetExpanded(false);
  // Deletes a collapsed row that has a child of its own. W then has no children and shows up alone
  // in the final order.
  w1.Delete();
  TreeListNode& x = AddRow("X");
  x.AddChild().SetText(0, "x1");
  model.FullExpand();
  EXPECT_TRUE(u.Expanded());
  EXPECT_TRUE(v.Expanded());
  EXPECT_TRUE(x.Expanded());
  EXPECT_FALSE(model.Items(0)->Items(0)->Expanded()) << "a row without children stays as it is";
  std::string order;
  for (TreeListNode* n : model.VisibleNodes()) order += n->Text(0) + ",";
  EXPECT_EQ("U,u1,V,v2,W,X,x1,", order);
}

TEST_F(TreeListModelTest, CellsHoldTextAndAWholeNumberValue) {
  TreeListNode& row = AddRow("Login");
  row.SetValue(1, 25);
  EXPECT_EQ("25", row.Text(1));
  EXPECT_EQ(25, row.Value(1));
  // Text that is not a number, here "Login", reads as the value 0.
  EXPECT_EQ(0, row.Value(0));
  EXPECT_EQ("", row.Text(7));
  // Cells past the ones a row holds inside itself.
  row.SetText(4, "four");
  row.SetValue(2, -3);
  EXPECT_EQ("four", row.Text(4));
  EXPECT_EQ(-3, row.Value(2));
  // Writing column 4 leaves the skipped column 3 empty, and columns beyond the last one or below 0
  // read as empty too.
  EXPECT_EQ("", row.Text(3));
  EXPECT_EQ("", row.Text(5));
  EXPECT_EQ("Login", row.Text(0));
  EXPECT_EQ("", row.Text(-1));
  row.SetImageIndex(2);
  row.SetSelectedIndex(2);
  EXPECT_EQ(2, row.ImageIndex());
  EXPECT_EQ(2, row.SelectedIndex());
}

// An empty expected value means that the text is not a whole number, as opposed to the number 0.
struct ParseCase {
  const char* text;
  std::optional<std::int32_t> expected;
};

TEST(ParseWholeNumber, ReadsWholeNumbersAndSaturates) {
  // Blanks around the number are skipped, but not blanks inside it, and a sign needs a digit after
  // it. Numbers too large for 32 bits stop at the nearest limit. A leading zero does not mean
  // octal: "0100000000" is 100000000. The byte A0 does not count as a blank, and its literal is
  // split because the hex escape would otherwise take in the 9.
  const ParseCase cases[] = {
      {"25", 25},
      {" 7 ", 7},
      {"-3", -3},
      {"+4", 4},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"-", std::nullopt},
      {"1x", std::nullopt},
      {"1 2", std::nullopt},
      {"2.5", std::nullopt},
      {"99999999999999999999", INT32_MAX},
      {"-99999999999999999999", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"0100000000", 100000000},
      {"\t\v\f 8\r\n", 8},
      {"\xa0"
       "9",
       std::nullopt},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(c.expected, ParseWholeNumber(c.text)) << c.text;
}

}  // namespace
