// The run-list window as a user works it: menus opened with the right mouse button, routines
// dragged from the unit tree, counts typed into the "Count" cell, run lists loaded and saved
// through the file dialogs.
#include <functional>

#include "classlib/IniFile.h"
#include "tests/support/WindowFixture.h"

using namespace classlib;
using testsupport::FileItem;
using testsupport::MenuEntry;
using testsupport::RunListFile;
using windriver::BelowRows;
using windriver::Middle;
using windriver::RowSpot;
using windriver::UseMenu;

namespace {

// The start and end routines bear names that no row has, so a test can tell from a name alone
// whether a row or a field was hit. Counts stay at 1, and errors, warnings and results at 0.
const RunListFile ThreeRoutines{
    .items = {{"Orders", "Login"}, {"Orders", "Logout"}, {"Common", "Setup"}},
    .start = FileItem{"Common", "Prepare"},
    .end = FileItem{"Common", "Finish"},
};

class RunListTest : public WindowTest {
 protected:
  std::vector<Action*> RowActions() { return testsupport::RowActions(*form); }
  std::vector<bool> RowActionStates() {
    std::vector<bool> states;
    for (Action* a : RowActions()) states.push_back(a->Enabled());
    return states;
  }
  static bool EntryEnabled(const std::vector<MenuEntry>& menu, const std::string& caption) {
    for (const MenuEntry& e : menu)
      if (e.caption == caption) return e.enabled;
    ADD_FAILURE() << "the menu has no entry " << caption;
    return false;
  }
  // Opens a menu and chooses nothing.
  static std::vector<MenuEntry> Look(windriver::Spot s) { return UseMenu(s, ""); }

