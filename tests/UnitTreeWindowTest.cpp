// The unit tree of the docked window against the test host's project: Reload Units from the
// tree's menu, the host's unit notifications' operations, name matching, failing host calls.
#include <functional>

#include "tests/support/WindowFixture.h"

using namespace classlib;
using windriver::Middle;
using windriver::RowSpot;

namespace {

// A fixture whose host project has three units while the form's tree starts empty: nodes appear
// only once a test reloads through the menu or passes a unit to the form. Tests then change the
// host or call the form, read the tree back as text with Tree(), and check images, expansion and
// the native view with the Expect helpers.
class UnitTreeTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The order matters: after a reload these units stand at indexes 0, 1 and 2, and the tests
    // address them by position. They cover two routines, none and one.
    host.AddUnit(L"Orders", Routines({L"Login", L"Logout"}));
    host.AddUnit(L"Empty");
    host.AddUnit(L"Common", Routines({L"Setup"}));
  }

  // The tree as the user reads it: one line per unit, "Unit: Routine, Routine".
  std::vector<std::string> Tree() {
    // A unit without routines reads "Empty:", with no space after the colon, and a node that never
    // got its name reads ":". The failure tests tell half-made nodes apart by this.
    std::vector<std::string> lines;
    for (int i = 0; i < form->UnitTree->Count(); ++i) {
      const TreeListNode& unit = *form->UnitTree->Items(i);
      std::string line = unit.Text(0) + ":";
      for (int j = 0; j < unit.Count(); ++j) line += (j ? ", " : " ") + unit.Items(j)->Text(0);
      lines.push_back(line);
    }
    return lines;
  }
  // Every unit with routines expanded, the images of each kind, and all of it in the view.
  void ExpectWellFormed() {
    for (int i = 0; i < form->UnitTree->Count(); ++i) {
      const TreeListNode& unit = *form->UnitTree->Items(i);
      // A node without children is exempt, since the expanded state is only required where there
      // are routines to show.
      if (unit.HasChildren()) {
        EXPECT_TRUE(unit.Expanded()) << unit.Text(0);
      }
      EXPECT_EQ(4, unit.ImageIndex()) << unit.Text(0);
      EXPECT_EQ(4, unit.SelectedIndex()) << unit.Text(0);
      EXPECT_EQ(nullptr, unit.Data());
      for (int j = 0; j < unit.Count(); ++j) {
        EXPECT_EQ(5, unit.Items(j)->ImageIndex());
        EXPECT_EQ(5, unit.Items(j)->SelectedIndex());
        // Routines have no children of their own, which is why ExpectShown may count just two
        // levels.
        EXPECT_EQ(0, unit.Items(j)->Count());
      }
    }
    ExpectShown();
  }
  // The tree view shows every node, and the tree is not held unrepainted.
  void ExpectShown() {
    // TVM_GETCOUNT counts collapsed items too, so the sum covers every routine whatever is
    // expanded. The freshly reloaded project gives 3 units + 3 routines = 6.
    int nodes = form->UnitTree->Count();
    for (int i = 0; i < form->UnitTree->Count(); ++i) nodes += form->UnitTree->Items(i)->Count();
    EXPECT_EQ(nodes, SendMessageA(form->UnitTree->ViewWindow(), TVM_GETCOUNT, 0, 0));
    // A lock left behind by a failed operation would show here even if the node counts happened to
    // agree.
    EXPECT_EQ(0, form->UnitTree->Model().UpdateLockCount());
  }
  // Calls the form directly, so a host failure reaches the test as an exception instead of ending
  // up in shownErrors as with the menu.
  void AddUnit(const std::wstring& name) { form->AddUnit(HostUnit(name).Get()); }
  void Collapse(int unit) { form->UnitTree->Items(unit)->SetExpanded(false); }
};

