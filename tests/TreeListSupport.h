// What the tree-list tests share: one plain top-level window that holds the lists, the helpers
// that read a list view back, and the fixtures of a run list and of a unit tree. The tests send
// the mouse and key messages a user's hand would cause.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "classlib/Application.h"
#include "classlib/GdiScope.h"
#include "classlib/TreeList.h"
#include "tests/support/WindowDriver.h"

// A named namespace with inline functions: the shared window's static must be one per program,
// whichever of the test files makes it first.
namespace treelisttest {

using namespace classlib;
using namespace windriver;

// One top-level window for every test: under Wine without a window manager, destroying a
// shown top-level window waits two seconds for the X server.
class TestWindow {
 public:
  TestWindow() {
    static const HWND shared = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = DefWindowProcA;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
      wc.lpszClassName = "ZentrelTreeListTest";
      const ATOM atom = RegisterClassA(&wc);
      return CreateWindowExA(0, MAKEINTATOM(atom), "Tree list", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 820, 420,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }();
    handle = shared;
    SetForegroundWindow(handle);
  }
  HWND handle;
};

inline void Pump() { Application::ProcessMessages(); }

inline std::string ListText(HWND view, int row, int column) {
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
inline int Ink(HWND window, RECT r) {
  UpdateWindow(window);
  const ClientDC dc(window);
  const COLORREF background = GetSysColor(COLOR_WINDOW);
  int ink = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (GetPixel(dc, x, y) != background) ++ink;
  return ink;
}

inline RECT ListRow(HWND view, int row) {
  RECT r{};
  r.left = LVIR_LABEL;
  SendMessageA(view, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  return r;
}

class TreeListTest : public testing::Test {
 protected:
  TestWindow window;
  std::vector<std::string> escaped;
  Owned<TreeList> list = MakeOwned<TreeList>();
  Owned<TreeListColumn> procedure = MakeOwned<TreeListColumn>();
  Owned<TreeListSpinColumn> count = MakeOwned<TreeListSpinColumn>();

  void SetUp() override {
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
    list->AddColumn(*procedure);
    list->AddColumn(*count);
    list->SetOptions({TreeListOption::ColumnSizing, TreeListOption::Editing, TreeListOption::TabThrough,
                      TreeListOption::ImmediateEditor, TreeListOption::AutoWidth});
    list->Handle();
  }
  void TearDown() override {
    list->OnDeletion = nullptr;
    count->OnChange = nullptr;
    Application::SetExceptionCatcher(nullptr);
    EXPECT_TRUE(escaped.empty()) << escaped.front();
  }

  HWND View() { return list->ViewWindow(); }
  TreeListNode& AddRow(const std::string& name, int value = 1) {
    TreeListNode& row = list->Add();
    row.SetText(0, name);
    row.SetValue(1, value);
    row.SetImageIndex(0);
    row.SetSelectedIndex(0);
    return row;
  }
  std::string Order() {
    std::string out;
    for (int i = 0; i < list->Count(); ++i) out += list->Items(i)->Text(0);
    return out;
  }
};

// A unit tree: units with their routines under them, as the window shows them.
class UnitTreeTest : public testing::Test {
 protected:
  TestWindow window;
  Owned<TreeList> tree = MakeOwned<TreeList>();
  Owned<TreeListColumn> column = MakeOwned<TreeListColumn>();

  void SetUp() override {
    tree->SetParentWindow(window.handle);
    tree->SetBounds(400, 10, 200, 300);
    tree->SetPresentation(TreeListPresentation::Tree);
    tree->SetShowHeader(false);
    tree->SetShowLines(true);
    tree->SetOptions({TreeListOption::RowSelect});
    column->SetReadOnly(true);
    tree->AddColumn(*column);
    tree->Handle();
  }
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
  HTREEITEM Item(HTREEITEM from, UINT how) {
    return reinterpret_cast<HTREEITEM>(
        SendMessageA(tree->ViewWindow(), TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
  }
  std::string Text(HTREEITEM item) { return TreeItemText(tree->ViewWindow(), item); }
  POINT ItemPoint(HTREEITEM item) { return TreeItemPoint(tree->ViewWindow(), item); }
  // What the view shows: per unit "Name+(routine,...)", + when it is expanded, - when not.
  std::vector<std::string> Shown() {
    std::vector<std::string> shown;
    for (HTREEITEM unit = Item(nullptr, TVGN_ROOT); unit; unit = Item(unit, TVGN_NEXT)) {
      std::string line =
          Text(unit) +
          (SendMessageA(tree->ViewWindow(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(unit), TVIS_EXPANDED) &
                   TVIS_EXPANDED
               ? "+"
               : "-") +
          "(";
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
      std::string line = unit.Text(0) + (unit.Expanded() && unit.HasChildren() ? "+" : "-") + "(";
      for (int j = 0; j < unit.Count(); ++j) line += unit.Items(j)->Text(0) + ",";
      lines.push_back(line + ")");
    }
    return lines;
  }
};

}  // namespace treelisttest
