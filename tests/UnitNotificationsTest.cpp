// The host's unit notifications keeping the window's unit tree in step with the project, and
// the run-list check that marks run items whose unit the project no longer has.
#include "tests/support/NotifyFixture.h"

#include <algorithm>

#include "classlib/TreeList.h"
#include "tests/support/FreedMemoryGuard.h"

using namespace classlib;
using namespace vuriro;
using namespace notifytest;

namespace {

class UnitNotificationsTest : public NotifyTest {
 protected:
  // Reports the unit to the window as added, with routines or without; a unit the project has
  // already gets those lines first.
  void Report(const std::wstring& name, bool routines, bool reported = true) {
    // One routine named Login, or no lines at all, which gives a node without routines.
    std::vector<std::wstring> lines = routines ? UnitLines({{L"Login"}}) : std::vector<std::wstring>{};
    const std::vector<std::wstring> units = Host().UnitNames();
    if (std::find(units.begin(), units.end(), name) == units.end()) {
      Host().AddUnit(name, lines);
    } else {
      // Reporting a name twice leaves one unit in the project but adds a second node. Orders
      // reported first without and then with routines gives the nodes "Orders()" and
      // "Orders(Login)", since the first node keeps what it was built from.
      Host().SetLines(name, lines);
    }
    // Without this notification the project holds the unit while the tree has no node for it.
    if (reported) {
      EXPECT_EQ(OneSuccess, Host().Notify().UnitAdded(name));
    }
  }
  static StoredList ListOf(std::vector<StoredItem> items) {
    StoredList list;
    list.items = std::move(items);
    return list;
  }
};

// Added and created notifications have the same effect: a new node at the end, even when the name
// already has one. The third report therefore gives a second Orders node instead of updating the
// first.
TEST_F(UnitNotificationsTest, AddedAndCreatedUnitsGetANodeForEveryReport) {
  Host().AddUnit(L"Orders", UnitLines({{L"Login"}, {L"Logout"}}));
  Host().AddUnit(L"Empty", {});
  EXPECT_EQ(OneSuccess, Host().Notify().UnitAdded(L"Orders"));
  EXPECT_EQ(OneSuccess, Host().Notify().UnitCreated(L"Empty"));
  EXPECT_EQ(OneSuccess, Host().Notify().UnitCreated(L"Orders"));
  EXPECT_EQ((std::vector<std::string>{"Orders(Login,Logout)", "Empty()", "Orders(Login,Logout)"}), Tree());
  // Unit nodes carry image 4 whether or not they have routines; the routine nodes below carry 5.
  EXPECT_EQ((std::vector<int>{4, 4, 4}), Images(*Form().UnitTree));
  TreeListNode& orders = *Form().UnitTree->Items(0);
  EXPECT_TRUE(orders.Expanded());
  EXPECT_EQ(5, orders.Items(1)->ImageIndex());
  EXPECT_EQ(5, orders.Items(1)->SelectedIndex());
}

TEST_F(UnitNotificationsTest, ARenamedUnitKeepsItsNodeAndItsItemsAreMarkedOnlyByTheNextCheck) {
  AddUnit(L"Orders", UnitLines({{L"Login"}, {L"Logout"}}));
  // The arguments are the unit's position and the routine's position within it, both from 0, so
  // this drags Logout out of Orders.
  DragRoutine(0, 1);
  ASSERT_EQ(std::vector<std::string>{"Logout"}, RunList());
  EXPECT_EQ("Orders", Item(0).UnitName);

  Host().RenameUnit(L"Orders", L"Billing");
  // The old name is matched without regard to ASCII case. Renaming does not run the run-list
  // check: the row still says Orders, which the project no longer has, yet its image stays 0.
  EXPECT_EQ(OneSuccess, Host().Notify().UnitRenamed(L"ORDERS", L"Billing"));
  EXPECT_EQ(std::vector<std::string>{"Billing(Login,Logout)"}, Tree());
  EXPECT_EQ(std::vector<int>{0}, Images(*Form().dxTreeList1));

  // A new run item takes its unit name from the node as it stands now, so this one says Billing
  // while the earlier one keeps Orders.
  DragRoutine(0, 0);
  ASSERT_EQ((std::vector<std::string>{"Logout", "Login"}), RunList());
  EXPECT_EQ("Billing", Item(1).UnitName);
  // A unit that has no node: the tree stays, and the check runs all the same.
  EXPECT_EQ(OneSuccess, Host().Notify().UnitRemoved(L"Nowhere"));
  EXPECT_EQ(std::vector<std::string>{"Billing(Login,Logout)"}, Tree());
  // The check marks row 0, whose unit Orders is unknown to the project, with image 2. Row 1 names
  // Billing, which exists, and keeps 0.
  EXPECT_EQ((std::vector<int>{2, 0}), Images(*Form().dxTreeList1));
}

TEST_F(UnitNotificationsTest, AChangedUnitGetsItsRoutinesAgainOrLosesThem) {
  AddUnit(L"Orders", UnitLines({{L"Login"}}));
  AddUnit(L"Spare", UnitLines({{L"Draft"}}));

  Host().SetLines(L"Orders", UnitLines({{L"Login"}, {L"Logout"}, {L"Audit"}}));
  EXPECT_EQ(OneSuccess, Host().Notify().UnitChanged(L"orders"));
  EXPECT_EQ((std::vector<std::string>{"Orders(Login,Logout,Audit)", "Spare(Draft)"}), Tree());

  Host().ClearJournal();
  EXPECT_EQ(OneSuccess, Host().Notify().UnitChanged(L"Missing"));
  EXPECT_EQ((std::vector<std::string>{"Orders(Login,Logout,Audit)", "Spare(Draft)"}), Tree());
  EXPECT_EQ(1u, Host().Journal().size()) << "a name without a node asks the host nothing";

  Host().RemoveUnit(L"Spare");
  // The project has lost Spare, but a change notification does not remove its node; it only
  // empties it. Removal takes UnitRemoved.
  EXPECT_EQ(OneSuccess, Host().Notify().UnitChanged(L"Spare"));
  EXPECT_EQ((std::vector<std::string>{"Orders(Login,Logout,Audit)", "Spare()"}), Tree());
}

struct TreeUnit {
  std::wstring name;
  bool routines;
  bool reported = true;  // else the project has it and the tree does not
};

struct RemovalCase {
  const char* what;
  std::vector<TreeUnit> tree;  // reported to the window in this order
  std::vector<StoredItem> runList;
  std::vector<std::wstring> gone;  // units the project loses before the notification
  std::wstring removed;
  std::vector<std::wstring> expectedTree;
  std::vector<int> expectedImages;
};

TEST_F(UnitNotificationsTest, ARemovedUnitLosesItsFirstNodeWithRoutinesAndItsItemsAreMarked) {
  const RemovalCase cases[] = {
      {"a node without routines stays",
       {{L"Orders", true}, {L"Empty", false}},
       {{"Empty", "Draft"}, {"Orders", "Login"}},
       {L"Empty"},
       L"Empty",
       {L"Orders(Login)", L"Empty()"},
       {2, 0}},
      {"a name that differs in the case of ASCII letters",
       {{L"ORDERS", true}, {L"Spare", true}},
       {{"ORDERS", "Login"}, {"Spare", "Login"}},
       {L"ORDERS"},
       L"orders",
       {L"Spare(Login)"},
       {2, 0}},
      {"a name that differs in the case of an accented letter",
       {{L"\u00C4rger", true}},
       {},
       {L"\u00C4rger"},
       L"\u00E4rger",
       {L"\u00C4rger(Login)"},
       {}},
      {"an empty run list", {{L"Orders", true}}, {}, {L"Orders"}, L"Orders", {}, {}},
      {"an empty tree",
       {{L"Orders", true, false}},
       {{"Orders", "Login"}, {"Gone", "Ghost"}},
       {L"Orders"},
       L"Orders",
       {},
       {2, 2}},
      {"two nodes of the name, the first without routines",
       {{L"Orders", false}, {L"Orders", true}, {L"Spare", true}},
       {},
       {L"Orders"},
       L"Orders",
       {L"Orders()", L"Spare(Login)"},
       {}},
      {"two nodes of the name with routines, another between: only the first goes",
       {{L"Orders", true}, {L"Spare", true}, {L"Orders", true}},
       {{"Orders", "Login"}, {"Spare", "Login"}},
       {L"Orders"},
       L"Orders",
       {L"Spare(Login)", L"Orders(Login)"},
       {2, 0}},
  };
  for (const RemovalCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::wstring& unit : Host().UnitNames()) Host().RemoveUnit(unit);
    ASSERT_EQ(OneSuccess, Host().Notify().ProjectClosed());
    for (const TreeUnit& unit : c.tree) Report(unit.name, unit.routines, unit.reported);
    Open(ListOf(c.runList));
    for (const std::wstring& unit : c.gone) Host().RemoveUnit(unit);
    Host().ClearJournal();

    EXPECT_EQ(OneSuccess, Host().Notify().UnitRemoved(c.removed));
    std::vector<std::string> expectedTree;
    for (const std::wstring& unit : c.expectedTree) expectedTree.push_back(ToAnsi(unit));
    EXPECT_EQ(expectedTree, Tree());
    EXPECT_EQ(c.expectedImages, Images(*Form().dxTreeList1));
    // The check asks for the project and the unit afresh for every row, and only then.
    EXPECT_EQ(static_cast<int>(c.runList.size()), Host().CallCount("IPTUnits.ItemByName"));
    EXPECT_EQ(static_cast<int>(c.runList.size()), Host().CallCount("IPTManager.Project"));
  }
}