TEST_F(UnitTreeTest, ReloadUnitsShowsTheProjectsUnitsWithTheirRoutinesInTheHostsOrder) {
  AddUnit(L"Common");  // what the tree showed before goes
  Collapse(0);
  // Adding "Common" above has already called the host; without this its calls would stand in front
  // of the expected list.
  host.ClearJournal();
  ReloadThroughMenu();
  EXPECT_EQ((std::vector<std::string>{"Orders: Login, Logout", "Empty:", "Common: Setup"}), Tree());
  ExpectWellFormed();
  // The project and its units are fetched again for each unit: 3 calls to get the count, then 6
  // per unit, 21 in all. The call numbers in the failure test below follow from this sequence.
  EXPECT_EQ((std::vector<std::string>{
                "IPTManager.Project",   "IPTProject.Units",        "IPTUnits.Count",
                "IPTManager.Project",   "IPTProject.Units",        "IPTUnits.Items(0)",
                "IPTUnit.Name(Orders)", "IPTManager.ScriptEditor", "IPTScriptEditor.RoutineNames(Orders)",
                "IPTManager.Project",   "IPTProject.Units",        "IPTUnits.Items(1)",
                "IPTUnit.Name(Empty)",  "IPTManager.ScriptEditor", "IPTScriptEditor.RoutineNames(Empty)",
                "IPTManager.Project",   "IPTProject.Units",        "IPTUnits.Items(2)",
                "IPTUnit.Name(Common)", "IPTManager.ScriptEditor", "IPTScriptEditor.RoutineNames(Common)"}),
            host.Calls("IPT"));

  // Only nodes without routines can be selected.
  TreeListNode& empty = *form->UnitTree->Items(1);
  windriver::Click(RowSpot(*form->UnitTree, empty));
  EXPECT_EQ(&empty, form->UnitTree->SelectedNode());
  // A unit with routines takes the focus on a click but clears the selection, so the two must not
  // be treated as one.
  windriver::Click(RowSpot(*form->UnitTree, *form->UnitTree->Items(0)));
  EXPECT_EQ(form->UnitTree->Items(0), form->UnitTree->FocusedNode());
  EXPECT_EQ(nullptr, form->UnitTree->SelectedNode());
  windriver::Click(RowSpot(*form->UnitTree, *form->UnitTree->Items(2)->Items(0)));
  EXPECT_EQ(form->UnitTree->Items(2)->Items(0), form->UnitTree->SelectedNode());

  // A project without units leaves the tree empty.
  for (const std::wstring& name : host.UnitNames()) host.RemoveUnit(name);
  ReloadThroughMenu();
  EXPECT_EQ(0, form->UnitTree->Count());
  ExpectWellFormed();
}

struct ReloadFailure {
  const char* operation;
  int n;  // the n-th call of the operation fails
  std::vector<std::string> tree;
};

TEST_F(UnitTreeTest, AFailingHostCallEndsReloadUnitsKeepingTheNodesMadeBeforeAndTheTreeUnlocked) {
  // The numbers count calls within one reload. The third "IPTProject.Units", for example, comes
  // after one for the count and one for "Orders", so it fails at "Empty" before that node is made,
  // and "Orders" stands complete.
  const ReloadFailure cases[] = {
      {"IPTManager.Project", 1, {}},
      {"IPTProject.Units", 1, {}},
      {"IPTUnits.Count", 1, {}},
      {"IPTManager.Project", 2, {}},
      {"IPTUnits.Items", 1, {}},
      {"IPTUnit.Name", 1, {":"}},  // the node is made before its name is asked
      {"IPTManager.ScriptEditor", 1, {"Orders:"}},
      {"IPTScriptEditor.RoutineNames", 1, {"Orders:"}},
      {"IPTProject.Units", 3, {"Orders: Login, Logout"}},
      {"IPTUnits.Items", 2, {"Orders: Login, Logout"}},
      {"IPTUnit.Name", 2, {"Orders: Login, Logout", ":"}},
      {"IPTScriptEditor.RoutineNames", 3, {"Orders: Login, Logout", "Empty:", "Common:"}},
  };
  for (const ReloadFailure& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " #" + std::to_string(c.n));
    // Gives the reload an old node to remove, so an empty expected tree shows that clearing comes
    // before the first host call. It must precede FailCall, or adding the unit could use up the
    // failure itself.
    AddUnit(L"Common");
    host.FailCall(c.operation, c.n, E_FAIL, L"The host is busy");
    ReloadThroughMenu();
    EXPECT_EQ(c.tree, Tree());
    ExpectShown();
    EXPECT_EQ(std::vector<std::string>{"The host is busy"}, shownErrors);
    shownErrors.clear();
    host.ClearFaults();
  }
  // The host answering no project ends it alike.
  host.SetProjectOpen(false);
  // The last case left three nodes, and they go even though no project is there to replace them.
  ReloadThroughMenu();
  EXPECT_EQ(0, form->UnitTree->Count());
  EXPECT_EQ(0, form->UnitTree->Model().UpdateLockCount());
  EXPECT_EQ(1u, shownErrors.size());
  shownErrors.clear();
}

