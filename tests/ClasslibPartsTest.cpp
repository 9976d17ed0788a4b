// The image list and its pictures, the progress bar, the panel, the splitter, the file
// dialogs, the queue and the string list.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include <climits>
#include <string>
#include <vector>

#include "classlib/Dialogs.h"
#include "classlib/Forms.h"
#include "classlib/GdiScope.h"
#include "classlib/ImageList.h"
#include "classlib/ObjectQueue.h"
#include "classlib/Panels.h"
#include "classlib/StdControls.h"
#include "classlib/StringList.h"
#include "tests/support/ClasslibSupport.h"

using namespace classlib;
using testsupport::DialogAnswer;
using testsupport::RectInParent;

namespace {

// ------------------------------------------------------------------------- image list ---

// Draws one image on a blue ground and reads pixels back.
class Canvas {
 public:
  Canvas() {
    const ClientDC screen(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, 16, 16);
    old_ = SelectObject(dc_, bitmap_);
    RECT r{0, 0, 16, 16};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc_, &r, blue);
    DeleteObject(blue);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

TEST(ImageList, PicturesFromTheirTextResourceAreDrawnWithTheirTransparency) {
  ImageList images;
  images.AddPictures("TESTPICTURES");
  ASSERT_EQ(3, images.Count());
  int w = 0, h = 0;
  ImageList_GetIconSize(images.Handle(), &w, &h);
  EXPECT_EQ(16, w);
  EXPECT_EQ(16, h);

  struct Case {
    int image;
    POINT at;
    COLORREF expected;
  };
  const Case cases[] = {
      {0, {8, 8}, RGB(255, 0, 0)},  // the red dot's middle
      {0, {0, 0}, RGB(0, 0, 255)},  // transparent corner: the ground shows
      {1, {0, 0}, RGB(0, 0, 0)},    // the cross's corner
      {1, {8, 0}, RGB(0, 0, 255)}, {2, {15, 15}, RGB(0, 160, 0)},
  };
  for (const Case& c : cases) {
    Canvas canvas;
    images.Draw(canvas.dc(), c.image, 0, 0);
    EXPECT_EQ(c.expected, canvas.At(c.at.x, c.at.y)) << "image " << c.image << " at " << c.at.x << "," << c.at.y;
  }
  // Numbers outside the list draw nothing.
  Canvas canvas;
  images.Draw(canvas.dc(), 3, 0, 0);
  images.Draw(canvas.dc(), -1, 0, 0);
  EXPECT_EQ(RGB(0, 0, 255), canvas.At(8, 8));
}

TEST(ImageList, TheSizeAskedForIsTheSizeMadeAndPicturesMustFit) {
  ImageList images;
  images.SetSize(24, 20);
  int w = 0, h = 0;
  ImageList_GetIconSize(images.Handle(), &w, &h);
  EXPECT_EQ(24, w);
  EXPECT_EQ(20, h);
  EXPECT_THROW(images.AddPictures("TESTPICTURES"), Exception);
  EXPECT_EQ(0, images.Count());
}

TEST(ImageList, FaultsInAPictureTextNameTheirLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"row too short", "size 2 2\ncolour . none\nimage a\n..\n.\n", "P(5): A row of 2 characters is needed"},
      {"unknown character", "size 2 1\ncolour . none\nimage a\n.x\n", "P(4): No colour for the character x"},
      {"rows missing", "size 2 3\ncolour . none\nimage a\n..\n", "P(4): The last picture lacks rows"},
      {"no size", "colour . none\nimage a\n", "P(2): The size comes before the pictures"},
      {"bad colour", "size 1 1\ncolour r red\n", "P(2): Not a colour: red"},
      {"colour too long", "size 1 1\ncolour r #1020304\n", "P(2): Not a colour: #1020304"},
      {"colour of no hex digits", "size 1 1\ncolour r #GGGGGG\n", "P(2): Not a colour: #GGGGGG"},
      {"colour of a byte above 0x7f", "size 1 1\ncolour r #10203\xe9\n", "P(2): Not a colour: #10203\xe9"},
      {"bad size", "size 0 16\n", "P(1): size needs a width and a height from 1 to 256"},
      {"unknown line", "size 1 1\npicture a\n", "P(2): Unknown line: picture a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParsePictures(c.text, "P");
      ADD_FAILURE() << "no fault found";
    } catch (const EFormResourceError& e) {
      EXPECT_EQ(c.message, e.Message());
    }
  }
  const std::vector<Picture> ok =
      ParsePictures("size 3 1\ncolour . none\ncolour k #000000\ncolour c #aBcDeF\nimage one\n.kc\n", "P");
  ASSERT_EQ(1u, ok.size());
  EXPECT_EQ("one", ok[0].title);
  EXPECT_EQ((std::vector<bool>{true, false, false}), ok[0].transparent);
  EXPECT_EQ(RGB(0xAB, 0xCD, 0xEF), ok[0].pixels[2]);
}