// The check sets marks but never takes them back. Gone is marked when the list opens, and adding
// the unit and running the check again leaves image 2. Removing a name without a node runs the
// check without touching the tree.
TEST_F(UnitNotificationsTest, AMarkedRowStaysMarkedWhenItsUnitComesBack) {
  AddUnit(L"Orders", UnitLines({{L"Login"}}));
  Open(ListOf({{"Gone", "Ghost"}, {"Orders", "Login"}}));
  EXPECT_EQ((std::vector<int>{2, 0}), Images(*Form().dxTreeList1));
  AddUnit(L"Gone", UnitLines({{L"Ghost"}}));
  EXPECT_EQ(OneSuccess, Host().Notify().UnitRemoved(L"Nowhere"));
  EXPECT_EQ((std::vector<int>{2, 0}), Images(*Form().dxTreeList1));
}

// What was done before a failing host call stays; the rest is left as it was.
TEST_F(UnitNotificationsTest, AFailingHostCallEndsTheRemovalAndKeepsWhatWasDone) {
  AddUnit(L"Orders", UnitLines({{L"Login"}}));
  AddUnit(L"Spare", UnitLines({{L"Login"}}));
  // Three rows of the same unit show how far the check got: each marked row is one completed
  // lookup.
  Open(ListOf({{"Orders", "Login"}, {"Orders", "Login"}, {"Orders", "Login"}}));
  Host().RemoveUnit(L"Orders");

  // The name is read while looking for the node, before anything is removed or checked, so this
  // failure leaves both tree and list untouched.
  Host().FailCall("IPTUnit.Name", 1, E_ACCESSDENIED, L"name refused");
  EXPECT_EQ(std::vector<HRESULT>{E_ACCESSDENIED}, Host().Notify().UnitRemoved(L"Orders"));
  EXPECT_EQ((std::vector<std::string>{"Orders(Login)", "Spare(Login)"}), Tree());
  EXPECT_EQ((std::vector<int>{0, 0, 0}), Images(*Form().dxTreeList1));

  // The node is already gone when the check starts. Row 0 is looked up and marked, the second
  // lookup fails at row 1, and row 2 is not reached: 2, 0, 0.
  Host().FailCall("IPTUnits.ItemByName", 2, E_FAIL, L"lookup refused");
  EXPECT_EQ(std::vector<HRESULT>{E_FAIL}, Host().Notify().UnitRemoved(L"Orders"));
  EXPECT_EQ(std::vector<std::string>{"Spare(Login)"}, Tree());
  EXPECT_EQ((std::vector<int>{2, 0, 0}), Images(*Form().dxTreeList1));

  // A host without a project answers none: the check stops there too.
  Host().SetProjectOpen(false);
  // The node of Spare goes before the check asks for the project, so the tree ends empty. Row 0
  // keeps the mark from the previous call.
  EXPECT_EQ(std::vector<HRESULT>{E_UNEXPECTED}, Host().Notify().UnitRemoved(L"Spare"));
  EXPECT_TRUE(Tree().empty());
  EXPECT_EQ((std::vector<int>{2, 0, 0}), Images(*Form().dxTreeList1));
}