  windriver::Spot Row(int index, int column = 0) {
    return RowSpot(*form->dxTreeList1, *form->dxTreeList1->Items(index), column);
  }
  windriver::Spot StartField() { return Middle(form->StaticText1->Handle()); }
  windriver::Spot EndField() { return Middle(form->StaticText2->Handle()); }
  windriver::Spot Results() { return BelowRows(*form->dxTreeList2); }
};

const std::vector<bool> AllOn{true, true, true, true};
const std::vector<bool> AllOff{false, false, false, false};

// The state is read first and the menus are opened afterwards without a choice, so nothing done by
// a menu can hide a wrong starting value.
TEST_F(RunListTest, ANewWindowHasEmptyListsAndOnlyTheAlwaysEnabledActions) {
  EXPECT_EQ(0, form->UnitTree->Count());
  EXPECT_EQ(0, form->dxTreeList1->Count());
  EXPECT_EQ(0, form->dxTreeList2->Count());
  EXPECT_FALSE(form->Modified());
  EXPECT_FALSE(form->Running());
  EXPECT_EQ(nullptr, form->StartProc());
  EXPECT_EQ(nullptr, form->EndProc());
  EXPECT_EQ(nullptr, form->Current());
  EXPECT_EQ("", form->StaticText1->Caption());
  EXPECT_EQ("", form->StaticText2->Caption());
  EXPECT_EQ(0, form->dxfProgressBar1->Position());
  EXPECT_EQ(AllOff, RowActionStates());
  for (Action* a : {form->ActReload, form->ActLoad, form->actClearResults}) EXPECT_TRUE(a->Enabled()) << a->Name();
  EXPECT_EQ("&Run", form->BitBtn1->Caption());
  EXPECT_FALSE(IsWindowEnabled(form->BitBtn1->Handle()));
  // What the menus offer the user.
  const std::vector<MenuEntry> runList = Look(BelowRows(*form->dxTreeList1));
  ASSERT_EQ(4u, runList.size());
  EXPECT_EQ("&Delete", runList[0].caption);
  EXPECT_EQ("Delete &All", runList[1].caption);
  EXPECT_EQ("&Load Zentrel", runList[2].caption);
  EXPECT_EQ("&Save Zentrel", runList[3].caption);
  // With no rows there is nothing to delete or save, so Load is the one entry left enabled.
  EXPECT_EQ((std::vector<bool>{false, false, true, false}),
            (std::vector<bool>{runList[0].enabled, runList[1].enabled, runList[2].enabled, runList[3].enabled}));
  EXPECT_TRUE(runList[0].hasBitmap && runList[2].hasBitmap && runList[3].hasBitmap);
  EXPECT_FALSE(EntryEnabled(Look(StartField()), "&Delete"));
  EXPECT_FALSE(EntryEnabled(Look(EndField()), "&Delete"));
  EXPECT_TRUE(EntryEnabled(Look(Results()), "Clear Results"));
  const std::vector<MenuEntry> tree = Look(Middle(form->UnitTree->ViewWindow()));
  ASSERT_EQ(1u, tree.size());
  EXPECT_EQ("Re&load Units", tree[0].caption);
  EXPECT_FALSE(tree[0].hasBitmap);
  // Opening the menus and leaving them must not have added a row.
  EXPECT_EQ(0, form->dxTreeList1->Count());
}

// The actions are checked straight after each change of the list, along three ways to fill or
// empty it: a drop, a deletion and a load.
TEST_F(RunListTest, RowActionsFollowTheRunListThroughDropDeleteAndEmptyingAtOnce) {
  host.AddUnit(L"Orders", Routines({L"Login", L"Logout"}));
  ReloadThroughMenu();
  ASSERT_EQ(1, form->UnitTree->Count());

  // Unit 0 is Orders and its routine 1 is Logout, so a drop that took the first routine instead
  // would show up in the next line.
  DragRoutine(0, 1, form->dxTreeList1->ViewWindow());
  ASSERT_EQ((std::vector<std::string>{"Logout"}), Texts(*form->dxTreeList1));
  EXPECT_EQ(AllOn, RowActionStates());
  EXPECT_TRUE(IsWindowEnabled(form->BitBtn1->Handle()));
  // No start routine is set here, yet the field's Delete is enabled: the entry follows the run
  // list's rows, not the content of the field.
  EXPECT_TRUE(EntryEnabled(Look(StartField()), "&Delete"));
  const TProcToRun& item = TfrmZentrel::ItemOf(*form->dxTreeList1->Items(0));
  EXPECT_EQ("Orders", item.UnitName);
  // The drop handler itself sets just the routine and unit names, so this is the count that a new
  // item starts with.
  EXPECT_EQ(1, item.Count);
  EXPECT_EQ(0, form->dxTreeList1->Items(0)->ImageIndex());

  UseMenu(Row(0), "&Delete");  // the last row
  EXPECT_EQ(0, form->dxTreeList1->Count());
  EXPECT_EQ(AllOff, RowActionStates());
  EXPECT_FALSE(IsWindowEnabled(form->BitBtn1->Handle()));

  LoadThroughMenu(ThreeRoutines);
  EXPECT_EQ(3, form->dxTreeList1->Count());
  EXPECT_EQ(AllOn, RowActionStates());
  // A file without rows empties the list at once.
  LoadThroughMenu(RunListFile{});
  EXPECT_EQ(0, form->dxTreeList1->Count());
  EXPECT_EQ(AllOff, RowActionStates());
  EXPECT_FALSE(EntryEnabled(Look(BelowRows(*form->dxTreeList1)), "&Save Zentrel"));
}

// The test body is a class derived from this one, and C++ lets it reach protected members only
// through its own type, not through the DeleteTest reference that the table's functions take. The
// using declarations and Form() make them reachable there.
class DeleteTest : public RunListTest {
 public:
  // Public for the table's functions.
  using RunListTest::EndField;
  using RunListTest::Look;
  using RunListTest::Row;
  using RunListTest::StartField;
  TfrmZentrel& Form() { return *form; }
};

// What Delete leaves, chosen from a menu after something else was done first.
struct DeleteCase {
  const char* name;
  // Runs once the list is loaded and has its result rows, but before the menu is opened.
  std::function<void(DeleteTest&)> before;
  // A function rather than a ready spot, because the window and its rows must be in place, and the
  // first step done, before the spot can be worked out.
  std::function<windriver::Spot(DeleteTest&)> where;
  std::vector<std::string> rows;
  const char* start;  // none: the start routine is gone
  const char* end;
  // Result rows left of the two that the test adds. Deleting an ordinary run-list row empties the
  // whole results list, so 0 is expected even for row 1, which has no result itself; deleting a
  // field's routine leaves both.
  int results;
};

TEST_F(DeleteTest, DeleteActsOnTheComponentItsMenuWasOpenedForAndOnNothingElse) {
  const auto nothing = [](DeleteTest&) {};
  const DeleteCase cases[] = {
      {"a row", nothing, [](DeleteTest& t) { return t.Row(1); }, {"Login", "Setup"}, "Prepare", "Finish", 0},
      {"the start field",
       nothing,
       [](DeleteTest& t) { return t.StartField(); },
       {"Login", "Logout", "Setup"},
       nullptr,
       "Finish",
       2},
      {"the end field",
       nothing,
       [](DeleteTest& t) { return t.EndField(); },
       {"Login", "Logout", "Setup"},
       "Prepare",
       nullptr,
       2},
      {"the start field after the run list's menu",
       [](DeleteTest& t) { t.Look(t.Row(2)); },
       [](DeleteTest& t) { return t.StartField(); },
       {"Login", "Logout", "Setup"},
       nullptr,
       "Finish",
       2},
      {"a row after the end field's menu",
       [](DeleteTest& t) { t.Look(t.EndField()); },
       [](DeleteTest& t) { return t.Row(0); },
       {"Logout", "Setup"},
       "Prepare",
       "Finish",
       0},
      {"below the rows with no focused row",
       nothing,
       [](DeleteTest& t) { return BelowRows(*t.Form().dxTreeList1); },
       {"Login", "Logout", "Setup"},
       "Prepare",
       "Finish",
       2},
      {"below the rows after a click on a row",
       [](DeleteTest& t) { windriver::Click(t.Row(2)); },
       [](DeleteTest& t) { return BelowRows(*t.Form().dxTreeList1); },
       {"Login", "Logout"},
       "Prepare",
       "Finish",
       0},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoadThroughMenu(ThreeRoutines);
    AddResults({0, 2});
    ASSERT_EQ(nullptr, form->dxTreeList1->FocusedNode());
    c.before(*this);
    UseMenu(c.where(*this), "&Delete");
    EXPECT_EQ(c.rows, Texts(*form->dxTreeList1));
    EXPECT_EQ(c.start ? c.start : "", form->StaticText1->Caption());
    EXPECT_EQ(c.end ? c.end : "", form->StaticText2->Caption());
    EXPECT_EQ(c.start != nullptr, form->StartProc() != nullptr);
    EXPECT_EQ(c.end != nullptr, form->EndProc() != nullptr);
    if (c.start && form->StartProc()) {
      EXPECT_EQ(c.start, form->StartProc()->ProcName);
    }
    EXPECT_EQ(c.results, form->dxTreeList2->Count());
    for (int p : ResultPositions()) EXPECT_NE(-1, p);
  }
}

TEST_F(RunListTest, DeleteOnARowWhoseUnitIsGoneKeepsTheResultsOfTheOtherItems) {
  const int first = host.AddLogRecord(L"Login");
  const int second = host.AddLogRecord(L"Setup");
  // The double-click at the end must move the log to this record. If the log stood there already,
  // that check would pass without the click doing anything.
  const int id = host.TestsCurrentId() == first ? second : first;  // one the log does not stand on
  RunListFile file = ThreeRoutines;
  // The third item is Setup, and its result number is what its result row later uses to find the
  // log record.
  file.items[2].result = id;
  LoadThroughMenu(file);
  // Logout gets two result rows, so its deletion has to remove both and not stop at the first.
  AddResults({0, 1, 2, 1});
  // As the run-list check marks a row whose unit the project lost.
  form->dxTreeList1->Items(1)->SetImageIndex(2);
  form->dxTreeList1->Items(1)->SetSelectedIndex(2);
  UseMenu(Row(1), "&Delete");
  EXPECT_EQ((std::vector<std::string>{"Login", "Setup"}), Texts(*form->dxTreeList1));
  EXPECT_EQ((std::vector<std::string>{"Login", "Setup"}), Texts(*form->dxTreeList2));
  // Setup has moved up from run-list row 2 to row 1, and its result row must follow the item
  // rather than the old position.
  EXPECT_EQ((std::vector<int>{0, 1}), ResultPositions());
  EXPECT_TRUE(form->Modified());
  // The remaining results still lead to their log records.
  const windriver::Spot setup = RowSpot(*form->dxTreeList2, *form->dxTreeList2->Items(1));
  // Windows reports a double-click as down, up, double-click, up, so the messages are sent in that
  // order.
  windriver::SendMouse(setup, WM_LBUTTONDOWN, MK_LBUTTON);
  windriver::SendMouse(setup, WM_LBUTTONUP, 0);
  windriver::SendMouse(setup, WM_LBUTTONDBLCLK, MK_LBUTTON);
  windriver::SendMouse(setup, WM_LBUTTONUP, 0);
  EXPECT_EQ(std::optional<int>(id), host.TestsCurrentId());
  // The double-click also brings up the log's panel, once and with no other panel.
  EXPECT_EQ((std::vector<std::wstring>{L"Test Log"}), host.ShownPanels());
}

// The result rows are added in reverse order, so they do not line up with the run-list rows they
// belong to.
TEST_F(RunListTest, DeleteAllEmptiesBothListsAndKeepsTheStartAndEndRoutines) {
  LoadThroughMenu(ThreeRoutines);
  AddResults({2, 1, 0});
  // Loading and adding results leave the flag off, so it is Delete All that sets it below.
  ASSERT_FALSE(form->Modified());
  // The rows go one by one, first to last, each through the window's own deletion handler and
  // each after it has left the list (" (counted)" would mark one deleted while still counted).
  std::vector<std::string> rowsGone;
  // The window's own handler is kept and called from the replacement, so the deletion still does
  // its usual work while being watched.
  const TreeList::NodeEvent handler = form->dxTreeList1->OnDeletion;
  form->dxTreeList1->OnDeletion = [&](TreeList& list, TreeListNode& row) {
    // For three rows the list must count 2, 1 and 0 as they go, which is 2 minus the names
    // recorded so far. The name is read before the window's handler gets the row.
    rowsGone.push_back(row.Text(0) + (list.Count() == 2 - static_cast<int>(rowsGone.size()) ? "" : " (counted)"));
    handler(list, row);
  };
  UseMenu(Row(1), "Delete &All");
  EXPECT_EQ((std::vector<std::string>{"Login", "Logout", "Setup"}), rowsGone);
  EXPECT_EQ(0, form->dxTreeList1->Count());
  EXPECT_EQ(0, form->dxTreeList2->Count());
  EXPECT_EQ("Prepare", form->StaticText1->Caption());
  EXPECT_EQ("Finish", form->StaticText2->Caption());
  ASSERT_NE(nullptr, form->EndProc());
  EXPECT_EQ("Finish", form->EndProc()->ProcName);
  EXPECT_EQ(AllOff, RowActionStates());
  EXPECT_TRUE(form->Modified());
  // Now nothing is left to delete, and the fields' Delete is grayed.
  const std::vector<MenuEntry> field = UseMenu(StartField(), "&Delete");
  EXPECT_FALSE(EntryEnabled(field, "&Delete"));
  EXPECT_EQ("Prepare", form->StaticText1->Caption());
}

// Result rows point to items that belong to the run list, so they have to go before those items
// are freed. The order is observed from the deletion event while the window is being destroyed.
TEST_F(RunListTest, FreeingTheWindowLetsGoOfEveryResultRowWhileItsItemLives) {
  LoadThroughMenu(ThreeRoutines);
  AddResults({2, 0, 1, 0});
  // Taken beforehand, so that the event handler does not go through form while form is being
  // reset.
  TreeList& runList = *form->dxTreeList1;
  int alive = 0, gone = 0;
  // This replaces the window's handler without calling it. Only pointers are compared, so a row
  // whose item was already freed is counted as gone without the item being read.
  form->dxTreeList2->OnDeletion = [&](TreeList&, TreeListNode& row) {
    bool owned = false;
    for (int i = 0; i < runList.Count(); ++i) owned = owned || runList.Items(i)->Data() == row.Data();
    ++(owned ? alive : gone);
  };
  form.reset();
  // Four result rows were added for three items, Login having two, and each row is counted by
  // itself.
  EXPECT_EQ(4, alive);
  EXPECT_EQ(0, gone);
}

TEST_F(RunListTest, ClearResultsEmptiesOnlyTheResultsList) {
  // The numbers are count, errors, warnings and result: Login has 3, 2, 1 and 41. They differ from
  // the defaults, so an item that was reset would be noticed.
  LoadThroughMenu({.items = {{"Orders", "Login", 3, 2, 1, 41}, {"Orders", "Logout", 7, 0, 0}}});
  AddResults({0, 1});
  // Login has 2 errors and reads Failed; Logout has none and reads Passed.
  EXPECT_EQ((std::vector<std::string>{"Failed", "Passed"}), Texts(*form->dxTreeList2, 1));
  UseMenu(Results(), "Clear Results");
  EXPECT_EQ(0, form->dxTreeList2->Count());
  EXPECT_EQ((std::vector<std::string>{"Login", "Logout"}), Texts(*form->dxTreeList1));
  const TProcToRun& login = TfrmZentrel::ItemOf(*form->dxTreeList1->Items(0));
  EXPECT_EQ(3, login.Count);
  EXPECT_EQ(2, login.Errors);
  EXPECT_EQ(1, login.Warnings);
  EXPECT_EQ(41, login.TestID);
  EXPECT_FALSE(form->Modified());
  UseMenu(Results(), "Clear Results");  // on an empty list
  EXPECT_EQ(0, form->dxTreeList2->Count());
  EXPECT_EQ(2, form->dxTreeList1->Count());
}

// Starts from two rows with the different counts 1 and 7, so a value stored in the wrong row's
// item shows.
class CountTest : public RunListTest {
 protected:
  void SetUp() override {
    RunListTest::SetUp();
    LoadThroughMenu({.items = {{"Orders", "Login", 1}, {"Orders", "Logout", 7}}});
  }
  // A click on the count cell opens the editor in place. Its window is returned even when the
  // check fails, so it may be null.
  HWND OpenCount(int row) {
    windriver::Click(Row(row, 1));
    EXPECT_TRUE(form->dxTreeList1->Editing());
    return form->dxTreeList1->EditorWindow();
  }
  // Reads the run item, not the cell. The two differ while a value is being typed: the item
  // follows each key, the cell changes on commit.
  int32_t CountOf(int row) { return TfrmZentrel::ItemOf(*form->dxTreeList1->Items(row)).Count; }
};

TEST_F(CountTest, TypingIntoTheCountCellStoresEachValueAndSetsNoModifiedFlag) {
  const HWND edit = OpenCount(0);
  ASSERT_NE(nullptr, edit);
  EXPECT_EQ(edit, GetFocus());
  // The first key replaces the old 1, so the item reads 2 and not 12. The next key is added behind
  // it and gives 25.
  windriver::Type(edit, "2");
  EXPECT_EQ(2, CountOf(0));
  windriver::Type(edit, "5");
  EXPECT_EQ(25, CountOf(0));
  EXPECT_EQ(1, form->dxTreeList1->Items(0)->Value(1));  // the cell is not committed yet
  // Tab commits and moves to the next row's cell: that row's item takes what is typed now.
  windriver::Key(edit, VK_TAB);
  ASSERT_EQ(form->dxTreeList1->Items(1), form->dxTreeList1->EditingNode());
  // The editor window is asked for again, since the editor now belongs to the second row.
  windriver::Type(form->dxTreeList1->EditorWindow(), "9");
  windriver::Key(form->dxTreeList1->EditorWindow(), VK_RETURN);
  EXPECT_EQ(25, form->dxTreeList1->Items(0)->Value(1));
  EXPECT_EQ((std::vector<int32_t>{25, 9}), (std::vector<int32_t>{CountOf(0), CountOf(1)}));
  EXPECT_FALSE(form->Modified());

  // Escape puts the row's value back, and the item follows.
  windriver::Type(OpenCount(1), "4");
  EXPECT_EQ(4, CountOf(1));
  // The item has already taken the 4, so closing the editor is not enough: the item must go back
  // to the committed 9 as well.
  windriver::Key(form->dxTreeList1->EditorWindow(), VK_ESCAPE);
  EXPECT_EQ(9, CountOf(1));

  // The next save writes what was typed.
  const std::string file = TempFile(".ZRL");
  {
    testsupport::DialogAnswer answer(file);
    UseMenu(BelowRows(*form->dxTreeList1), "&Save Zentrel");
  }
  IniFile saved(file);
  // The default of 0 is neither expected value, so a missing section or key fails here too.
  EXPECT_EQ(25, saved.ReadInteger("Proc0", "Count", 0));
  EXPECT_EQ(9, saved.ReadInteger("Proc1", "Count", 0));
  EXPECT_FALSE(form->Modified());
}

// Text typed into the editor, and the count that both the item and the cell must then hold.
struct CountCase {
  const char* typed;
  int32_t kept;
};

TEST_F(CountTest, ACountOutsideTheEditorsRangeIsBroughtIntoItNeverWrapped) {
  const CountCase cases[] = {
      {"0", 1},
      {"-3", 1},
      {"100000000", 100000000},
      {"100000001", 100000000},
      {"4294967297", 100000000},  // 2^32 + 1: wrapped it would read 1
      {"2147483648", 100000000},  // one past 32 bits: wrapped it would be negative
      {"99999999999999999999", 100000000},
      {"42", 42},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.typed);
    const HWND edit = OpenCount(0);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    windriver::Type(edit, c.typed);
    EXPECT_EQ(c.kept, CountOf(0));
    windriver::Key(edit, VK_RETURN);
    EXPECT_FALSE(form->dxTreeList1->Editing());
    EXPECT_EQ(c.kept, form->dxTreeList1->Items(0)->Value(1));
    EXPECT_EQ(c.kept, CountOf(0));
  }
  // The spin arrows stop at the top.
  const HWND edit = OpenCount(0);
  windriver::Key(edit, VK_UP);
  EXPECT_EQ(42 + 1, CountOf(0));
  SendMessageA(edit, EM_SETSEL, 0, -1);
  windriver::Type(edit, "100000000");
  windriver::Key(edit, VK_UP);
  EXPECT_EQ(100000000, CountOf(0));
  windriver::Key(edit, VK_RETURN);
}

