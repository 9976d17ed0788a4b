// The tree list as a list view: texts, images, columns, painting, the focus, hints and deletions.
#include "tests/TreeListSupport.h"

#include <cstring>

#include "classlib/Menus.h"
#include "tests/support/OwnDesktop.h"

namespace treelisttest {
namespace {

TEST_F(TreeListTest, TheListViewAsksTheRowsForTheirTextAndImages) {
  AddRow("Login", 3).SetImageIndex(2);
  AddRow("Logout", 25);
  const HWND view = View();
  char name[64] = {};
  GetClassNameA(view, name, sizeof name);
  EXPECT_NE(nullptr, strstr(name, "SysListView32")) << name;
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
  EXPECT_EQ(HDF_CENTER, item.fmt & HDF_JUSTIFYMASK);
  RECT client{};
  GetClientRect(view, &client);
  const int w0 = static_cast<int>(SendMessageA(view, LVM_GETCOLUMNWIDTH, 0, 0));
  const int w1 = static_cast<int>(SendMessageA(view, LVM_GETCOLUMNWIDTH, 1, 0));
  EXPECT_EQ(client.right, w0 + w1);  // AutoWidth
  EXPECT_GT(w0, w1);                 // in the proportion of the design widths

  list->SetBounds(10, 10, 300, 250);
  GetClientRect(view, &client);
  EXPECT_EQ(client.right, SendMessageA(view, LVM_GETCOLUMNWIDTH, 0, 0) + SendMessageA(view, LVM_GETCOLUMNWIDTH, 1, 0));
}

TEST_F(TreeListTest, AutoWidthSharesTheRoomByTheGivenWidthsAndKeepsEveryMinimum) {
  const HWND view = View();
  RECT client{};
  GetClientRect(view, &client);
  const int frame = 380 - client.right;  // the list is 380 wide
  // "Procedure" is given 200 with a minimum of 50, "Count" the default 100 with 20. The rooms
  // come in this order: a squeeze must leave no trace in the widths after it.
  struct Case {
    int room, procedure, count;
  };
  const Case cases[] = {
      {300, 200, 100}, {301, 200, 101}, {600, 400, 200},
      {75, 50, 25},    {72, 50, 22},  // "Procedure" would get 48: it keeps 50, "Count" has the rest
      {60, 50, 20},                   // too narrow for both minimums: the list scrolls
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
  list->SetFocusedNode(list->Items(1));
  Pump();
  UpdateWindow(window.handle);
  RedrawWindow(View(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  const HWND view = View();
  const int ink = Ink(view, ListRow(view, 0));
  // The selection's colour, with the keyboard focus or without it.
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF inactive = GetSysColor(COLOR_BTNFACE);
  const RECT focused = ListRow(view, 1);
  const ClientDC dc(view);
  int highlighted = 0;
  for (int x = focused.left; x < focused.right; ++x)
    if (const COLORREF c = GetPixel(dc, x, focused.top + 1); c == highlight || c == inactive) ++highlighted;
  EXPECT_GT(ink, 20) << "the first row's text was not drawn";
  EXPECT_GT(highlighted, 10) << "the focused row is not shown selected";
}

TEST_F(TreeListTest, TheRowAtAPointIsNoneBelowTheLastRowAndOverTheHeader) {
  AddRow("A");
  AddRow("B");
  const HWND view = View();
  const POINT b = Map(view, list->Handle(), CellPoint(view, 1, 0));
  EXPECT_EQ(list->Items(1), list->GetNodeAt(b.x, b.y));
  const POINT a = Map(view, list->Handle(), CellPoint(view, 0, 1));
  EXPECT_EQ(list->Items(0), list->GetNodeAt(a.x, a.y));
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageA(view, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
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
  menu->OnPopup = [&](Component&) { seen.push_back(list->FocusedNode() ? list->FocusedNode()->Text(0) : "-"); };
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
  EXPECT_EQ((std::vector<std::string>{"B", "B"}), seen);
  EXPECT_EQ(list.get(), menu->PopupComponent());
  EXPECT_EQ(1, SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  list->SetPopupMenu(nullptr);
}

TEST_F(TreeListTest, TheViewFollowsMovesAndTheLockHoldsRepaintingUntilTheLastRelease) {
  for (const char* name : {"A", "B", "C", "D"}) AddRow(name);
  const HWND view = View();
  list->Items(2)->MoveTo(*list->Items(0));
  EXPECT_EQ("CABD", Order());
  EXPECT_EQ("C", ListText(view, 0, 0));
  EXPECT_EQ("B", ListText(view, 2, 0));
  EXPECT_EQ(0, SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));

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
  list->Items(4)->Delete();  // the focus goes to the row before
  list->Items(0)->Delete();
  EXPECT_EQ("D", list->FocusedNode()->Text(0));
  EXPECT_EQ(4, SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED)) << "the view waits";
  list->SetFocusedNode(list->Items(1));
  list->EndUpdate();
  EXPECT_EQ(3, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
  EXPECT_EQ(1, SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  EXPECT_EQ(1, SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  EXPECT_EQ(1, SendMessageA(view, LVM_GETSELECTEDCOUNT, 0, 0));
  // Emptied row by row under the lock, the view ends with no row and no focus.
  list->BeginUpdate();
  while (list->Count() > 0) list->Items(0)->Delete();
  list->EndUpdate();
  EXPECT_EQ(0, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
  EXPECT_EQ(-1, SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  EXPECT_EQ(nullptr, list->FocusedNode());
  // Emptied at once and filled again under the lock, the view waits too, asks the rows that went
  // for nothing, and shows the new rows with the focus where the model has it at the release.
  for (const char* name : {"A", "B", "C"}) AddRow(name);
  list->SetFocusedNode(list->Items(2));
  list->BeginUpdate();
  list->Clear();
  EXPECT_EQ(3, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0)) << "the view waits";
  EXPECT_EQ("", ListText(view, 2, 0));
  AddRow("F");
  list->EndUpdate();
  EXPECT_EQ(1, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
  EXPECT_EQ("F", ListText(view, 0, 0));
  EXPECT_EQ(-1, SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  list->BeginUpdate();
  list->Clear();
  list->EndUpdate();
  EXPECT_EQ(0, SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
}

TEST_F(TreeListTest, ArrowKeysMoveTheFocusedRow) {
  for (const char* name : {"A", "B", "C"}) AddRow(name);
  const HWND view = View();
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
  list->CancelEditor();
}

struct HintSearch {
  HWND owner;
  std::string text;
};

// The text of the tooltip that has a tool for the window.
BOOL CALLBACK FindHint(HWND w, LPARAM p) {
  auto& s = *reinterpret_cast<HintSearch*>(p);
  char name[64] = {};
  GetClassNameA(w, name, sizeof name);
  if (lstrcmpiA(name, TOOLTIPS_CLASSA) != 0) return TRUE;
  char text[128] = {};
  TTTOOLINFOA tool{};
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
  EnumThreadWindows(GetCurrentThreadId(), FindHint, reinterpret_cast<LPARAM>(&search));
  EXPECT_EQ("Double-Click to go Test Results", search.text);
}

TEST_F(TreeListTest, DeletionEventsComeWithTheListAsSender) {
  for (const char* name : {"A", "B", "C"}) AddRow(name);
  std::vector<std::string> seen;
  list->OnDeletion = [&](TreeList& sender, TreeListNode& node) {
    seen.push_back(node.Text(0) + std::to_string(sender.Count()) +
                   std::to_string(SendMessageA(sender.ViewWindow(), LVM_GETITEMCOUNT, 0, 0)));
  };
  list->Items(1)->Delete();
  list->Clear();
  EXPECT_EQ((std::vector<std::string>{"B22", "A22", "C22"}), seen);
}

}  // namespace
}  // namespace treelisttest