// The host may replace rows while it answers a call, and a heap may give the new rows the freed
// rows' addresses: neither the check nor the removal takes a row at its place for the row it
// looked at before the call.
TEST_F(UnitNotificationsTest, ARowThatTookAFreedRowsPlaceDuringAHostCallIsNotTakenForIt) {
  AddUnit(L"Orders", UnitLines({{L"Login"}}));
  {
    // The check asks for the unit "Gone"; meanwhile the project is opened again with a list whose
    // item's unit the project has.
    Open(ListOf({{"Gone", "Login"}}));
    WriteStoredList(ResultsFile(), ListOf({{"Orders", "Login"}}));
    Host().CallBackAt("IPTUnits.ItemByName", 1, [&] { Host().Notify().ProjectOpened(); });
    const freedmemory::ReuseFreedBlocks reuse;
    EXPECT_EQ(OneSuccess, Host().Notify().UnitRemoved(L"Nowhere"));
  }
  EXPECT_EQ(std::vector<std::string>{"Login"}, RunList());
  EXPECT_EQ("Orders", Item(0).UnitName);
  EXPECT_EQ(std::vector<int>{0}, Images(*Form().dxTreeList1));

  {
    // The removal of "Orders" asks for its name at the node "Spare"; meanwhile the project closes
    // and the unit "Orders" is added anew, without routines: the last word on it, and a node
    // that the removal would not take anyway.
    Open(ListOf({}));
    Host().RemoveUnit(L"Orders");
    EXPECT_EQ(OneSuccess, Host().Notify().ProjectClosed());
    AddUnit(L"Spare", UnitLines({{L"Draft"}}));
    Host().CallBackAt("IPTUnit.Name", 1, [&] {
      Host().Notify().ProjectClosed();
      Host().AddUnit(L"Orders", {});
      Host().Notify().UnitAdded(L"Orders");
    });
    const freedmemory::ReuseFreedBlocks reuse;
    Host().Notify().UnitRemoved(L"Orders");
  }
  EXPECT_EQ(std::vector<std::string>{"Orders()"}, Tree());
}

