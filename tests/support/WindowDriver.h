// Driving the run-list window's lists as a user's hand does: points of rows and cells, clicks,
// right clicks that open a popup menu whose entry is then chosen, drags between controls and
// keystrokes into the "Count" editor. Every action is real window messages; menus are answered
// through the popup menu's tracker (testsupport::MenuChoice) and their command comes through the
// message queue.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "classlib/Application.h"
#include "classlib/TreeList.h"
#include "tests/support/ClasslibSupport.h"
#include "tests/support/OwnDesktop.h"

namespace windriver {

// A point in the client coordinates of a window.
struct Spot {
  HWND window;
  POINT at;
};

inline LPARAM At(POINT p) { return MAKELPARAM(static_cast<short>(p.x), static_cast<short>(p.y)); }

inline POINT Map(HWND from, HWND to, POINT p) {
  MapWindowPoints(from, to, &p, 1);
  return p;
}

// The mouse goes to the window that captured it, else to the one under it.
inline void SendMouse(HWND window, UINT msg, POINT p, WPARAM keys) {
  const HWND target = GetCapture() ? GetCapture() : window;
  SendMessageA(target, msg, keys, At(Map(window, target, p)));
}
inline void SendMouse(Spot s, UINT msg, WPARAM keys) { SendMouse(s.window, msg, s.at, keys); }

inline void Click(HWND window, POINT p) {
  SendMouse(window, WM_LBUTTONDOWN, p, MK_LBUTTON);
  SendMouse(window, WM_LBUTTONUP, p, 0);
}
inline void Click(Spot s) { Click(s.window, s.at); }

inline void RightClick(HWND window, POINT p) {
  SendMouse(window, WM_RBUTTONDOWN, p, MK_RBUTTON);
  SendMouse(window, WM_RBUTTONUP, p, 0);
}
inline void RightClick(Spot s) { RightClick(s.window, s.at); }

inline void DoubleClick(HWND window, POINT p) {
  Click(window, p);
  SendMouse(window, WM_LBUTTONDBLCLK, p, MK_LBUTTON);
  SendMouse(window, WM_LBUTTONUP, p, 0);
}

// Press at `from`, move past the drag distance, move to `to` in another window, release there.
inline void Drag(HWND fromWindow, POINT from, HWND toWindow, POINT to) {
  SendMouse(fromWindow, WM_LBUTTONDOWN, from, MK_LBUTTON);
  SendMouse(fromWindow, WM_MOUSEMOVE, POINT{from.x + 12, from.y + 3}, MK_LBUTTON);
  const POINT there = Map(toWindow, fromWindow, to);
  SendMouse(fromWindow, WM_MOUSEMOVE, there, MK_LBUTTON);
  SendMouse(fromWindow, WM_LBUTTONUP, there, 0);
}
inline void Drag(Spot from, Spot to) { Drag(from.window, from.at, to.window, to.at); }

inline POINT Middle(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

inline POINT ClientMiddle(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return Middle(r);
}

// The middle of a window's client area.
inline Spot Middle(HWND window) { return {window, ClientMiddle(window)}; }

// The middle of a cell of a list view, in its client coordinates.
inline POINT CellPoint(HWND view, int row, int column) {
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageA(view, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  int x = r.left;
  for (int c = 0; c < column; ++c) x += static_cast<int>(SendMessageA(view, LVM_GETCOLUMNWIDTH, c, 0));
  return {x + static_cast<int>(SendMessageA(view, LVM_GETCOLUMNWIDTH, column, 0)) / 2, (r.top + r.bottom) / 2};
}

// A point of a list view below its last row (the list must have room for it).
inline POINT BelowLastRow(HWND view) {
  const int count = static_cast<int>(SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageA(view, LVM_GETITEMRECT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(&r));
  return {20, r.bottom + (r.bottom - r.top) * 2};
}

// The middle of a tree view item's text.
inline POINT TreeItemPoint(HWND view, HTREEITEM item) {
  RECT r{};
  std::memcpy(&r, &item, sizeof item);  // TVM_GETITEMRECT takes the item in the rectangle
  SendMessageA(view, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  return Middle(r);
}

inline std::string TreeItemText(HWND view, HTREEITEM item) {
  char buffer[256] = {};
  TVITEMA it{};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = buffer;
  it.cchTextMax = sizeof buffer;
  SendMessageA(view, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  return buffer;
}

// The tree view item reached by following the texts from the top level down; none when absent.
inline HTREEITEM FindTreeItem(HWND view, std::initializer_list<const char*> path) {
  HTREEITEM item = nullptr;
  UINT first = TVGN_ROOT;
  for (const char* text : path) {
    HTREEITEM candidate =
        reinterpret_cast<HTREEITEM>(SendMessageA(view, TVM_GETNEXTITEM, first, reinterpret_cast<LPARAM>(item)));
    for (; candidate; candidate = reinterpret_cast<HTREEITEM>(
                          SendMessageA(view, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(candidate)))) {
      if (TreeItemText(view, candidate) == text) break;
    }
    if (!candidate) return nullptr;
    item = candidate;
    first = TVGN_CHILD;
  }
  return item;
}

// The tree view's item that shows a node: found by the node's path from the top.
inline HTREEITEM TreeItem(HWND view, const classlib::TreeListNode& node) {
  std::vector<int> path;
  for (const classlib::TreeListNode* n = &node; n; n = n->Parent()) path.insert(path.begin(), n->Index());
  HTREEITEM item = nullptr;
  for (size_t level = 0; level < path.size(); ++level) {
    item = reinterpret_cast<HTREEITEM>(
        SendMessageA(view, TVM_GETNEXTITEM, level == 0 ? TVGN_ROOT : TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
    for (int i = 0; item && i < path[level]; ++i)
      item =
          reinterpret_cast<HTREEITEM>(SendMessageA(view, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
  }
  if (!item) throw std::logic_error("the node has no item in the tree view");
  return item;
}

// Where a user points at a row: in a list, the middle of the row's cell of that column; in a
// tree, the middle of the item's text.
inline Spot RowSpot(classlib::TreeList& list, const classlib::TreeListNode& row, int column = 0) {
  const HWND view = list.ViewWindow();
  if (list.Presentation() == classlib::TreeListPresentation::Tree)
    return {view, TreeItemPoint(view, TreeItem(view, row))};
  return {view, CellPoint(view, row.Index(), column)};
}

// A point of the list's view below its last row (the view must be tall enough).
inline Spot BelowRows(classlib::TreeList& list) {
  const HWND view = list.ViewWindow();
  RECT client{};
  GetClientRect(view, &client);
  return {view, {20, client.bottom - 4}};
}

// Right-clicks at the spot and chooses the popup menu's entry of that caption, as a user does;
// answers what the menu showed (empty when no menu opened). A grayed entry chooses nothing.
inline std::vector<testsupport::MenuEntry> UseMenu(Spot s, const std::string& caption) {
  testsupport::MenuChoice choice(caption);
  RightClick(s);
  classlib::Application::ProcessMessages();
  return choice.shown.empty() ? std::vector<testsupport::MenuEntry>{} : choice.shown.back();
}

// Keystrokes into a window, one WM_CHAR each.
inline void Type(HWND window, const std::string& keys) {
  for (char c : keys) SendMessageA(window, WM_CHAR, static_cast<unsigned char>(c), 1);
}

inline void Key(HWND window, WORD key) {
  SendMessageA(window, WM_KEYDOWN, key, 1);
  if (IsWindow(window)) SendMessageA(window, WM_KEYUP, key, 0xC0000001);
}

}  // namespace windriver