// Steps that must not set the flag come first and are checked together, since the flag is never
// cleared again once it is on. The order matters: a deletion or a drop into the run list placed
// earlier would hide a wrong step.
TEST_F(RunListTest, TheModifiedFlagIsSetOnlyByDeletionsDropsAndResultsAndThenStays) {
  host.AddUnit(L"Orders", Routines({L"Login", L"Logout"}));
  LoadThroughMenu(ThreeRoutines);
  ReloadThroughMenu();
  AddResults({0});
  UseMenu(Results(), "Clear Results");
  UseMenu(StartField(), "&Delete");
  // A drop on a field replaces its routine, here Finish by Login, without touching the flag; a
  // drop on the run list sets it.
  DragRoutine(0, 0, form->StaticText2->Handle());
  EXPECT_EQ("Login", form->StaticText2->Caption());
  windriver::Click(Row(0, 1));
  windriver::Type(form->dxTreeList1->EditorWindow(), "5");
  windriver::Key(form->dxTreeList1->EditorWindow(), VK_RETURN);
  EXPECT_FALSE(form->Modified()) << "set by something that does not set it";

  // The first step that sets the flag. Saving, loading and clearing the results must then all
  // leave it on.
  UseMenu(Row(2), "&Delete");
  EXPECT_TRUE(form->Modified());
  const std::string file = TempFile(".ZRL");
  {
    testsupport::DialogAnswer answer(file);
    UseMenu(BelowRows(*form->dxTreeList1), "&Save Zentrel");
  }
  EXPECT_TRUE(form->Modified());
  LoadThroughMenu(RunListFile{});
  EXPECT_TRUE(form->Modified());
  UseMenu(Results(), "Clear Results");
  EXPECT_TRUE(form->Modified());
}

// The drop handler sets the flag before it looks at what was dragged. The unit's row has no
// parent, so it is not taken for a routine and no item is made.
TEST_F(RunListTest, ADropThatAddsNothingSetsTheModifiedFlagToo) {
  host.AddUnit(L"Orders", Routines({L"Login"}));
  ReloadThroughMenu();
  // A unit node is no routine: it adds no row.
  windriver::Drag(RowSpot(*form->UnitTree, *form->UnitTree->Items(0)), Middle(form->dxTreeList1->ViewWindow()));
  EXPECT_EQ(0, form->dxTreeList1->Count());
  EXPECT_TRUE(form->Modified());
}

}  // namespace