TEST_F(UnitNotificationsTest, PositionsWithoutANameChangeNothing) {
  AddUnit(L"Orders", UnitLines({{L"Login"}}));
  Open(ListOf({{"Gone", "Ghost"}, {"Orders", "Login"}}));
  Host().ClearJournal();
  // Fetched after the rows have been marked, so the images 2 and 0 expected below are the ones
  // from opening the list.
  IPTUnitEvents& units = *UnitEvents();
  // Zero, a negative and an ordinary value, with the complement as second argument, show that the
  // arguments make no difference. The empty journal proves that none of these calls reaches the
  // host.
  for (LONG word : {0L, -1L, 12345L}) {
    EXPECT_EQ(S_OK, units.Position10(word));
    EXPECT_EQ(S_OK, units.Position12());
    EXPECT_EQ(S_OK, units.Position13());
    EXPECT_EQ(S_OK, units.Position14());
    EXPECT_EQ(S_OK, units.Position15());
    EXPECT_EQ(S_OK, units.Position16(word));
    EXPECT_EQ(S_OK, units.Position17(word, ~word));
  }
  EXPECT_EQ(std::vector<std::string>{"Orders(Login)"}, Tree());
  EXPECT_EQ((std::vector<std::string>{"Ghost", "Login"}), RunList());
  EXPECT_EQ((std::vector<int>{2, 0}), Images(*Form().dxTreeList1));
  EXPECT_TRUE(Host().Journal().empty());
}

}  // namespace
