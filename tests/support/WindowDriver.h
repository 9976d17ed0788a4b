// Driving the run-list window's lists as a user's hand does: points of rows and cells, clicks,
// right clicks that open a popup menu whose entry is then chosen, drags between controls and
// keystrokes into the "Count" editor. Every action is real window messages; menus are answered
// through the popup menu's tracker (testsupport::MenuChoice) and their command comes through the
// message queue.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstring>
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
inline void SendMouse(Spot s, UINT msg, WPARAM keys) {
  const HWND target = GetCapture() ? GetCapture() : s.window;
  SendMessageA(target, msg, keys, At(Map(s.window, target, s.at)));
}

inline void Click(Spot s) {
  SendMouse(s, WM_LBUTTONDOWN, MK_LBUTTON);
  SendMouse(s, WM_LBUTTONUP, 0);
}

inline void RightClick(Spot s) {
  SendMouse(s, WM_RBUTTONDOWN, MK_RBUTTON);
  SendMouse(s, WM_RBUTTONUP, 0);
}

// Press, move past the drag distance, move over the target, release there.
inline void Drag(Spot from, Spot to) {
  SendMouse(from, WM_LBUTTONDOWN, MK_LBUTTON);
  SendMouse({from.window, {from.at.x + 12, from.at.y + 3}}, WM_MOUSEMOVE, MK_LBUTTON);
  const Spot there{from.window, Map(to.window, from.window, to.at)};
  SendMouse(there, WM_MOUSEMOVE, MK_LBUTTON);
  SendMouse(there, WM_LBUTTONUP, 0);
}

// The middle of a window's client area.
inline Spot Middle(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return {window, {r.right / 2, r.bottom / 2}};
}

// The tree view's item that shows a node: found by the node's path from the top.
inline HTREEITEM TreeItem(HWND view, const classlib::TreeListNode& node) {
  std::vector<int> path;
  for (const classlib::TreeListNode* n = &node; n; n = n->Parent()) path.insert(path.begin(), n->Index());
  HTREEITEM item = nullptr;
  for (size_t level = 0; level < path.size(); ++level) {
    item = reinterpret_cast<HTREEITEM>(SendMessageA(view, TVM_GETNEXTITEM, level == 0 ? TVGN_ROOT : TVGN_CHILD,
                                                    reinterpret_cast<LPARAM>(item)));
    for (int i = 0; item && i < path[level]; ++i)
      item = reinterpret_cast<HTREEITEM>(SendMessageA(view, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
  }
  if (!item) throw std::logic_error("the node has no item in the tree view");
  return item;
}

// Where a user points at a row: in a list, the middle of the row's cell of that column; in a
// tree, the middle of the item's text.
inline Spot RowSpot(classlib::TreeList& list, const classlib::TreeListNode& row, int column = 0) {
  const HWND view = list.ViewWindow();
  RECT r{};
  if (list.Presentation() == classlib::TreeListPresentation::Tree) {
    const HTREEITEM item = TreeItem(view, row);
    std::memcpy(&r, &item, sizeof item);  // TVM_GETITEMRECT takes the item in the rectangle
    SendMessageA(view, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    return {view, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}};
  }
  r.left = LVIR_BOUNDS;
  SendMessageA(view, LVM_GETITEMRECT, static_cast<WPARAM>(row.Index()), reinterpret_cast<LPARAM>(&r));
  int x = r.left;
  for (int c = 0; c < column; ++c) x += static_cast<int>(SendMessageA(view, LVM_GETCOLUMNWIDTH, c, 0));
  const int width = static_cast<int>(SendMessageA(view, LVM_GETCOLUMNWIDTH, column, 0));
  return {view, {x + width / 2, (r.top + r.bottom) / 2}};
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
