// The mouse messages a user's hand causes, sent to real windows, and where to aim them in the
// system's list views and tree views.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <initializer_list>
#include <string>

namespace mouseinput {

inline LPARAM At(POINT p) { return MAKELPARAM(static_cast<short>(p.x), static_cast<short>(p.y)); }

inline POINT Map(HWND from, HWND to, POINT p) {
  MapWindowPoints(from, to, &p, 1);
  return p;
}

// The window that gets the mouse now: the one that captured it, else the one under it.
inline void SendMouse(HWND window, UINT msg, POINT p, WPARAM keys) {
  HWND target = GetCapture() ? GetCapture() : window;
  SendMessageA(target, msg, keys, At(Map(window, target, p)));
}

inline void Click(HWND window, POINT p) {
  SendMouse(window, WM_LBUTTONDOWN, p, MK_LBUTTON);
  SendMouse(window, WM_LBUTTONUP, p, 0);
}

inline void RightClick(HWND window, POINT p) {
  SendMouse(window, WM_RBUTTONDOWN, p, MK_RBUTTON);
  SendMouse(window, WM_RBUTTONUP, p, 0);
}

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
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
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
    HTREEITEM candidate = reinterpret_cast<HTREEITEM>(
        SendMessageA(view, TVM_GETNEXTITEM, first, reinterpret_cast<LPARAM>(item)));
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

inline POINT ClientMiddle(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace mouseinput
