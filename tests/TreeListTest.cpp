// The tree list on real windows: a plain top-level window holds the lists, and the tests send
// the mouse and key messages a user's hand would cause.
#include <functional>
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "classlib/Application.h"
#include "classlib/Drag.h"
#include "classlib/FormResource.h"
#include "classlib/Forms.h"
#include "classlib/ImageList.h"
#include "classlib/Menus.h"
#include "classlib/TreeList.h"
#include "tests/MouseInput.h"
#include "tests/OwnDesktop.h"

using namespace classlib;
using namespace mouseinput;

namespace {

// One top-level window for every test: under Wine without a window manager, destroying a
// shown top-level window waits two seconds for the X server.
class TestWindow {
 public:
  // Runs once per fixture object, but the lambda behind the static runs just the first time, so
  // the window class is registered once and later fixtures get the same handle. Nothing here
  // destroys the window. Whatever a test puts on it has to go with that test, or the next one
  // finds it there.
  TestWindow() {
    static const HWND shared = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = DefWindowProcA;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
      wc.lpszClassName = "ZentrelTreeListTest";
      const ATOM atom = RegisterClassA(&wc);
      // A popup without a frame has its client area at the window's corner, so the bounds used in
      // the fixtures count from there. WS_CLIPCHILDREN keeps the parent's background out of the
      // lists' areas; without it a repaint of the parent could wipe pixels that Ink counts.
      return CreateWindowExA(0, MAKEINTATOM(atom), "Tree list", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                             820, 420, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }();
    handle = shared;
    SetForegroundWindow(handle);
  }
  HWND handle;
};

// SendMessageA runs a window procedure before it returns, but a message that was posted waits in
// the queue until something fetches it. Tests call this before they look at results that may
// depend on such messages.
void Pump() { Application::ProcessMessages(); }

std::string ListText(HWND view, int row, int column) {
  // The buffer starts as zeros, so a row that delivers no text reads as an empty string. A text
  // longer than 255 characters would be cut, as the last byte is for the terminator.
  char buffer[256] = {};
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = sizeof buffer;
  SendMessageA(view, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return buffer;
}

// Pixels of a part of a window that differ from the window colour, as it is on the screen
// after the window has painted what it wanted to.
int Ink(HWND window, RECT r) {
  // Paints what is pending at once, so the pixels read below are current. If the view holds its
  // repainting back, the old pixels stay, and that is how the lock tests see that nothing was
  // drawn.
  UpdateWindow(window);
  HDC dc = GetDC(window);
  const COLORREF background = GetSysColor(COLOR_WINDOW);
  int ink = 0;
  // The right and bottom edges are not part of a RECT, hence the strict comparisons. GetPixel
  // returns CLR_INVALID for a point outside the visible part of the window, and that counts as
  // ink, so the rectangle must lie within what is on the screen.
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (GetPixel(dc, x, y) != background) ++ink;
  ReleaseDC(window, dc);
  return ink;
}

RECT ListRow(HWND view, int row) {
  RECT r{};
  // LVM_GETITEMRECT reads from left which part of the row is wanted and then overwrites the whole
  // rectangle, so left must be set again before each call.
  r.left = LVIR_LABEL;
  SendMessageA(view, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  return r;
}

class TreeListTest : public testing::Test {
 protected:
  TestWindow window;
  // Declared before the list and therefore destroyed after it. The exception catcher set in SetUp
  // writes here, and TearDown fails the test if a message has arrived.
  std::vector<std::string> escaped;
  Owned<TreeList> list = MakeOwned<TreeList>();
  // The columns have owners of their own and are passed to the list by reference. Members are
  // destroyed in reverse order, so both columns go before the list does.
  Owned<TreeListColumn> procedure = MakeOwned<TreeListColumn>();
  Owned<TreeListSpinColumn> count = MakeOwned<TreeListSpinColumn>();

  void SetUp() override {
    // An exception that reaches the application's catcher would not show up in the test body,
    // which just sees SendMessageA return. Collecting the messages here turns such an exception
    // into a failure in TearDown.
    Application::SetExceptionCatcher([this](const std::string& message) { escaped.push_back(message); });
    list->SetName("runList");
    list->SetParentWindow(window.handle);
    list->SetBounds(10, 10, 380, 250);
    procedure->SetCaption("Procedure");
    procedure->SetWidth(200);
    procedure->SetMinWidth(50);
    procedure->SetReadOnly(true);
    procedure->SetHeaderAlignment(HeaderAlignment::Center);
    count->SetCaption("Count");
    count->SetMinValue(1);
    count->SetMaxValue(100000000);
    // The order of the two calls fixes the column numbers used throughout: 0 is Procedure, which
    // is read-only, and 1 is Count.
    list->AddColumn(*procedure);
    list->AddColumn(*count);
    // Several tests lean on these options: ImmediateEditor lets OpenCount open a cell with one
    // click, TabThrough carries the editor to the next row, and AutoWidth makes the column widths
    // add up to the client width.
    list->SetOptions({TreeListOption::ColumnSizing, TreeListOption::Editing, TreeListOption::TabThrough,
                      TreeListOption::ImmediateEditor, TreeListOption::AutoWidth});
    list->Handle();
  }
  void TearDown() override {
    // The handlers set by tests capture the fixture or local variables of the test body, and those
    // locals are gone by now. The list is destroyed after TearDown, so a deletion event raised
    // then must find no handler.
    list->OnDeletion = nullptr;
    count->OnChange = nullptr;
    Application::SetExceptionCatcher(nullptr);
    // The streamed part of a gtest assertion is evaluated just when the assertion fails, so
    // front() is not called on an empty vector.
    EXPECT_TRUE(escaped.empty()) << escaped.front();
  }

  HWND View() { return list->ViewWindow(); }
  // Returns the row so that a caller can change it further in the same statement, as in
  // AddRow("Login", 3).SetImageIndex(2), which overrides the 0 given here. The default value 1 is
  // also the minimum of the Count column.
  TreeListNode& AddRow(const std::string& name, int value = 1) {
    TreeListNode& row = list->Add();
    row.SetText(0, name);
    row.SetValue(1, value);
    row.SetImageIndex(0);
    row.SetSelectedIndex(0);
    return row;
  }
  // Joins the first column's texts without a separator. With names of one letter the result reads
  // as the row order: C moved before A in ABCD gives "CABD".
  std::string Order() {
    std::string out;
    for (int i = 0; i < list->Count(); ++i) out += list->Items(i)->Text(0);
    return out;
  }
};

TEST_F(TreeListTest, TheListViewAsksTheRowsForTheirTextAndImages) {
  AddRow("Login", 3).SetImageIndex(2);
  AddRow("Logout", 25);
  const HWND view = View();
  char name[64] = {};
  GetClassNameA(view, name, sizeof name);
  EXPECT_NE(nullptr, strstr(name, "SysListView32")) << name;
  // With LVS_OWNERDATA the list view stores no text and no images; it asks its owner for them
  // whenever it needs them. The checks below therefore read the model through the view, and a new
  // text is seen without an insert or update message from the test.
  EXPECT_TRUE(GetWindowLongA(view, GWL_STYLE) & LVS_OWNERDATA);
  EXPECT_EQ(2, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
  EXPECT_EQ("Login", ListText(view, 0, 0));
  EXPECT_EQ("3", ListText(view, 0, 1));
  EXPECT_EQ("25", ListText(view, 1, 1));
  LVITEMA item{};
  item.mask = LVIF_IMAGE;
  item.iItem = 0;
  SendMessageA(view, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(2, item.iImage);

  list->Items(0)->SetText(0, "Setup");
  EXPECT_EQ("Setup", ListText(view, 0, 0));
  list->Items(0)->Delete();
  // Row 0 is gone, so the count must drop and index 0 must now answer with the row that was
  // second.
  EXPECT_EQ(1, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
  EXPECT_EQ("Logout", ListText(view, 0, 0));
  list->Clear();
  EXPECT_EQ(0, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
}

TEST_F(TreeListTest, ColumnsShowTheirCaptionsShareTheWidthAndCentreOnlyTheHeader) {
  const HWND view = View();
  const HWND header = reinterpret_cast<HWND>(SendMessageA(view, LVM_GETHEADER, 0, 0));
  ASSERT_EQ(2, SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
  char text[32] = {};
  HDITEMA item{};
  item.mask = HDI_TEXT | HDI_FORMAT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(header, HDM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ("Procedure", text);
  // The format word carries other flags next to the alignment, so it is masked with
  // HDF_JUSTIFYMASK before the comparison.
  EXPECT_EQ(HDF_CENTER, item.fmt & HDF_JUSTIFYMASK);
  RECT client{};
  GetClientRect(view, &client);
  const int w0 = static_cast<int>(SendMessageA(view, LVM_GETCOLUMNWIDTH, 0, 0));
  const int w1 = static_cast<int>(SendMessageA(view, LVM_GETCOLUMNWIDTH, 1, 0));
  EXPECT_EQ(client.right, w0 + w1);  // AutoWidth
  EXPECT_GT(w0, w1);                 // in the proportion of the design widths

  // A narrower list must share its width out again: the sum of the columns has to follow the new
  // client width, not the one from SetUp.
  list->SetBounds(10, 10, 300, 250);
  GetClientRect(view, &client);
  EXPECT_EQ(client.right, SendMessageA(view, LVM_GETCOLUMNWIDTH, 0, 0) + SendMessageA(view, LVM_GETCOLUMNWIDTH, 1, 0));
}

TEST_F(TreeListTest, AutoWidthSharesTheRoomByTheGivenWidthsAndKeepsEveryMinimum) {
  const HWND view = View();
  RECT client{};
  GetClientRect(view, &client);
  // The difference between outer and client width. Adding it to the wanted room gives the outer
  // width to set, and the assertion in the loop confirms that the client area has exactly that
  // room. The list has no rows here, so no vertical scroll bar takes part of it.
  const int frame = 380 - client.right;  // the list is 380 wide
  // "Procedure" is given 200 with a minimum of 50, "Count" the default 100 with 20. The rooms
  // come in this order: a squeeze must leave no trace in the widths after it.
  struct Case {
    int room, procedure, count;
  };
  // The first column's share is rounded down and the second gets what remains. In 301 pixels, 301
  // * 200 / 300 is 200.67, so Procedure has 200 and Count 101; in 901 it is 600.67, which gives
  // 600 and 301. In 60 pixels the minimums 50 and 20 add up to 70, more than the room.
  const Case cases[] = {
      {300, 200, 100}, {301, 200, 101}, {600, 400, 200}, {75, 50, 25},
      {72, 50, 22},  // "Procedure" would get 48: it keeps 50, "Count" has the rest
      {60, 50, 20},  // too narrow for both minimums: the list scrolls
      {300, 200, 100}, {901, 600, 301},
  };
  for (const Case& c : cases) {
    list->SetBounds(10, 10, c.room + frame, 250);
    GetClientRect(view, &client);
    ASSERT_EQ(c.room, client.right);
    EXPECT_EQ(c.procedure, SendMessageA(view, LVM_GETCOLUMNWIDTH, 0, 0)) << "in " << c.room;
    EXPECT_EQ(c.count, SendMessageA(view, LVM_GETCOLUMNWIDTH, 1, 0)) << "in " << c.room;
  }
}

TEST_F(TreeListTest, RowsAreDrawnReadably) {
  for (const char* name : {"Login", "Orders", "Logout"}) AddRow(name);
  // The focus goes to the second row so that the first one is drawn unselected. Its pixels that
  // differ from the window colour are then text and not the selection's background.
  list->SetFocusedNode(list->Items(1));
  Pump();
  UpdateWindow(window.handle);
  // Without an invalidate flag this repaints just what is already marked as dirty, so a row that
  // the list forgot to invalidate would stay blank and fail the test.
  RedrawWindow(View(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  const HWND view = View();
  RECT row{};
  row.left = LVIR_LABEL;
  SendMessageA(view, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  HDC dc = GetDC(view);
  const COLORREF background = GetSysColor(COLOR_WINDOW);
  int ink = 0;
  for (int y = row.top; y < row.bottom; ++y)
    for (int x = row.left; x < row.right; ++x)
      if (GetPixel(dc, x, y) != background) ++ink;
  // The selection's colour, with the keyboard focus or without it.
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  // A list view that shows its selection without having the keyboard focus paints it in the button
  // face colour. The test does not set the focus, so either colour counts.
  const COLORREF inactive = GetSysColor(COLOR_BTNFACE);
  RECT focused{};
  focused.left = LVIR_LABEL;
  SendMessageA(view, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&focused));
  int highlighted = 0;
  // One line of pixels just below the row's upper edge is enough: it crosses the background of the
  // selection and hardly meets the letters.
  for (int x = focused.left; x < focused.right; ++x)
    if (const COLORREF c = GetPixel(dc, x, focused.top + 1); c == highlight || c == inactive) ++highlighted;
  ReleaseDC(view, dc);
  EXPECT_GT(ink, 20) << "the first row's text was not drawn";
  EXPECT_GT(highlighted, 10) << "the focused row is not shown selected";
}

TEST_F(TreeListTest, TheRowAtAPointIsNoneBelowTheLastRowAndOverTheHeader) {
  AddRow("A");
  AddRow("B");
  const HWND view = View();
  // GetNodeAt takes points in the client area of the list's own window, while CellPoint works in
  // that of the view inside it. Map converts between the two; without it, any offset between the
  // windows would shift the hit.
  const POINT b = Map(view, list->Handle(), CellPoint(view, 1, 0));
  EXPECT_EQ(list->Items(1), list->GetNodeAt(b.x, b.y));
  const POINT a = Map(view, list->Handle(), CellPoint(view, 0, 1));
  EXPECT_EQ(list->Items(0), list->GetNodeAt(a.x, a.y));
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageA(view, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  // Two pixels below the last row's bounds the view is empty, and at a height of 3 the point lies
  // on the header. Both must give null and not the nearest row.
  const POINT below = Map(view, list->Handle(), POINT{20, r.bottom + 2});
  EXPECT_EQ(nullptr, list->GetNodeAt(below.x, below.y));
  const POINT header = Map(view, list->Handle(), POINT{20, 3});
  EXPECT_EQ(nullptr, list->GetNodeAt(header.x, header.y));
  EXPECT_EQ(nullptr, list->GetNodeAt(-5, 5));
}

TEST_F(TreeListTest, ARightClickFocusesTheRowBeforeThePopupMenuOpens) {
  AddRow("A");
  AddRow("B");
  auto menu = MakeOwned<PopupMenu>();
  list->SetPopupMenu(menu.get());
  std::vector<std::string> seen;
  // The handler notes the focus at the moment the menu is about to open, which is what proves the
  // order. Read after the click, the focus would be the same even if it had moved too late.
  menu->OnPopup = [&](Component&) { seen.push_back(list->FocusedNode() ? list->FocusedNode()->Text(0) : "-"); };
  // Replaces the call that shows the menu by one that returns 0, no command, at once. A real popup
  // menu would wait for input and hold up the test. The old tracker is put back below, as the
  // setting is not tied to this list.
  PopupMenu::Tracker old = PopupMenu::SetTracker([](HMENU, POINT, HWND) -> UINT { return 0; });
  const HWND view = View();
  list->SetFocusedNode(list->Items(0));
  SendMouse(view, WM_RBUTTONDOWN, CellPoint(view, 1, 0), MK_RBUTTON);
  SendMouse(view, WM_RBUTTONUP, CellPoint(view, 1, 0), 0);
  // Below the rows the focus stays where it was.
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageA(view, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  SendMouse(view, WM_RBUTTONDOWN, POINT{20, r.bottom + 10}, MK_RBUTTON);
  SendMouse(view, WM_RBUTTONUP, POINT{20, r.bottom + 10}, 0);
  PopupMenu::SetTracker(old);
  // Two entries, since the menu opens for the click below the rows as well. That one finds B still
  // focused from the first click.
  EXPECT_EQ((std::vector<std::string>{"B", "B"}), seen);
  EXPECT_EQ(list.get(), menu->PopupComponent());
  EXPECT_EQ(1, SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  // The menu is a local and is destroyed when the test body ends, before the fixture's list, so
  // the list must let go of it first.
  list->SetPopupMenu(nullptr);
}

TEST_F(TreeListTest, TheViewFollowsMovesAndTheLockHoldsRepaintingUntilTheLastRelease) {
  for (const char* name : {"A", "B", "C", "D"}) AddRow(name);
  const HWND view = View();
  // MoveTo puts the row in front of the given one: C, at index 2, goes before A, and the others
  // close up behind it. The view's focus is at index 0 afterwards, on the moved row.
  list->Items(2)->MoveTo(*list->Items(0));
  EXPECT_EQ("CABD", Order());
  EXPECT_EQ("C", ListText(view, 0, 0));
  EXPECT_EQ("B", ListText(view, 2, 0));
  EXPECT_EQ(0, SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));

  // The view has no fifth row to ask for, so the place is worked out: the fourth row's rectangle
  // moved down by its own height. It is empty now and must stay so until the lock is fully
  // released.
  const RECT fifth = [&] {
    RECT r = ListRow(view, 3);
    OffsetRect(&r, 0, r.bottom - r.top);
    return r;
  }();
  EXPECT_EQ(0, Ink(view, fifth));
  list->BeginUpdate();
  list->BeginUpdate();
  AddRow("E");
  EXPECT_EQ(5, list->Count());  // the rows change all the same; the view hears of them at the last unlock
  EXPECT_EQ(4, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
  EXPECT_EQ(0, Ink(view, fifth));
  // One of two locks is released, so the view must still know four rows and show nothing new. The
  // count and the drawing follow together at the second release.
  list->EndUpdate();
  EXPECT_EQ(4, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
  EXPECT_EQ(0, Ink(view, fifth));
  list->EndUpdate();
  EXPECT_EQ(5, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
  EXPECT_GT(Ink(view, fifth), 20);
  EXPECT_EQ("E", ListText(view, 4, 0));
}

// Locked, the view takes the focus at the last release, where the model has it then: rows
// deleted one by one under the lock move the model's focus each time, the view's once.
TEST_F(TreeListTest, UnderTheLockTheViewTakesTheFocusAtTheRelease) {
  for (const char* name : {"A", "B", "C", "D", "E"}) AddRow(name);
  const HWND view = View();
  list->SetFocusedNode(list->Items(4));
  ASSERT_EQ(4, SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  list->BeginUpdate();
  // E was focused at index 4; once it is deleted, D takes the focus. Deleting A then moves D from
  // index 3 to 2, while the view still reports index 4, a row that the model no longer has.
  list->Items(4)->Delete();  // the focus goes to the row before
  list->Items(0)->Delete();
  EXPECT_EQ("D", list->FocusedNode()->Text(0));
  EXPECT_EQ(4, SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED)) << "the view waits";
  // The rows left are B, C and D, so this is C. At the release the view must end at index 1, the
  // final state, and not pass on the steps in between.
  list->SetFocusedNode(list->Items(1));
  list->EndUpdate();
  EXPECT_EQ(3, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
  EXPECT_EQ(1, SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  EXPECT_EQ(1, SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  // The row selected before the lock must have lost its selection, not just have been joined by
  // the new one.
  EXPECT_EQ(1, SendMessageA(view, LVM_GETSELECTEDCOUNT, 0, 0));
  // Emptied row by row under the lock, the view ends with no row and no focus.
  list->BeginUpdate();
  while (list->Count() > 0) list->Items(0)->Delete();
  list->EndUpdate();
  EXPECT_EQ(0, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
  EXPECT_EQ(-1, SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  EXPECT_EQ(nullptr, list->FocusedNode());
}

TEST_F(TreeListTest, ArrowKeysMoveTheFocusedRow) {
  for (const char* name : {"A", "B", "C"}) AddRow(name);
  const HWND view = View();
  // The click gives the view the keyboard focus and makes row 0 the starting point, so two presses
  // of the down arrow end on row 2.
  Click(view, CellPoint(view, 0, 0));
  ASSERT_EQ(view, GetFocus());
  SendMessageA(view, WM_KEYDOWN, VK_DOWN, 1);
  SendMessageA(view, WM_KEYDOWN, VK_DOWN, 1);
  Pump();
  EXPECT_EQ(list->Items(2), list->FocusedNode());
  EXPECT_EQ(list->Items(2), list->SelectedNode());
  EXPECT_EQ(2, SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  EXPECT_EQ(2, SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  // F2 opens the focused row's editor.
  SendMessageA(view, WM_KEYDOWN, VK_F2, 1);
  EXPECT_EQ(list->Items(2), list->EditingNode());
  // The editor opened by F2 is closed without a commit, so that the test does not end with an edit
  // in progress.
  list->CancelEditor();
}

// Travels through the LPARAM of EnumThreadWindows: owner is the input, and text is filled in when
// the matching tooltip is found.
struct HintSearch {
  HWND owner;
  std::string text;
};

// The text of the tooltip that has a tool for the window.
BOOL CALLBACK FindHint(HWND w, LPARAM p) {
  // Returning TRUE goes on to the next window and FALSE ends the enumeration, so the search stops
  // at the first tooltip whose first tool belongs to the owner.
  auto& s = *reinterpret_cast<HintSearch*>(p);
  char name[64] = {};
  GetClassNameA(w, name, sizeof name);
  if (lstrcmpiA(name, TOOLTIPS_CLASSA) != 0) return TRUE;
  char text[128] = {};
  TTTOOLINFOA tool{};
  // The size of the structure's first version is accepted by older and newer common controls
  // alike. A size that the loaded library does not know makes the message fail, and the hint would
  // seem to be missing.
  tool.cbSize = TTTOOLINFOA_V1_SIZE;
  tool.lpszText = text;
  if (!SendMessageA(w, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&tool)) || tool.hwnd != s.owner) return TRUE;
  s.text = text;
  return FALSE;
}

TEST_F(TreeListTest, AListWithAHintShowsItOnHovering) {
  auto results = MakeOwned<TreeList>();
  results->SetParentWindow(window.handle);
  results->SetBounds(400, 10, 200, 100);
  results->SetHint("Double-Click to go Test Results");
  results->SetShowHint(true);
  const HWND view = results->ViewWindow();
  HintSearch search{view, ""};
  // A tooltip is a window of its own and not a child of the list, so the search runs over the
  // thread's top-level windows. The text is read from the tooltip's tool, with no mouse movement
  // or waiting. If no tooltip matches, text stays empty and the comparison fails.
  EnumThreadWindows(GetCurrentThreadId(), FindHint, reinterpret_cast<LPARAM>(&search));
  EXPECT_EQ("Double-Click to go Test Results", search.text);
}

TEST_F(TreeListTest, DeletionEventsComeWithTheListAsSender) {
  for (const char* name : {"A", "B", "C"}) AddRow(name);
  std::vector<std::string> seen;
  list->OnDeletion = [&](TreeList& sender, TreeListNode& node) {
    // Each entry is the row's text, the model's count and the view's count at the time of the
    // event, so "B22" means that B was reported with two rows left in both. The node's text can
    // still be read at that point.
    seen.push_back(node.Text(0) + std::to_string(sender.Count()) +
                   std::to_string(SendMessageA(sender.ViewWindow(), LVM_GETITEMCOUNT, 0, 0)));
  };
  list->Items(1)->Delete();
  // Clear reports A and C while both counts still stand at 2, unlike Delete, where the reported
  // row is already out of them.
  list->Clear();
  EXPECT_EQ((std::vector<std::string>{"B22", "A22", "C22"}), seen);
}

// ---- the spin editor -------------------------------------------------------------------------

class SpinEditorTest : public TreeListTest {
 protected:
  std::vector<std::int32_t> changes;
  void SetUp() override {
    // The rows need the columns from the base class. The handler is set after the rows, so changes
    // starts empty and holds what the editor does.
    TreeListTest::SetUp();
    AddRow("Login", 1);
    AddRow("Logout", 7);
    count->OnChange = [this](Component& sender) {
      EXPECT_EQ(count.get(), &sender);
      // EditValue is read inside the event, so each entry is the value that a handler would see at
      // that moment. Reading it later would give just the last one.
      changes.push_back(list->EditValue());
    };
  }
  void OpenCount(int row) {
    Click(View(), CellPoint(View(), row, 1));
    ASSERT_TRUE(list->Editing());
  }
  HWND Edit() { return list->EditorWindow(); }
  void Type(const std::string& keys) {
    // Edit() is asked anew for each character. The cast keeps a character above 127 from arriving
    // as a negative number spread over the whole WPARAM.
    for (char c : keys) SendMessageA(Edit(), WM_CHAR, static_cast<unsigned char>(c), 1);
  }
  void Key(WORD key) {
    SendMessageA(Edit(), WM_KEYDOWN, key, 1);
    // The key down may have closed the editor, as Return and Escape do, or moved it to another
    // row, as Tab does. The window is therefore looked up again, and the view takes the key up
    // when there is none.
    SendMessageA(Edit() ? Edit() : View(), WM_KEYUP, key, 0xC0000001);
  }
  void Retype(const std::string& text) {
    SendMessageA(Edit(), EM_SETSEL, 0, -1);
    if (text.empty())
      Type("\b");
    else
      Type(text);
  }
};

TEST_F(SpinEditorTest, EveryKeystrokeRaisesTheChangeEventBeforeTheEditIsCommitted) {
  OpenCount(0);
  EXPECT_TRUE(changes.empty());  // opening is no change
  const HWND edit = Edit();
  ASSERT_NE(nullptr, edit);
  EXPECT_EQ(edit, GetFocus());
  char name[32] = {};
  GetClassNameA(edit, name, sizeof name);
  EXPECT_NE(nullptr, strstr(name, "EDIT")) << name;
  // It lies over the row's Count cell.
  RECT box{};
  // GetWindowRect answers in screen coordinates, so the cell's point has to be converted from the
  // view's client area before the two can be compared. The edit's parent is the box that also
  // holds the up-down control.
  GetWindowRect(GetParent(edit), &box);
  POINT cell = CellPoint(View(), 0, 1);
  ClientToScreen(View(), &cell);
  EXPECT_TRUE(PtInRect(&box, cell));

  Type("2");
  Type("5");
  EXPECT_EQ((std::vector<std::int32_t>{2, 25}), changes);
  EXPECT_EQ(1, list->Items(0)->Value(1));  // not yet committed
  EXPECT_EQ(list->Items(0), list->FocusedNode());
  Key(VK_RETURN);
  EXPECT_FALSE(list->Editing());
  EXPECT_EQ(25, list->Items(0)->Value(1));
  EXPECT_EQ("25", ListText(View(), 0, 1));
}

TEST_F(SpinEditorTest, ArrowsStepByOneWithinTheLimitsAndNeverWrap) {
  OpenCount(1);  // 7
  Key(VK_UP);
  Key(VK_UP);
  Key(VK_DOWN);
  EXPECT_EQ((std::vector<std::int32_t>{8, 9, 8}), changes);
  // The up-down control's own arrows.
  const HWND upDown = FindWindowExA(GetParent(Edit()), nullptr, UPDOWN_CLASSA, nullptr);
  ASSERT_NE(nullptr, upDown);
  RECT r{};
  GetClientRect(upDown, &r);
  // The upper half of a vertical up-down control steps up and the lower half steps down, so the
  // clicks at a quarter and at three quarters of its height hit one arrow each: 8 becomes 9, then
  // 8, then 7.
  Click(upDown, POINT{r.right / 2, r.bottom / 4});
  Click(upDown, POINT{r.right / 2, r.bottom * 3 / 4});
  Click(upDown, POINT{r.right / 2, r.bottom * 3 / 4});
  EXPECT_EQ((std::vector<std::int32_t>{8, 9, 8, 9, 8, 7}), changes);
  changes.clear();
  Retype("100000000");
  // At the maximum the arrow must neither pass the limit nor wrap round to 1. The event comes all
  // the same: without it changes[9] would be the 1 typed next.
  Key(VK_UP);
  Retype("1");
  Key(VK_DOWN);
  EXPECT_EQ(100000000, changes[8]);
  EXPECT_EQ(100000000, changes[9]);
  EXPECT_EQ(1, changes.back());
  Key(VK_RETURN);
  EXPECT_EQ(1, list->Items(1)->Value(1));
}

struct TextCase {
  const char* text;
  std::int32_t value;  // after the value 40 was typed
};

TEST_F(SpinEditorTest, TheEditValueReadsTheTextAsAWholeNumberKeptInTheLimits) {
  // Typed key by key: "4x" is 4 until the x comes, which leaves the last value, 4.
  const TextCase cases[] = {{"40", 40},        {"", 40},          {"abc", 40},         {"4x", 4},
                            {"0", 1},          {"-5", 1},         {"999999999", 100000000},
                            {"99999999999999", 100000000},       {" 12 ", 12},        {"2.5", 2}};
  OpenCount(0);
  for (const TextCase& c : cases) {
    // Gives every case the same last value, so an entry of 40 means that the text was not taken as
    // a number. The clear drops the events of this preparation.
    Retype("40");
    changes.clear();
    Retype(c.text);
    // Even the empty text, sent as a single backspace, has to raise an event; changes.back() below
    // would be undefined on an empty vector.
    ASSERT_FALSE(changes.empty()) << c.text;
    EXPECT_EQ(c.value, changes.back()) << c.text;
    EXPECT_EQ(c.value, list->EditValue()) << c.text;
  }
  Retype("40");
  Retype("abc");
  list->PostEditor();
  EXPECT_EQ(40, list->Items(0)->Value(1));  // the last value, not the text
}

TEST_F(SpinEditorTest, EscapeRestoresTheRowsValueAndLeavesTheRowAsItWas) {
  OpenCount(1);
  Type("3");
  Key(VK_ESCAPE);
  EXPECT_FALSE(list->Editing());
  EXPECT_EQ(7, list->Items(1)->Value(1));
  // Escape reports the row's old 7 as one more change, so a handler that had acted on the 3 can go
  // back.
  EXPECT_EQ((std::vector<std::int32_t>{3, 7}), changes);  // handlers hear the old value again
}

TEST_F(SpinEditorTest, TheEditorOpensOnTheFirstClickOnlyWithTheImmediateOption) {
  // Without this option a click opens the editor just in a row that already has the focus, so the
  // focus is first put on the other row. The first click on row 0 then moves it and the second
  // opens the editor.
  list->SetOption(TreeListOption::ImmediateEditor, false);
  list->SetFocusedNode(list->Items(1));
  Click(View(), CellPoint(View(), 0, 1));
  EXPECT_FALSE(list->Editing());
  EXPECT_EQ(list->Items(0), list->FocusedNode());
  Click(View(), CellPoint(View(), 0, 1));
  EXPECT_TRUE(list->Editing());
  list->PostEditor();
  // A read-only column never opens an editor; nor does any without the Editing option.
  Click(View(), CellPoint(View(), 0, 0));
  // The second click is the one that would open an editor in this mode, so a single click would
  // prove nothing about the read-only column.
  Click(View(), CellPoint(View(), 0, 0));
  EXPECT_FALSE(list->Editing());
  // SetOptions replaces the whole set, so Editing is now off although ImmediateEditor is on again.
  list->SetOptions({TreeListOption::ImmediateEditor});
  Click(View(), CellPoint(View(), 0, 1));
  EXPECT_FALSE(list->Editing());
}

TEST_F(SpinEditorTest, ClickingElsewhereCommitsAndTabMovesToTheNextRowsCell) {
  OpenCount(0);
  Type("4");
  // Tab commits the 4 to row 0 and opens the same column in row 1, passing over the read-only
  // Procedure cell. The next keys go there with no further click.
  Key(VK_TAB);
  ASSERT_TRUE(list->Editing());
  EXPECT_EQ(4, list->Items(0)->Value(1));
  EXPECT_EQ(list->Items(1), list->EditingNode());
  EXPECT_EQ(list->Items(1), list->FocusedNode());
  Type("9");
  // The click commits the 9 to the row that was being edited and then gives the focus to the row
  // it hit; mixing up the two would put the 9 in row 0.
  Click(View(), CellPoint(View(), 0, 0));
  EXPECT_FALSE(list->Editing());
  EXPECT_EQ(9, list->Items(1)->Value(1));
  EXPECT_EQ(list->Items(0), list->FocusedNode());
}

TEST_F(SpinEditorTest, DeletingTheEditedRowClosesTheEditorWithoutTouchingIt) {
  int deleted = 0;
  list->OnDeletion = [&](TreeList&, TreeListNode&) { ++deleted; };
  OpenCount(1);
  Type("5");
  // Deleting the row must drop the typed 5 along with the editor. With no edit in progress
  // EditValue is 0, which lies outside the column's limits and so cannot be mistaken for a count.
  list->Items(1)->Delete();
  EXPECT_FALSE(list->Editing());
  EXPECT_EQ(1, deleted);
  EXPECT_EQ(0, list->EditValue());
  OpenCount(0);
  list->Clear();
  EXPECT_FALSE(list->Editing());
}

// ---- the unit tree -----------------------------------------------------------------------------

class UnitTreeTest : public testing::Test {
 protected:
  TestWindow window;
  Owned<TreeList> tree = MakeOwned<TreeList>();
  Owned<TreeListColumn> column = MakeOwned<TreeListColumn>();

  void SetUp() override {
    tree->SetParentWindow(window.handle);
    tree->SetBounds(400, 10, 200, 300);
    // Switches this TreeList from the list view to a tree view, so the tests below use TVM_
    // messages. It is set before the Handle() call that ends the set-up.
    tree->SetPresentation(TreeListPresentation::Tree);
    tree->SetShowHeader(false);
    tree->SetShowLines(true);
    tree->SetOptions({TreeListOption::RowSelect});
    column->SetReadOnly(true);
    tree->AddColumn(*column);
    tree->Handle();
  }
  // Routines get the same index for both states, so their image does not change when they are
  // selected. The reference returned is the unit, not its last routine.
  TreeListNode& AddUnit(const std::string& name, std::initializer_list<const char*> routines) {
    TreeListNode& unit = tree->Add();
    unit.SetText(0, name);
    unit.SetImageIndex(4);
    for (const char* routine : routines) {
      TreeListNode& r = unit.AddChild();
      r.SetText(0, routine);
      r.SetImageIndex(5);
      r.SetSelectedIndex(5);
    }
    return unit;
  }
  // how chooses the relation, such as TVGN_CHILD or TVGN_NEXT. TVGN_ROOT, TVGN_CARET and
  // TVGN_FIRSTVISIBLE need no starting item, so callers pass null there. A null result means that
  // there is no such item, which ends the loops in Shown.
  HTREEITEM Item(HTREEITEM from, UINT how) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree->ViewWindow(), TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
  }
  std::string Text(HTREEITEM item) { return TreeItemText(tree->ViewWindow(), item); }
  POINT ItemPoint(HTREEITEM item) { return TreeItemPoint(tree->ViewWindow(), item); }
  // What the view shows: per unit "Name+(routine,...)", + when it is expanded, - when not.
  std::vector<std::string> Shown() {
    std::vector<std::string> shown;
    for (HTREEITEM unit = Item(nullptr, TVGN_ROOT); unit; unit = Item(unit, TVGN_NEXT)) {
      std::string line = Text(unit) + (SendMessageA(tree->ViewWindow(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(unit),
                                                    TVIS_EXPANDED) & TVIS_EXPANDED ? "+" : "-") + "(";
      for (HTREEITEM r = Item(unit, TVGN_CHILD); r; r = Item(r, TVGN_NEXT)) line += Text(r) + ",";
      shown.push_back(line + ")");
    }
    return shown;
  }
  // The same read from the model.
  std::vector<std::string> Expected() {
    std::vector<std::string> lines;
    for (int i = 0; i < tree->Count(); ++i) {
      const TreeListNode& unit = *tree->Items(i);
      // A tree view does not show an item without children as expanded, whatever the model has
      // noted for it. A unit with no routines therefore counts as closed here, or Expected and
      // Shown would differ for it.
      std::string line = unit.Text(0) + (unit.Expanded() && unit.HasChildren() ? "+" : "-") + "(";
      for (int j = 0; j < unit.Count(); ++j) line += unit.Items(j)->Text(0) + ",";
      lines.push_back(line + ")");
    }
    return lines;
  }
};

TEST_F(UnitTreeTest, TheTreeViewShowsUnitsWithTheirRoutinesAndExpandsThemAll) {
  TreeListNode& orders = AddUnit("Orders", {"Login", "Logout"});
  AddUnit("Empty", {});
  AddUnit("Common", {"Setup"});
  const HWND view = tree->ViewWindow();
  char name[64] = {};
  GetClassNameA(view, name, sizeof name);
  EXPECT_NE(nullptr, strstr(name, "SysTreeView32")) << name;
  EXPECT_TRUE(GetWindowLongA(view, GWL_STYLE) & TVS_HASLINES);
  // Three units and three routines. The count covers the children of closed units too, so it does
  // not depend on FullExpand.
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
  // Orders, Empty, Common and Setup are left. A routine added to the emptied Orders must appear
  // under an open unit: losing its last child may not make it forget that it was expanded.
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
  // Set after the rows are in place, so asked holds just the questions caused by the clicks. One
  // question for each click is expected.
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
  // The unit has a child, so the handler refuses the selection. The focus still moves there and
  // the earlier selection of Login is given up, which leaves SelectedNode null.
  Click(view, ItemPoint(unit));
  EXPECT_EQ(tree->Items(0), tree->FocusedNode());
  EXPECT_EQ(nullptr, tree->SelectedNode());
  EXPECT_EQ((std::vector<std::string>{"Login", "Orders"}), asked);
  // The handler refers to a local of this test, and this fixture has no TearDown that would remove
  // it before the tree is destroyed.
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
  // TVM_GETITEMRECT expects the item's handle in the first bytes of the rectangle that it fills.
  // Copying the bytes does this without writing a RECT through a pointer of another type. TRUE
  // asks for the text's rectangle and not the whole line.
  std::memcpy(&r, &orders, sizeof orders);
  SendMessageA(view, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  const int indent = static_cast<int>(SendMessageA(view, TVM_GETINDENT, 0, 0));
  // No image list is set, so the column with the button lies directly left of the text and is one
  // indent wide; half an indent back from the text hits its middle.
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
  // Here the tree differs from the list: the rows enter the view at the inner release, so the
  // count is already 2. The drawing still waits for the outer one, and the area stays blank.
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
  // Comes and goes within the lock, so the view must never get an item for it. The reference is
  // used once more, for the deletion, and is dead after that.
  TreeListNode& gone = AddUnit("Gone", {"g1"});
  AddUnit("Common", {"Setup"});
  TreeListNode& first = tree->Add();  // moved before the first unit
  first.SetText(0, "First");
  // The order is now First, Before, Orders, Gone, Common, which is why index 1 below is Before.
  // Once Gone is deleted, index 3 is Common.
  first.MoveTo(*tree->Items(0));
  tree->Items(0)->AddChild().SetText(0, "f1");
  tree->Items(1)->AddChild().SetText(0, "b2");  // a routine for a unit the view already has
  gone.Delete();
  tree->FullExpand();
  tree->Items(3)->SetExpanded(false);  // Common stays closed
  // Orders is at index 2 and Logout is its second routine. The release has to turn this into the
  // view's caret, though the item for Logout did not exist when the focus was set.
  tree->SetFocusedNode(tree->Items(2)->Items(1));
  tree->EndUpdate();
  EXPECT_EQ((std::vector<std::string>{"First+(f1,)", "Before+(b1,b2,)", "Orders+(Login,Logout,)", "Common-(Setup,)"}),
            Shown());
  // Four units and 1 + 2 + 2 + 1 routines. Closed Common still counts with its Setup.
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
  // The second case's lambda refers to this one, so it must live as long as cases does.
  auto same = [](int u) { return "Unit" + std::to_string(u); };
  auto hundred = [](int) { return 3; };
  const Case cases[] = {
      {"the same rows", 30, same, hundred},
      {"two names changed", 30, [&](int u) { return u == 3 || u == 20 ? "New" + std::to_string(u) : same(u); }, hundred},
      {"fewer units", 27, same, hundred},
      {"two units more", 32, same, hundred},
      {"a unit with more and one with fewer routines", 30, same, [](int u) { return u == 5 ? 6 : u == 6 ? 1 : 3; }},
      {"a unit without routines", 30, same, [](int u) { return u == 7 ? 0 : 3; }},
      {"every row new", 60, [](int u) { return "Other" + std::to_string(u); }, [](int) { return 2; }},
      {"none", 0, same, hundred},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from the same 30 units of 3 routines, 120 rows, whatever the case before
    // left in the tree.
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
    // Scrolls the last expanded item as far up as the view allows, so the view stands near its end
    // before the refill. If the position survived, the check for the first row at the top would
    // fail.
    SendMessageA(tree->ViewWindow(), TVM_SELECTITEM, TVGN_FIRSTVISIBLE,
                 reinterpret_cast<LPARAM>(Item(Item(nullptr, TVGN_ROOT), TVGN_LASTVISIBLE)));
    tree->BeginUpdate();
    tree->Clear();
    for (int u = 0; u < c.units; ++u) {
      // These are new nodes even where the texts are the same. Items that the view keeps must now
      // belong to them and no longer to the nodes that Clear removed.
      TreeListNode& unit = tree->Add();
      unit.SetText(0, c.unitName(u));
      for (int r = 0; r < c.routines(u); ++r) unit.AddChild().SetText(0, c.unitName(u) + "." + std::to_string(r));
    }
    tree->FullExpand();
    // Unit 10 is closed in the new model and unit 2 in the old one. A kept item must take the new
    // state, so unit 2 has to be open again. The guard spares the case without units.
    if (c.units > 10) tree->Items(10)->SetExpanded(false);
    // Units 5, 6 and 7 are the ones with changed numbers of routines, so unit 1 has a first
    // routine in each case that has units at all.
    if (c.units > 1) tree->SetFocusedNode(tree->Items(1)->Items(0));
    tree->EndUpdate();
    EXPECT_EQ(Expected(), Shown());
    int rows = tree->Count();
    for (int u = 0; u < tree->Count(); ++u) rows += tree->Items(u)->Count();
    EXPECT_EQ(rows, SendMessageA(tree->ViewWindow(), TVM_GETCOUNT, 0, 0));
    // Without units both calls return null, so the line also holds for the empty case.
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
    bool refilled;  // emptied and filled again under the lock, the row's item kept for it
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
    // The first fill is done without the lock, so the view already has its items. What follows
    // must change them, not create them.
    if (c.locked) tree->BeginUpdate();
    if (c.refilled) {
      tree->Clear();
      fill();
    }
    // Fetched after the refill on purpose: the nodes of the first fill no longer exist once the
    // tree has been cleared.
    TreeListNode& unit = *tree->Items(c.unit);
    (c.routine < 0 ? unit : *unit.Items(c.routine)).SetText(0, c.text);
    if (c.locked) tree->EndUpdate();
    EXPECT_EQ(Expected(), Shown());
    HTREEITEM item = Item(nullptr, TVGN_ROOT);
    // Walks the view's own items to the row that was renamed, using the same numbers as the model.
    // For a unit row the routine is -1, so the step to the child is left out and the last loop
    // does not run.
    for (int u = 0; u < c.unit; ++u) item = Item(item, TVGN_NEXT);
    if (c.routine >= 0) item = Item(item, TVGN_CHILD);
    for (int r = 0; r < c.routine; ++r) item = Item(item, TVGN_NEXT);
    EXPECT_EQ(c.text, Text(item));
  }
}

// A long tree whose rows go in many places, in and out of the lock, keeps every row it still has
// with its item: each row left takes a new text, and the view shows them all.
TEST_F(UnitTreeTest, AfterManyDeletionsEveryRowLeftReachesItsItem) {
  tree->BeginUpdate();
  for (int u = 0; u < 200; ++u) AddUnit("Unit" + std::to_string(u), {"a", "b", "c"});
  tree->FullExpand();
  tree->EndUpdate();
  // Runs from the end so that a deletion does not shift the indices still to come. It removes 199,
  // 196 and so on down to 1, which is 67 of the 200 units and leaves 133.
  for (int u = tree->Count() - 1; u >= 0; u -= 3) tree->Items(u)->Delete();
  tree->BeginUpdate();
  // Takes the second routine from 67 units under the lock; the next loop takes the first one from
  // 27 units without it. A unit hit by both still has one, so the indices exist. What remains is
  // 133 units and 399 - 94 = 305 routines, 438 rows.
  for (int u = 0; u < tree->Count(); u += 2) tree->Items(u)->Items(1)->Delete();
  tree->EndUpdate();
  for (int u = 1; u < tree->Count(); u += 5) tree->Items(u)->Items(0)->Delete();
  tree->BeginUpdate();
  for (int u = 0; u < tree->Count(); ++u) {
    TreeListNode& unit = *tree->Items(u);
    // The new texts are unique, so a node tied to another row's item shows up as a wrong line in
    // the comparison and not just as a wrong count.
    unit.SetText(0, "New" + std::to_string(u));
    for (int r = 0; r < unit.Count(); ++r) unit.Items(r)->SetText(0, "n" + std::to_string(u) + "." + std::to_string(r));
  }
  tree->EndUpdate();
  EXPECT_EQ(Expected(), Shown());
  int rows = tree->Count();
  for (int u = 0; u < tree->Count(); ++u) rows += tree->Items(u)->Count();
  EXPECT_EQ(rows, SendMessageA(tree->ViewWindow(), TVM_GETCOUNT, 0, 0));
}

// ---- automatic drag ----------------------------------------------------------------------------

class DragTest : public UnitTreeTest {
 protected:
  Owned<TreeList> runList = MakeOwned<TreeList>();
  Owned<TreeListColumn> procedure = MakeOwned<TreeListColumn>();
  struct Drop {
    Control* sender;
    Control* source;
    int x, y;
    // Taken from the source during the drop, since DragNode is null again once the drag is over.
    TreeListNode* dragged;
  };
  std::vector<Drop> drops;
  // The answer that the run list's OnDragOver gives. A test sets it to false to have the drop
  // refused.
  bool accept = true;

  void SetUp() override {
    UnitTreeTest::SetUp();
    tree->SetDragMode(DragMode::Automatic);
    runList->SetParentWindow(window.handle);
    // Ends at x = 390 and the tree starts at 400, so both controls lie side by side and a drag
    // between them meets no overlap.
    runList->SetBounds(10, 10, 380, 300);
    runList->SetDragMode(DragMode::Automatic);
    procedure->SetCaption("Procedure");
    runList->AddColumn(*procedure);
    runList->Handle();
    runList->OnDragOver = [this](Control&, Control& source, int, int, DragState, bool& ok) { ok = accept; };
    runList->OnDragDrop = [this](Control& sender, Control& source, int x, int y) {
      // The cast relies on the source being a TreeList. That holds here, as the tree and the run
      // list are the controls with automatic dragging.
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
  HTREEITEM logout = Item(Item(Item(nullptr, TVGN_ROOT), TVGN_CHILD), TVGN_NEXT);
  const POINT target = CellPoint(runList->ViewWindow(), 2, 0);
  Drag(tree->ViewWindow(), ItemPoint(logout), runList->ViewWindow(), target);
  ASSERT_EQ(1u, drops.size());
  EXPECT_EQ(runList.get(), drops[0].sender);
  EXPECT_EQ(tree.get(), drops[0].source);
  EXPECT_EQ(tree->Items(0)->Items(1), drops[0].dragged);
  // The event reports the point in the client area of the target control, while the mouse was
  // aimed at its inner view. That form fits GetNodeAt, so a handler can pass x and y straight on,
  // as the next lines do.
  const POINT expected = Map(runList->ViewWindow(), runList->Handle(), target);
  EXPECT_EQ(expected.x, drops[0].x);
  EXPECT_EQ(expected.y, drops[0].y);
  EXPECT_EQ(runList->Items(2), runList->GetNodeAt(drops[0].x, drops[0].y));
  EXPECT_EQ(tree->Items(0)->Items(1), tree->FocusedNode());  // the dragged row became focused
  EXPECT_EQ(nullptr, tree->DragNode());                      // the drag is over
  EXPECT_FALSE(DragManager::Dragging());
  // A capture left behind would send the mouse messages of later tests to the wrong window.
  EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(DragTest, APressWithoutMovingIsAClickAndARefusedDropDropsNothing) {
  HTREEITEM login = Item(Item(nullptr, TVGN_ROOT), TVGN_CHILD);
  Click(tree->ViewWindow(), ItemPoint(login));
  EXPECT_TRUE(drops.empty());
  EXPECT_FALSE(DragManager::Dragging());
  EXPECT_EQ(tree->Items(0)->Items(0), tree->FocusedNode());
  // The same press now really moves, so the refusal in OnDragOver is what keeps OnDragDrop from
  // running.
  accept = false;
  Drag(tree->ViewWindow(), ItemPoint(login), runList->ViewWindow(), CellPoint(runList->ViewWindow(), 0, 0));
  EXPECT_TRUE(drops.empty());
  // A press below the rows starts no drag.
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageA(runList->ViewWindow(), LVM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r));
  // Accepting again leaves the missing row under the press as the reason why nothing is dropped.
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
    // Dropping a row on itself or below the last row changes nothing: in the first case both nodes
    // are the same, in the second the target is null.
    if (target && dragged && target != dragged) dragged->MoveTo(*target);
  };
  // MoveTo places the row before the target. A onto C gives "BACD", right before C and not after
  // it; A onto B gives the same order as before, since A already stands there.
  const MoveCase cases[] = {{2, 0, "CABD"}, {0, 2, "BACD"}, {0, 1, "ABCD"}, {3, 3, "ABCD"}};
  for (const MoveCase& c : cases) {
    runList->Clear();
    for (const char* name : {"A", "B", "C", "D"}) runList->Add().SetText(0, name);
    const HWND view = runList->ViewWindow();
    Drag(view, CellPoint(view, c.from, 0), view, CellPoint(view, c.onto, 0));
    EXPECT_EQ(c.expected, Order()) << c.from << " onto " << c.onto;
    // The rows start as ABCD in each case, so the letter at index from is the dragged row. It has
    // to keep the focus at its new place.
    EXPECT_EQ(std::string(1, "ABCD"[c.from]), runList->FocusedNode()->Text(0));
  }
}

TEST_F(DragTest, DeletingTheDraggedRowLeavesNoDragRow) {
  HTREEITEM login = Item(Item(nullptr, TVGN_ROOT), TVGN_CHILD);
  // The button goes down and stays down: the press alone already notes the drag row, before any
  // movement. The test can then delete the row in the middle of the gesture.
  SendMouse(tree->ViewWindow(), WM_LBUTTONDOWN, ItemPoint(login), MK_LBUTTON);
  EXPECT_EQ(tree->Items(0)->Items(0), tree->DragNode());
  tree->Items(0)->Items(0)->Delete();
  EXPECT_EQ(nullptr, tree->DragNode());
  // Ends the press, so that no half-finished drag remains for the tests that follow.
  SendMouse(tree->ViewWindow(), WM_LBUTTONUP, ItemPoint(login), 0);
}

// ---- form resources ----------------------------------------------------------------------------

class Handlers {
 public:
  // Collects the calls in order, so that one comparison at the end shows which handlers ran and
  // with which sender or row.
  std::vector<std::string> calls;
  void Deletion(TreeList& sender, TreeListNode& node) { calls.push_back("delete " + node.Text(0)); }
  void CanSelect(TreeList&, TreeListNode&, bool& allow) { allow = false; }
  void CountChange(Component& sender) { calls.push_back("change " + sender.Name()); }
};

// A form that also holds components without a window (its image list).
class TestForm : public Form {
 public:
  // Takes what Form takes and also components that are not controls. The cast gives null for the
  // image list, so it is accepted, while a control that Form refuses stays refused.
  bool AcceptChild(Component& child) override { return Form::AcceptChild(child) || !dynamic_cast<Control*>(&child); }
};

TEST(TreeListResource, AListWithItsColumnsIsReadFromAFormResource) {
  auto form = MakeOwned<TestForm>();
  Handlers h;
  HandlerTable handlers;
  // The names must match the values after OnDeletion, OnCanNodeSelected and OnChange in the text
  // below; the reader connects each event to its method through this table.
  handlers.Add("dxTreeList1Deletion", &h, &Handlers::Deletion);
  handlers.Add("UnitTreeCanNodeSelected", &h, &Handlers::CanSelect);
  handlers.Add("dxTreeList1Column2Change", &h, &Handlers::CountChange);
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
    // Puts the reader's message into the test result and leaves the test, since the lookups below
    // need the form's components.
    FAIL() << e.Message();
  }
  auto& runList = form->Find<TreeList>("dxTreeList1");
  ASSERT_EQ(2, runList.ColumnCount());
  EXPECT_EQ("Procedure", runList.Columns(0)->Caption());
  EXPECT_EQ(HeaderAlignment::Center, runList.Columns(0)->GetHeaderAlignment());
  EXPECT_FALSE(runList.Columns(0)->CanEdit());
  auto* spin = dynamic_cast<TreeListSpinColumn*>(runList.Columns(1));
  ASSERT_NE(nullptr, spin);
  EXPECT_EQ(1, spin->MinValue());
  EXPECT_EQ(100000000, spin->MaxValue());
  EXPECT_TRUE(spin->CanEdit());
  EXPECT_TRUE(spin->DisableDragging());
  EXPECT_TRUE(runList.HasOption(TreeListOption::ImmediateEditor));
  EXPECT_FALSE(runList.HasOption(TreeListOption::RowSelect));
  // Compares addresses: the name in the resource must have led to this very component, not to a
  // copy.
  EXPECT_EQ(&form->Find<ImageList>("ImageList1"), runList.Images());
  EXPECT_EQ(DragMode::Automatic, runList.GetDragMode());
  // Raises the event by hand, so the entry in calls proves that the name in the resource led to
  // the method. Clearing the list below does the same for OnDeletion.
  spin->OnChange(*spin);
  runList.Add().SetText(0, "Login");
  runList.Clear();
  auto& unitTree = form->Find<TreeList>("UnitTree");
  EXPECT_EQ(TreeListPresentation::Tree, unitTree.Presentation());
  EXPECT_FALSE(unitTree.ShowHeader());
  EXPECT_TRUE(unitTree.ShowLines());
  unitTree.Add();
  unitTree.SetFocusedNode(unitTree.Items(0));
  // The handler named in the resource refuses the selection, so the row is focused but not
  // selected. Without the connection, SelectedNode would be expected to return the row.
  EXPECT_EQ(nullptr, unitTree.SelectedNode());
  EXPECT_EQ((std::vector<std::string>{"change dxTreeList1Column2", "delete Login"}), h.calls);

  FormReader reader(*form, handlers, "bad");
  // Sorting is not among the options that the reader knows, and an unknown name must raise an
  // error instead of being skipped.
  EXPECT_THROW(reader.Read("form frmTest {\n  TreeList dxTreeList3 {\n    Options = [Sorting]\n  }\n}\n"),
               EFormResourceError);
}

}  // namespace
