// The panel as its form lays it out: the lists' columns sharing the width through resizes and
// splitter drags, the font its windows draw with, the splitters' hot spots and the Run glyph.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "classlib/GdiScope.h"
#include "classlib/Panels.h"
#include "classlib/StdControls.h"
#include "tests/support/WindowFixture.h"

using classlib::Splitter;
using classlib::TreeList;

namespace {

std::vector<int> ColumnWidths(TreeList& list) {
  std::vector<int> widths;
  for (int i = 0; i < list.ColumnCount(); ++i)
    widths.push_back(static_cast<int>(SendMessageA(list.ViewWindow(), LVM_GETCOLUMNWIDTH, i, 0)));
  return widths;
}

int ClientWidth(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r.right;
}

std::string Text(const std::vector<int>& widths) {
  std::string text;
  for (int w : widths) text += (text.empty() ? "" : ":") + std::to_string(w);
  return text;
}

class PanelLayoutTest : public WindowTest {
 protected:
  Splitter& Bar(const char* name) { return form->Find<Splitter>(name); }

  // Drags a splitter's bar by its middle until its left (or top) edge is at `position`.
  void DragBar(Splitter& splitter, int position) {
    const RECT bar = splitter.BarRect();
    const POINT grip{(bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2};
    POINT to = grip;
    if (splitter.Orientation() == classlib::SplitterOrientation::Horizontal) to.x += position - bar.left;
    else to.y += position - bar.top;
    windriver::Drag({splitter.Handle(), grip}, {splitter.Handle(), to});
    Pump();
    ASSERT_EQ(position, splitter.Position());
  }

  // Drags the splitter between the unit tree and the two lists nearly shut, leaving the lists a
  // few dozen pixels, and back to where it was.
  void SqueezeAndRestoreLists() {
    Splitter& splitter = Bar("RzSplitter1");
    const int position = splitter.Position();
    DragBar(splitter, ClientWidth(splitter.Handle()) - splitter.BarSize() - 30);
    ASSERT_LT(ClientWidth(form->dxTreeList1->ViewWindow()), 50);
    DragBar(splitter, position);
  }

  // The columns fill the list's width, each with its share of it to within a pixel.
  static void ExpectShares(TreeList& list, const std::vector<int>& shares, const std::string& when) {
    const std::vector<int> widths = ColumnWidths(list);
    const int room = ClientWidth(list.ViewWindow());
    ASSERT_EQ(shares.size(), widths.size());
    long long total = 0, sum = 0;
    for (size_t i = 0; i < shares.size(); ++i) {
      total += shares[i];
      sum += widths[i];
    }
    EXPECT_EQ(room, sum) << list.Name() << " " << when << ": " << Text(widths);
    for (size_t i = 0; i < shares.size(); ++i)
      EXPECT_LE(std::llabs(widths[i] * total - shares[i] * static_cast<long long>(room)), total)
          << list.Name() << " " << when << ": " << Text(widths) << " in " << room << ", shares " << Text(shares);
  }
};

TEST_F(PanelLayoutTest, ColumnsKeepTheDesignProportionsAndTheUsersWidthThroughEveryResize) {
  TreeList& runList = *form->dxTreeList1;
  TreeList& results = *form->dxTreeList2;
  // "Count" has the default width.
  const std::vector<int> runListDesign{200, 100};
  const std::vector<int> resultsDesign{171, 215};

  SizePanel(640, 454);
  ExpectShares(runList, runListDesign, "at 640 x 454");
  ExpectShares(results, resultsDesign, "at 640 x 454");
  SqueezeAndRestoreLists();
  ExpectShares(runList, runListDesign, "after a squeeze");
  ExpectShares(results, resultsDesign, "after a squeeze");
  SizePanel(1000, 600);
  ExpectShares(runList, runListDesign, "at 1000 x 600");
  ExpectShares(results, resultsDesign, "at 1000 x 600");

  // The user drags the divider after "Procedure" of the results list to 120 pixels.
  const HWND header = reinterpret_cast<HWND>(SendMessageA(results.ViewWindow(), LVM_GETHEADER, 0, 0));
  RECT item{};
  SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  windriver::Drag({header, {item.right, item.bottom / 2}}, {header, {120, item.bottom / 2}});
  Pump();
  const int room = ClientWidth(results.ViewWindow());
  EXPECT_EQ((std::vector<int>{120, room - 120}), ColumnWidths(results));
  SqueezeAndRestoreLists();
  EXPECT_EQ((std::vector<int>{120, room - 120}), ColumnWidths(results)) << "after a squeeze";
  ExpectShares(runList, runListDesign, "after a squeeze at 1000 x 600");
  SizePanel(640, 454);
  ExpectShares(results, {120, room - 120}, "at 640 x 454 after the user's drag");
  ExpectShares(runList, runListDesign, "at 640 x 454 again");
}

TEST_F(PanelLayoutTest, TheWindowsDrawInMsSansSerifOf8PointsInTheDefaultCharacterSet) {
  const std::vector<std::pair<const char*, HWND>> windows{{"BitBtn1", form->BitBtn1->Handle()},
                                                          {"StaticText1", form->StaticText1->Handle()},
                                                          {"UnitTree", form->UnitTree->ViewWindow()},
                                                          {"dxTreeList1", form->dxTreeList1->ViewWindow()},
                                                          {"dxTreeList2", form->dxTreeList2->ViewWindow()}};
  for (const auto& [name, window] : windows) {
    const auto font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
    ASSERT_NE(nullptr, font) << name;
    LOGFONTA face{};
    ASSERT_EQ(static_cast<int>(sizeof face), GetObjectA(font, sizeof face, &face)) << name;
    EXPECT_STREQ("MS Sans Serif", face.lfFaceName) << name;
    EXPECT_EQ(-11, face.lfHeight) << name;
    EXPECT_EQ(DEFAULT_CHARSET, face.lfCharSet) << name;
  }
}

TEST_F(PanelLayoutTest, BothSplittersShowTheirHotSpot) {
  for (const char* name : {"RzSplitter1", "RzSplitter2"}) {
    const RECT spot = Bar(name).HotSpotRect();
    EXPECT_FALSE(IsRectEmpty(&spot)) << name;
  }
}

// Colours of the Run button's face inside its frame and focus rectangle, as drawn now, by rows.
std::vector<std::vector<COLORREF>> ButtonFace(HWND button) {
  RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  RECT r{};
  GetClientRect(button, &r);
  std::vector<std::vector<COLORREF>> rows;
  const classlib::ClientDC dc(button);
  for (int y = r.top + 5; y < r.bottom - 5; ++y) {
    rows.emplace_back();
    for (int x = r.left + 5; x < r.right - 5; ++x) rows.back().push_back(GetPixel(dc, x, y));
  }
  return rows;
}

TEST_F(PanelLayoutTest, TheRunGlyphIsTheSystemsGreyedPictureWhileRunIsDisabled) {
  const HWND button = form->BitBtn1->Handle();
  ASSERT_FALSE(form->ActRun->Enabled());
  // The system's embossing draws in greys only; a blended picture keeps some of its colour.
  // The glyph stands left of the caption, in the face's left half.
  int embossed = 0;
  for (const std::vector<COLORREF>& row : ButtonFace(button))
    for (size_t x = 0; x < row.size(); ++x) {
      const COLORREF c = row[x];
      ASSERT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c))
          << "colour " << std::hex << c << " on the disabled button";
      if (x < row.size() / 2 && c == GetSysColor(COLOR_BTNSHADOW)) ++embossed;
    }
  EXPECT_GT(embossed, 10) << "the greyed glyph is drawn";

  LoadThroughMenu({.items = {{"Orders", "Login"}}});
  ASSERT_TRUE(form->ActRun->Enabled());
  bool green = false;
  for (const std::vector<COLORREF>& row : ButtonFace(button))
    green = green || std::find(row.begin(), row.end(), RGB(0x20, 0xc0, 0x20)) != row.end();
  EXPECT_TRUE(green) << "the glyph in its colours while Run is enabled";
}

}  // namespace