// ------------------------------------------------------------------------ progress bar ---

struct WindowedParts : ::testing::Test {
  Owned<Form> form = MakeOwned<Form>();
  void SetUp() override {
    form->SetBorderStyle(BorderStyle::None);
    form->SetBounds(30, 30, 400, 300);
  }
  template <class T>
  T& Add(WinControl& parent) {
    T& c = form->Make<T>();
    c.SetParent(&parent);
    return c;
  }
};

TEST_F(WindowedParts, TheProgressBarShowsItsPositionAsAPercentage) {
  ProgressBar& bar = Add<ProgressBar>(*form);
  bar.SetShowText(true);
  HWND window = bar.Handle();
  struct Case {
    int min, max, position;
    int expectedPosition;
    std::string text;
  };
  const Case cases[] = {
      {0, 100, 0, 0, "0%"},    {0, 5, 2, 2, "40%"},
      {0, 3, 3, 3, "100%"},    {0, 0, 0, 0, "0%"},               // an empty run
      {0, 10, 11, 10, "100%"},                                   // past the end: held at the end
      {0, 10, -1, 0, "0%"},    {INT_MIN, INT_MAX, 0, 0, "50%"},  // no overflow over the widest range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bar.SetRange(c.min, c.max);
    bar.SetPosition(c.position);
    EXPECT_EQ(c.expectedPosition, bar.Position());
    EXPECT_EQ(c.text, bar.PercentText());
    char text[32] = {};
    GetWindowTextA(window, text, sizeof text);
    EXPECT_EQ(c.text, text);
    EXPECT_EQ(c.expectedPosition, static_cast<int>(SendMessageA(window, PBM_GETPOS, 0, 0)));
    EXPECT_EQ(c.max, static_cast<int>(SendMessageA(window, PBM_GETRANGE, FALSE, 0)));
  }
  // A maximum below the position brings the position down with it.
  bar.SetRange(0, 100);
  bar.SetPosition(80);
  bar.SetMax(50);
  EXPECT_EQ(50, bar.Position());
  EXPECT_EQ("100%", bar.PercentText());
  bar.SetShowText(false);
  EXPECT_EQ("", bar.PercentText());
}

TEST_F(WindowedParts, APanelsBordersNarrowTheRoomOfItsAlignedChildren) {
  // Each side loses 4 pixels: 2 of border width, the other 2 from the raised outer and flat inner
  // border. The child that fills the panel runs from 4 to 200 - 4 = 196 across and to 100 - 4 = 96
  // down.
  Panel& panel = Add<Panel>(*form);
  panel.SetBounds(0, 0, 200, 100);
  panel.SetBorderOuter(PanelBorder::Raised);
  panel.SetBorderInner(PanelBorder::Flat);
  panel.SetBorderWidth(2);
  Panel& inside = Add<Panel>(panel);
  inside.SetAlign(Align::Client);
  const RECT r = RectInParent(inside.Handle());
  EXPECT_EQ(4, r.left);
  EXPECT_EQ(4, r.top);
  EXPECT_EQ(196, r.right);
  EXPECT_EQ(96, r.bottom);
  panel.SetBorderOuter(PanelBorder::None);
  panel.SetBorderInner(PanelBorder::None);
  panel.SetBorderWidth(0);
  EXPECT_EQ(0, RectInParent(inside.Handle()).left);
  EXPECT_EQ(200, RectInParent(inside.Handle()).right);
}

// ---------------------------------------------------------------------------- splitter ---