TEST_F(UnitTreeTest, AUnitAddedTwiceStandsTwiceAndNameOperationsTakeTheFirst) {
  AddUnit(L"Orders");
  AddUnit(L"Common");
  AddUnit(L"Orders");
  Collapse(0);
  Collapse(2);
  EXPECT_EQ((std::vector<std::string>{"Orders: Login, Logout", "Common: Setup", "Orders: Login, Logout"}), Tree());

  // Only the host changes here. The refresh then reads the new routines into the first "Orders"
  // alone, and the one at index 2 keeps its old ones.
  host.SetLines(L"Orders", Routines({L"Checkout"}));
  form->RefreshUnit("ORDERS");
  EXPECT_EQ((std::vector<std::string>{"Orders: Checkout", "Common: Setup", "Orders: Login, Logout"}), Tree());
  ExpectWellFormed();  // every node, the second "Orders" too, is expanded again

  Collapse(1);
  form->RenameUnit(Bstr(L"orders").Get(), Bstr(L"Sales").Get());
  EXPECT_EQ((std::vector<std::string>{"Sales: Checkout", "Common: Setup", "Orders: Login, Logout"}), Tree());
  ExpectWellFormed();
  // The first node is now "Sales", so the same name, in other case, reaches the node at index 2.
  form->RenameUnit(Bstr(L"ORDERS").Get(), Bstr(L"Billing").Get());
  EXPECT_EQ((std::vector<std::string>{"Sales: Checkout", "Common: Setup", "Billing: Login, Logout"}), Tree());

  Collapse(0);
  AddUnit(L"Empty");  // a new node at the end, and every node expanded
  EXPECT_EQ("Empty:", Tree().back());
  ExpectWellFormed();
}

// Where matches is false, node is the one that must stay unchanged. It indexes both the tree and
// the units array, so the two need the same order.
struct NameCase {
  const wchar_t* asked;
  int node;  // the node it would mean: 0 "Orders", 3 "Übung"
  bool matches;
};

TEST_F(UnitTreeTest, UnitNamesMatchFoldingOnlyTheAsciiLetters) {
  const std::wstring uebung = L"\u00dcbung";  // Übung
  host.AddUnit(uebung, Routines({L"Drill"}));
  ASSERT_EQ(1u, ToAnsi(uebung.substr(0, 1)).size()) << "the ANSI code page has no single byte for U+00DC";
  const NameCase cases[] = {
      {L"Orders", 0, true},     {L"ORDERS", 0, true},      {L"oRdErS", 0, true},
      {L"Order", 0, false},     {L"Orders ", 0, false},    {L"\u00dcbung", 3, true},
      {L"\u00dcBUNG", 3, true}, {L"\u00fcbung", 3, false},  // ü: the case of an accented letter counts
      {L"UEBUNG", 3, false},
  };
  const std::wstring units[] = {L"Orders", L"Empty", L"Common", uebung};
  for (const NameCase& c : cases) {
    SCOPED_TRACE(ToAnsi(c.asked));
    // The rename touches only the tree, so reloading from the host brings back the original names
    // for each case.
    ReloadThroughMenu();
    host.ClearJournal();
    form->RenameUnit(Bstr(c.asked).Get(), Bstr(L"Renamed").Get());
    std::vector<std::string> expected;
    for (const std::wstring& unit : units) expected.push_back(ToAnsi(unit));
    if (c.matches) expected[c.node] = "Renamed";
    EXPECT_EQ(expected, Texts(*form->UnitTree));
    EXPECT_TRUE(host.Journal().empty());

    ReloadThroughMenu();
    // Kept so that the end of the case can restore them; otherwise "Fresh" would already be there
    // for the next case on this unit and a wrong match would go unseen.
    const std::vector<std::wstring> lines = host.Lines(units[c.node]);
    host.SetLines(units[c.node], Routines({L"Fresh"}));
    host.ClearJournal();
    form->RefreshUnit(ToAnsi(c.asked));
    // Items(0) needs a unit with routines, so no case may point at "Empty".
    EXPECT_EQ(c.matches, form->UnitTree->Items(c.node)->Items(0)->Text(0) == "Fresh");
    // A name that matches no node asks the host nothing.
    EXPECT_EQ(c.matches, !host.Journal().empty());
    host.SetLines(units[c.node], lines);
  }
}