TEST_F(WindowedParts, TheSplitterLaysOutItsPanesAroundTheBar) {
  Splitter& split = Add<Splitter>(*form);
  split.SetBounds(0, 0, 400, 300);
  split.SetBarSize(7);
  split.SetPosition(235);
  split.Handle();
  struct Expect {
    RECT pane1, pane2;
  };
  auto check = [&](const Expect& e) {
    const RECT p1 = RectInParent(split.Pane1().Handle()), p2 = RectInParent(split.Pane2().Handle());
    EXPECT_TRUE(EqualRect(&e.pane1, &p1)) << p1.left << "," << p1.top << "," << p1.right << "," << p1.bottom;
    EXPECT_TRUE(EqualRect(&e.pane2, &p2)) << p2.left << "," << p2.top << "," << p2.right << "," << p2.bottom;
  };
  // By default the panes stand side by side. The bar takes 235 to 242, its size being 7, and the
  // second pane gets the rest up to 400.
  check({{0, 0, 235, 300}, {242, 0, 400, 300}});
  split.SetOrientation(SplitterOrientation::Vertical);
  split.SetPosition(163);
  check({{0, 0, 400, 163}, {0, 170, 400, 300}});
  // A splitter smaller than the position keeps the bar inside.
  split.SetHeight(100);
  // At height 100 the bar can start no lower than 100 - 7 = 93, which leaves the second pane empty
  // at the bottom edge.
  check({{0, 0, 400, 93}, {0, 100, 400, 100}});
  // The position asked for is kept and only the layout is held back, so the old split returns with
  // the height.
  EXPECT_EQ(163, split.Position());
  split.SetHeight(300);
  check({{0, 0, 400, 163}, {0, 170, 400, 300}});
}

TEST_F(WindowedParts, TheSplittersBarFollowsTheMouse) {
  Splitter& split = Add<Splitter>(*form);
  split.SetBounds(0, 0, 400, 300);
  split.SetBarSize(7);
  split.SetPosition(235);
  Panel& left = Add<Panel>(split.Pane1());
  // Filling the first pane, this panel shows through its right edge whether the pane's children
  // are laid out again during a drag.
  left.SetAlign(Align::Client);
  HWND window = split.Handle();
  ShowWindow(form->Handle(), SW_SHOWNOACTIVATE);

  // Pressed on the bar, 3 pixels into it, moved, released.
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(238, 50));
  // The press at 238 lies 3 past the bar's edge at 235, and the drag keeps that distance: 203 - 3
  // = 200.
  SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(203, 60));
  EXPECT_EQ(200, split.Position());
  EXPECT_EQ(200, RectInParent(left.Handle()).right) << "the panes follow while the bar moves";
  // Mouse coordinates can be negative during a drag, so the low word must be read as signed: -50
  // is held at 0, while 65486 would throw the bar to the far end.
  SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-50, 60));
  EXPECT_EQ(0, split.Position());
  // The far limit is 400 - 7 = 393, where the whole bar still fits.
  SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1000, 60));
  EXPECT_EQ(393, split.Position());
  SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(103, 60));
  SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(103, 60));
  EXPECT_EQ(100, split.Position());
  // After the release the mouse moves without the bar; a press beside the bar takes nothing.
  SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(300, 60));
  // The bar lies from 100 to 107 now, so a press at 300 starts no drag and the move that follows
  // with the button down changes nothing.
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 60));
  SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(320, 60));
  EXPECT_EQ(100, split.Position());
  EXPECT_EQ(100, RectInParent(split.Pane1().Handle()).right);
}

TEST_F(WindowedParts, TheSplittersHotSpotIsDrawnInTheMiddleOfItsBarWhenShown) {
  Splitter& split = Add<Splitter>(*form);
  split.SetBounds(0, 0, 400, 300);
  split.SetBarSize(7);
  split.SetPosition(235);
  ShowWindow(form->Handle(), SW_SHOWNOACTIVATE);
  struct Case {
    SplitterOrientation orientation;
    RECT spot;
    POINT tip;  // the arrow's point, towards the first pane
  };
  const Case cases[] = {
      {SplitterOrientation::Horizontal, {235, 120, 242, 180}, {237, 150}},
      {SplitterOrientation::Vertical, {170, 235, 230, 242}, {200, 237}},
  };
  for (const Case& c : cases) {
    split.SetOrientation(c.orientation);
    auto inkAtTip = [&] {
      RedrawWindow(split.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      return GetPixel(ClientDC(split.Handle()), c.tip.x, c.tip.y);
    };
    split.SetHotSpotVisible(false);
    const RECT hidden = split.HotSpotRect();
    EXPECT_TRUE(IsRectEmpty(&hidden));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), inkAtTip()) << "no hot spot, no arrow";
    split.SetHotSpotVisible(true);
    const RECT spot = split.HotSpotRect();
    EXPECT_TRUE(EqualRect(&c.spot, &spot)) << spot.left << "," << spot.top << "," << spot.right << "," << spot.bottom;
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), inkAtTip());
  }
  // A press on the hot spot drags the bar like any other point of it.
  SendMessageA(split.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 237));
  SendMessageA(split.Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 187));
  SendMessageA(split.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(200, 187));
  EXPECT_EQ(185, split.Position());
}