TEST_F(UnitTreeTest, RenameReachesAUnitWithoutRoutinesAndLeavesRunItemsTheirOldName) {
  ReloadThroughMenu();
  // Dragged before the rename, this item takes the name "Orders". The same routine dragged again
  // afterwards takes "Sales", so a run item holds the name from the time of the drag.
  DragRoutine(0, 0, form->dxTreeList1->ViewWindow());
  host.ClearJournal();
  form->RenameUnit(Bstr(L"Empty").Get(), Bstr(L"Vacant").Get());
  form->RenameUnit(Bstr(L"Orders").Get(), Bstr(L"Sales").Get());
  form->RenameUnit(Bstr(L"Missing").Get(), Bstr(L"Other").Get());
  EXPECT_EQ((std::vector<std::string>{"Sales: Login, Logout", "Vacant:", "Common: Setup"}), Tree());
  ExpectWellFormed();
  EXPECT_TRUE(host.Journal().empty());
  DragRoutine(0, 0, form->dxTreeList1->ViewWindow());
  ASSERT_EQ(2, form->dxTreeList1->Count());
  EXPECT_EQ("Orders", TfrmZentrel::ItemOf(*form->dxTreeList1->Items(0)).UnitName);
  EXPECT_EQ("Sales", TfrmZentrel::ItemOf(*form->dxTreeList1->Items(1)).UnitName);
}

TEST_F(UnitTreeTest, RefreshOfAUnitTheProjectLostLeavesItsNodeWithoutRoutines) {
  ReloadThroughMenu();
  host.RemoveUnit(L"Orders");
  host.ClearJournal();
  form->RefreshUnit("Orders");
  EXPECT_EQ((std::vector<std::string>{"Orders:", "Empty:", "Common: Setup"}), Tree());
  ExpectWellFormed();
  // The lookup finds no unit, so the script editor is not asked for routines.
  EXPECT_EQ((std::vector<std::string>{"IPTManager.Project", "IPTProject.Units", "IPTUnits.ItemByName(Orders)"}),
            host.Calls("IPT"));
}

TEST_F(UnitTreeTest, AFailingHostCallEndsRefreshWithTheRoutinesGoneAndTheTreeUnlocked) {
  const char* const steps[] = {"IPTManager.Project", "IPTProject.Units", "IPTUnits.ItemByName",
                               "IPTManager.ScriptEditor", "IPTScriptEditor.RoutineNames"};
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    ReloadThroughMenu();
    host.FailCall(step, 1, E_FAIL, L"The host is busy");
    try {
      // The old routines go before the first host call: even when "IPTManager.Project" fails, the
      // node is left as "Common:". The exception comes straight to the caller.
      form->RefreshUnit("Common");
      ADD_FAILURE() << "no failure raised";
    } catch (const Exception& e) {
      EXPECT_EQ("The host is busy", e.Message());
    }
    EXPECT_EQ((std::vector<std::string>{"Orders: Login, Logout", "Empty:", "Common:"}), Tree());
    EXPECT_EQ(0, form->UnitTree->Model().UpdateLockCount());
    host.ClearFaults();
  }
}

TEST_F(UnitTreeTest, AFailingHostCallLeavesAddUnitsNodeAsFarAsItGot) {
  const std::pair<const char*, const char*> cases[] = {
      {"IPTUnit.Name", ":"},
      {"IPTManager.ScriptEditor", "Orders:"},
      {"IPTScriptEditor.RoutineNames", "Orders:"},
  };
  for (const auto& [operation, node] : cases) {
    SCOPED_TRACE(operation);
    // A failed add leaves its node in the tree, so without this the nodes of earlier cases would
    // pile up.
    form->UnitTree->Clear();
    host.FailCall(operation, 1, E_FAIL, L"The host is busy");
    EXPECT_THROW(AddUnit(L"Orders"), EOleException);
    // The node is made first, then named, then given its routines: a failing name leaves ":", a
    // later failure "Orders:".
    EXPECT_EQ(std::vector<std::string>{node}, Tree());
    host.ClearFaults();
  }
}

}  // namespace