// ----------------------------------------------------------------------------- dialogs ---

TEST(FileDialogs, TheSettingsReachTheSystemAndTheAnswerComesBack) {
  OpenDialog open;
  open.SetDefaultExt("ZRL");
  open.SetFilter("VURiro Zentrel (*.ZRL)|*.ZRL");
  open.SetTitle("Open VURiro Zentrel");
  open.SetInitialDir("C:\\runs");
  {
    DialogAnswer answer(std::string("C:\\runs\\night.ZRL"));
    EXPECT_TRUE(open.Execute());
    EXPECT_EQ("C:\\runs\\night.ZRL", open.FileName());
    ASSERT_EQ(1u, answer.requests.size());
    const DialogRequest& r = answer.requests[0];
    EXPECT_FALSE(r.save);
    EXPECT_EQ("ZRL", r.defaultExt);
    // The filter arrives as it was set, with bars between names and patterns, not in the
    // null-separated form the system wants.
    EXPECT_EQ("VURiro Zentrel (*.ZRL)|*.ZRL", r.filter);
    EXPECT_EQ("Open VURiro Zentrel", r.title);
    EXPECT_EQ("C:\\runs", r.initialDir);
    EXPECT_EQ("", r.fileName);
    EXPECT_TRUE(r.flags & OFN_HIDEREADONLY);
  }
  {
    // Cancel leaves the name; the dialog opens with the last name chosen.
    DialogAnswer answer(std::nullopt);
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ("C:\\runs\\night.ZRL", open.FileName());
    EXPECT_EQ("C:\\runs\\night.ZRL", answer.requests[0].fileName);
  }
  {
    // A name longer than the system's buffer is no choice.
    DialogAnswer answer(std::string(5000, 'x'));
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ("C:\\runs\\night.ZRL", open.FileName());
  }
  SaveDialog save;
  save.SetFilter("A (*.a)|*.a|B (*.b)|*.b");
  DialogAnswer answer(std::string("out.b"));
  EXPECT_TRUE(save.Execute());
  EXPECT_TRUE(answer.requests[0].save);
  EXPECT_EQ("A (*.a)|*.a|B (*.b)|*.b", answer.requests[0].filter);
  EXPECT_EQ("out.b", save.FileName());
}

// ------------------------------------------------------------------ queue, string list ---

TEST(ObjectQueue, FirstInFirstOut) {
  int a = 1, b = 2, c = 3;
  ObjectQueue<int> q;
  EXPECT_EQ(nullptr, q.Pop());
  EXPECT_EQ(nullptr, q.Peek());
  q.Push(&a);
  q.Push(&b);
  // The same address may stand in the queue twice. From a, b, a, c the Pop takes the first a and
  // Remove the other, which leaves b and c in order; a second Remove finds nothing and answers
  // false.
  q.Push(&a);
  q.Push(&c);
  EXPECT_EQ(4, q.Count());
  EXPECT_EQ(&a, q.Peek());
  EXPECT_EQ(&a, q.Pop());
  EXPECT_TRUE(q.Remove(&a));  // every entry of it
  EXPECT_FALSE(q.Remove(&a));
  EXPECT_EQ(2, q.Count());
  EXPECT_EQ(&b, q.Pop());
  EXPECT_EQ(&c, q.Pop());
  EXPECT_EQ(nullptr, q.Pop());
  EXPECT_EQ(0, q.Count());
}

TEST(StringList, LinesSplitAtEveryKindOfLineEnd) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // A carriage return with its line feed is one line end. A line end closes a line rather than
  // opening a new one, so a final one adds nothing, yet a lone line feed gives one empty line.
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\rthree", {"one", "two", "three"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\n", {""}},
  };
  for (const Case& c : cases) {
    StringList list;
    list.SetText(c.text);
    EXPECT_EQ(c.lines, std::vector<std::string>(list.begin(), list.end())) << c.text;
  }
  StringList list;
  list.Add("Login");
  list.Add("Logout");
  list.Insert(0, "Setup");
  // Text ends each line with a carriage return and line feed, the last one too.
  EXPECT_EQ("Setup\r\nLogin\r\nLogout\r\n", list.Text());
  EXPECT_EQ(2, list.IndexOf("LOGOUT"));
  // The search ignores case but compares whole lines, so the start of Login is no match.
  EXPECT_EQ(-1, list.IndexOf("Log"));
  list.Delete(1);
  EXPECT_EQ(1, list.IndexOf("logout"));
  EXPECT_THROW(list.Delete(5), std::out_of_range);
}

}  // namespace
