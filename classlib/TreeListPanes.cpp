// The system list view and tree view that show a tree list's rows.
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "classlib/Application.h"
#include "classlib/Com.h"
#include "classlib/Drag.h"
#include "classlib/ImageList.h"
#include "classlib/Scope.h"
#include "classlib/TreeListParts.h"

namespace classlib {

namespace {

// Posted to a list pane: bring the system's focus and selection back in step with the model
// once the list view has finished its own keyboard handling.
constexpr UINT kResyncFocus = WM_APP + 0x51;
// Posted to a list pane after the user resized column wParam.
constexpr UINT kColumnResized = WM_APP + 0x52;

// lstrcpynA copies at most size - 1 characters and ends the text with a null, so long cells are
// cut to the buffer.
void CopyText(const std::string& text, char* buffer, int size) {
  if (buffer && size > 0) lstrcpynA(buffer, text.c_str(), size);
}

// Keeps the same rule for wide text: with a size of 4, "Hello" becomes "Hel" and the null. A size
// of zero must return early, as there is no room even for the null.
void CopyText(const std::string& text, wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return;
  const std::wstring wide = ToWide(text);
  const size_t n = std::min(wide.size(), static_cast<size_t>(size - 1));
  std::copy_n(wide.begin(), n, buffer);
  buffer[n] = L'\0';
}

// Splits `room` among columns in proportion to their shares; a column whose part would fall
// below its minimum gets the minimum and the others share what is left. Parts are rounded so
// that they add up to the room exactly, and shares that add up to the room come back unchanged.
void ShareOut(const std::vector<int>& shares, const std::vector<int>& minimums, std::int64_t room,
              std::vector<int>& widths) {
  const size_t n = shares.size();
  // Bounded so that the products below stay inside 64 bits for any width a form may give.
  auto share = [&](size_t i) { return std::clamp<std::int64_t>(shares[i], 0, 1 << 24); };
  std::vector<bool> pinned(n, false);
  for (bool again = true; again;) {
    again = false;
    std::int64_t total = 0;
    std::int64_t left = room;
    for (size_t i = 0; i < n; ++i) {
      if (pinned[i]) left -= minimums[i];
      else total += share(i);
    }
    std::int64_t before = 0;
    for (size_t i = 0; i < n; ++i) {
      if (pinned[i]) {
        widths[i] = minimums[i];
        continue;
      }
      // share * left / total < minimum, without dividing.
      if (total == 0 || left <= 0 || share(i) * left < static_cast<std::int64_t>(minimums[i]) * total) {
        pinned[i] = true;
        again = true;
        break;
      }
      widths[i] = static_cast<int>((before + share(i)) * left / total - before * left / total);
      before += share(i);
    }
  }
}

// The image a row shows: its selected image while it is the focused row.
int ImageOf(const TreeListNode& node) { return node.Focused() ? node.SelectedIndex() : node.ImageIndex(); }

}  // namespace

// ---- TreeListPane ------------------------------------------------------------------------------

TreeListPane::TreeListPane(TreeList& list) : TreeListPart(list) { SetAlign(Align::Client); }

TreeListPane::~TreeListPane() = default;

void TreeListPane::CreateParams(classlib::CreateParams& params) {
  WinControl::CreateParams(params);
  params.style |= WS_TABSTOP;
  params.exStyle |= WS_EX_CLIENTEDGE;
}

// The lock may have been taken before the window existed, when UpdateLockChanged() had nothing to
// act on, so a new window takes over the locked state here.
void TreeListPane::HandleCreated() {
  AddHint();
  if (list_.Model().UpdateLockCount() > 0) SetDrawing(false);
}

// Only the drawing stops: the views' own WM_SETREDRAW lays out all their rows again when it
// resumes, which the list view does anyway when its count is set at the unlock, and which costs the
// tree view a measuring of every shown item.
void TreeListPane::SetDrawing(bool on) { DefWindowProcA(Handle(), WM_SETREDRAW, on ? TRUE : FALSE, 0); }

// None when the list has no images; the panes pass that on to the control, which then shows none.
HIMAGELIST TreeListPane::ImageHandle() const {
  ImageList* images = list_.Images();
  return images ? images->Handle() : nullptr;
}

void TreeListPane::AddHint() {
  if (!list_.ShowHint() || list_.Hint().empty()) return;
  HWND tip =
      CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr, Application::Module(), nullptr);
  if (!tip) return;  // a list without its hint still works
  TTTOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V1_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = Handle();
  tool.uId = reinterpret_cast<UINT_PTR>(Handle());
  tool.lpszText = const_cast<char*>(list_.Hint().c_str());
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

// Passed on while the row is still alive and still has its children.
void TreeListPane::NodeRemoving(TreeListNode& node, TreeListNode*, int) { list_.Forget(node); }

void TreeListPane::Clearing() { list_.ForgetAll(); }

// Drawing has to be on again before the repaint is requested. Changes made under the lock were not
// drawn, so the whole window, its frame and its children are repainted.
void TreeListPane::UpdateLockChanged(bool locked) {
  if (!HandleAllocated()) return;
  SetDrawing(!locked);
  if (!locked) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// Mouse presses are offered to the drag manager, then either to the system control or to the list.
// Notifications go to Notify(), and what is left goes to the base class.
void TreeListPane::WndProc(Message& m) {
  switch (m.msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
      if (DragManager::HandleMessage(*this, m)) return;
      // These macros keep the sign; plain low and high words would turn a small negative
      // coordinate into a large positive one.
      const POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      // A press the system control must handle itself skips the list's mouse handling, so the open
      // editor and the keyboard focus are dealt with here first.
      if (SystemPress(m.msg, p)) {
        if (list_.Editing()) list_.PostEditor();
        ::SetFocus(Handle());
        DefaultHandler(m);
        return;
      }
      list_.PaneMouse(m.msg, p);
      return;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL:
      // The cell under an open editor is about to move, so the edit is finished before the
      // scrolling goes on.
      if (list_.Editing()) list_.PostEditor();
      break;
    case CN_NOTIFY: {
      LRESULT result = 0;
      // Handled or not, the notification ends here; an unhandled one answers 0, which leaves the
      // control to its default behaviour.
      if (Notify(*reinterpret_cast<NMHDR*>(m.lParam), result)) {
        m.result = result;
        return;
      }
      m.result = 0;
      return;
    }
    case kResyncFocus:
      // Reads the model when the message arrives, not when it was posted, so several pending
      // messages all lead to the latest state.
      FocusChanged(list_.FocusedNode(), list_.SelectedNode());
      return;
    case CN_KEYDOWN:
      // Tab order is the list's: the pane is only its inside.
      m.result = list_.Perform(CN_KEYDOWN, m.wParam, m.lParam);
      return;
    case WM_KEYDOWN:
      // F2 opens the first column that can be edited and whose editor does open. When there is
      // none, or no focused row, the key goes on to the base class.
      if (m.wParam == VK_F2 && list_.HasOption(TreeListOption::Editing)) {
        TreeListNode* node = list_.FocusedNode();
        for (int i = 0; node && i < list_.ColumnCount(); ++i)
          if (list_.Columns(i)->CanEdit() && list_.ShowEditor(*node, *list_.Columns(i))) return;
      }
      break;
    default:
      break;
  }
  WinControl::WndProc(m);
}

// ---- TreeListListPane --------------------------------------------------------------------------

void TreeListListPane::CreateParams(classlib::CreateParams& params) {
  TreeListPane::CreateParams(params);
  params.systemClass = WC_LISTVIEWA;
  // With LVS_OWNERDATA the view stores no rows: it knows a count and asks for text and images
  // through Notify(). That is why row changes below come down to a new count or a redraw.
  params.style |= LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  if (!list_.ShowHeader()) params.style |= LVS_NOCOLUMNHEADER;
}

// The count comes last because CountChanged() also restores focus and selection, which need rows
// to exist in the view. Under a lock it does nothing and the unlock catches up.
void TreeListListPane::HandleCreated() {
  TreeListPane::HandleCreated();
  DWORD ex = LVS_EX_LABELTIP;
  if (list_.HasOption(TreeListOption::RowSelect)) ex |= LVS_EX_FULLROWSELECT;
  if (list_.HasOption(TreeListOption::ColumnMoving)) ex |= LVS_EX_HEADERDRAGDROP;
  // The first value is a mask: only the styles named here are touched, and others keep their
  // setting.
  SendMessageA(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, ex, ex);
  ImagesChanged();
  ColumnsChanged();
  CountChanged();
}

HWND TreeListListPane::Header() const {
  return HandleAllocated()
             ? reinterpret_cast<HWND>(SendMessageA(const_cast<TreeListListPane*>(this)->Handle(), LVM_GETHEADER, 0, 0))
             : nullptr;
}

void TreeListListPane::ImagesChanged() {
  if (HandleAllocated()) SendMessageA(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(ImageHandle()));
}

void TreeListListPane::ColumnsChanged() {
  if (!HandleAllocated()) return;
  const HWND view = Handle();
  while (SendMessageA(view, LVM_DELETECOLUMN, 0, 0)) {
  }
  for (int i = 0; i < list_.ColumnCount(); ++i) {
    TreeListColumn& column = *list_.Columns(i);
    LVCOLUMNA c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    c.fmt = LVCFMT_LEFT;
    c.cx = std::max(column.Width(), column.MinWidth());
    c.pszText = const_cast<char*>(column.Caption().c_str());
    SendMessageA(view, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c));
    // The alignment is the header's alone: the cells stay left-aligned.
    if (HWND header = Header()) {
      HDITEMA item{};
      item.mask = HDI_FORMAT;
      SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      item.fmt &= ~HDF_JUSTIFYMASK;
      switch (column.GetHeaderAlignment()) {
        case HeaderAlignment::Left:
          item.fmt |= HDF_LEFT;
          break;
        case HeaderAlignment::Center:
          item.fmt |= HDF_CENTER;
          break;
        case HeaderAlignment::Right:
          item.fmt |= HDF_RIGHT;
          break;
      }
      SendMessageA(header, HDM_SETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
  }
  FitColumns();
}

void TreeListListPane::FitColumns(int fixed) {
  if (!list_.HasOption(TreeListOption::AutoWidth) || fitting_ || !HandleAllocated()) return;
  const int n = list_.ColumnCount();
  if (n == 0) return;
  const ScopedFlag fitting(fitting_);
  const HWND view = Handle();
  RECT client{};
  GetClientRect(view, &client);
  // The widths come from the columns' shares alone, never from the widths shown: a fit in a
  // list squeezed to its minimums must not take the design's proportions with it.
  std::vector<int> widths(static_cast<size_t>(n));
  std::vector<int> shares(static_cast<size_t>(n));
  std::vector<int> minimums(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    shares[static_cast<size_t>(i)] = list_.Columns(i)->share_;
    minimums[static_cast<size_t>(i)] = list_.Columns(i)->MinWidth();
  }
  std::int64_t room = client.right - client.left;
  if (fixed >= 0 && fixed < n) {
    const int w = std::max(static_cast<int>(SendMessageA(view, LVM_GETCOLUMNWIDTH, fixed, 0)),
                           minimums[static_cast<size_t>(fixed)]);
    shares[static_cast<size_t>(fixed)] = 0;
    minimums[static_cast<size_t>(fixed)] = 0;
    room -= w;
    ShareOut(shares, minimums, room, widths);
    widths[static_cast<size_t>(fixed)] = w;
    // The user's width joins the proportions that every later fit keeps.
    for (int i = 0; i < n; ++i) list_.Columns(i)->share_ = widths[static_cast<size_t>(i)];
  } else {
    ShareOut(shares, minimums, room, widths);
  }
  // Each new width would scroll the rows and the header on its own, under Wine a round trip to
  // the display apiece: the view takes them all undrawn and repaints once. A view that draws
  // nothing now (locked or hidden) is left so.
  const bool shown = GetWindowLongA(view, GWL_STYLE) & WS_VISIBLE;
  const bool drawing = shown && list_.Model().UpdateLockCount() == 0;
  if (drawing) DefWindowProcA(view, WM_SETREDRAW, FALSE, 0);
  // The view's own redraw flag goes off too: each width would lay out its scroll bars on its own,
  // and a first column made narrower brings a horizontal bar that the next one takes away again,
  // each a resize of the view. Back on, the view lays its scroll bars out once for all the widths.
  SendMessageA(view, WM_SETREDRAW, FALSE, 0);
  for (int i = 0; i < n; ++i) {
    SendMessageA(view, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), MAKELPARAM(widths[static_cast<size_t>(i)], 0));
    list_.Columns(i)->width_ = widths[static_cast<size_t>(i)];
  }
  SendMessageA(view, WM_SETREDRAW, TRUE, 0);
  // A view that passes its redraw flag on to the window's own leaves a locked or hidden view
  // undrawn still.
  if (!shown && (GetWindowLongA(view, GWL_STYLE) & WS_VISIBLE)) DefWindowProcA(view, WM_SETREDRAW, FALSE, 0);
  if (drawing) {
    DefWindowProcA(view, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
}

// Adds up widths in display order, which differs from the index order once the user has dragged a
// column. With order 2, 0, 1 and widths 50, 60, 70 for columns 0, 1, 2, column 0 spans 70 to 120
// before scrolling. `left` and `right` are set only when the result is true.
bool TreeListListPane::ColumnSpan(int column, int& left, int& right) const {
  if (!HandleAllocated() || column < 0 || column >= list_.ColumnCount()) return false;
  const HWND view = const_cast<TreeListListPane*>(this)->Handle();
  const int n = list_.ColumnCount();
  std::vector<int> order(static_cast<size_t>(n));
  // Without an order from the view, the columns are taken in index order.
  if (!SendMessageA(view, LVM_GETCOLUMNORDERARRAY, n, reinterpret_cast<LPARAM>(order.data())))
    for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  // The rows' left edge moves with the horizontal scroll position.
  POINT origin{};
  SendMessageA(view, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
  int x = -origin.x;
  for (int c : order) {
    const int w = static_cast<int>(SendMessageA(view, LVM_GETCOLUMNWIDTH, c, 0));
    if (c == column) {
      left = x;
      right = x + w;
      return true;
    }
    x += w;
  }
  return false;
}

// Works out the row from the height of the top visible row, as all rows of a report view are
// equally high. With top row 10 at y 20 and a height of 16, y 55 is 35 below, so it hits row 12.
// The horizontal position does not matter as long as it is inside the client area.
TreeListNode* TreeListListPane::NodeAt(POINT p) {
  if (!HandleAllocated() || list_.Count() == 0) return nullptr;
  const HWND view = Handle();
  RECT client{};
  GetClientRect(view, &client);
  if (!PtInRect(&client, p)) return nullptr;
  const int top = static_cast<int>(SendMessageA(view, LVM_GETTOPINDEX, 0, 0));
  RECT row{};
  // On input, `left` tells the view which rectangle is wanted; the reply overwrites it.
  row.left = LVIR_BOUNDS;
  if (!SendMessageA(view, LVM_GETITEMRECT, static_cast<WPARAM>(top), reinterpret_cast<LPARAM>(&row))) return nullptr;
  const int height = row.bottom - row.top;
  if (height <= 0 || p.y < row.top) return nullptr;  // over the header
  // Below the last row the index runs past the end, and Items() answers with none.
  return list_.Items(top + (p.y - row.top) / height);
}

// The right edge is exclusive, so a pixel on a border belongs to the column that starts there.
// Gives -1 to the right of the last column.
int TreeListListPane::ColumnAt(POINT p) {
  for (int i = 0; i < list_.ColumnCount(); ++i) {
    int left = 0, right = 0;
    if (ColumnSpan(i, left, right) && p.x >= left && p.x < right) return i;
  }
  return -1;
}

// The list view shows top-level rows only, so a nested row has no cell. The height comes from the
// row and the sides from ColumnSpan(); `rect` is left alone on failure.
bool TreeListListPane::CellRect(TreeListNode& node, int column, RECT& rect) {
  if (!HandleAllocated() || node.Parent()) return false;
  RECT row{};
  row.left = LVIR_BOUNDS;
  if (!SendMessageA(Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(node.Index()), reinterpret_cast<LPARAM>(&row)))
    return false;
  int left = 0, right = 0;
  if (!ColumnSpan(column, left, right)) return false;
  rect = {left, row.top, right, row.bottom};
  return true;
}

// While the list is locked the view is told nothing of its rows: it catches up once, at the
// last unlock. Setting its count costs a scroll-bar update, a repaint request and a pass over
// the row states each time, milliseconds that a file bringing thousands of rows cannot afford.
bool TreeListListPane::Deferred() const { return !HandleAllocated() || list_.Model().UpdateLockCount() > 0; }

void TreeListListPane::CountChanged() {
  if (Deferred()) return;
  SendMessageA(Handle(), LVM_SETITEMCOUNT, static_cast<WPARAM>(list_.Count()), 0);
  // An insertion or removal shifts the positions of later rows, while the view keeps its states by
  // position, so they are set again from the model.
  FocusChanged(list_.FocusedNode(), list_.SelectedNode());
}

void TreeListListPane::NodeInserted(TreeListNode& node) {
  // A nested row is not shown here and does not alter the count.
  if (!node.Parent()) CountChanged();
}

void TreeListListPane::NodeRemoving(TreeListNode& node, TreeListNode* parent, int index) {
  TreeListPane::NodeRemoving(node, parent, index);
  // `parent` must be used here instead of node.Parent(): a nested row being deleted has lost its
  // parent link and would look like a top-level one. The model's count is already without the row.
  if (!parent) CountChanged();
}

void TreeListListPane::NodeChanged(TreeListNode& node) {
  if (Deferred() || node.Parent()) return;
  const int index = node.Index();
  // The two values are the first and last row to redraw, here the same one.
  SendMessageA(Handle(), LVM_REDRAWITEMS, static_cast<WPARAM>(index), static_cast<LPARAM>(index));
}

// Locked, the view's rows are those of the lock's start: the focus is brought in step with the
// count at the unlock. Deleting rows one by one moves the focus once per row, each move a round
// of state changes and a repaint request in the view.
void TreeListListPane::FocusChanged(TreeListNode* focused, TreeListNode* selected) {
  if (Deferred()) return;
  const HWND view = Handle();
  {
    const ScopedFlag syncing(syncing_);
    // A single-selection view has at most one focused and one selected row: clearing every row's
    // state instead would walk all of them, tens of milliseconds at 100,000 rows.
    LVITEMA state{};
    state.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
    state.state = 0;
    const int wasFocused = static_cast<int>(SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    const int wasSelected =
        SendMessageA(view, LVM_GETSELECTEDCOUNT, 0, 0) > 0
            ? static_cast<int>(SendMessageA(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED))
            : -1;
    for (const int index : {wasFocused, wasSelected})
      if (index >= 0)
        SendMessageA(view, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
    auto set = [&](TreeListNode* node, UINT flag) {
      if (!node || node->Parent()) return;
      const int index = node->Index();
      if (index < 0) return;
      LVITEMA item{};
      item.stateMask = flag;
      item.state = flag;
      SendMessageA(view, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    };
    set(focused, LVIS_FOCUSED);
    set(selected, LVIS_SELECTED);
  }
  InvalidateRect(view, nullptr, FALSE);  // the focused row shows its selected image
}

void TreeListListPane::MakeVisible(TreeListNode& node) {
  if (HandleAllocated() && !node.Parent())
    SendMessageA(Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(node.Index()), FALSE);
}

// The count is set while drawing is still off, and the base class then turns drawing on and
// repaints once. The model has already dropped its lock count to zero by now, so CountChanged() is
// no longer deferred.
void TreeListListPane::UpdateLockChanged(bool locked) {
  if (!locked) CountChanged();
  TreeListPane::UpdateLockChanged(locked);
}

void TreeListListPane::Clearing() {
  TreeListPane::Clearing();
  // Locked, the view keeps its count until the unlock sets it, as for rows deleted one by one: a
  // list emptied and filled again under one lock costs the view one count, not two. Rows it asks
  // for meanwhile that the list no longer has show nothing. A view that shows no rows already is
  // spared the count's scroll-bar update and repaint request.
  if (!Deferred() && SendMessageA(Handle(), LVM_GETITEMCOUNT, 0, 0) != 0)
    SendMessageA(Handle(), LVM_SETITEMCOUNT, 0, 0);
}

bool TreeListListPane::Notify(NMHDR& header, LRESULT& result) {
  switch (header.code) {
    case LVN_GETDISPINFOA:
    case LVN_GETDISPINFOW: {
      // The two forms differ only in the text's character type.
      auto& item = reinterpret_cast<NMLVDISPINFOA&>(header).item;
      TreeListNode* node = list_.Items(item.iItem);
      if (!node) return true;
      if (item.mask & LVIF_TEXT) {
        const std::string& text = node->Text(item.iSubItem);
        if (header.code == LVN_GETDISPINFOA) CopyText(text, item.pszText, item.cchTextMax);
        else CopyText(text, reinterpret_cast<wchar_t*>(item.pszText), item.cchTextMax);
      }
      if ((item.mask & LVIF_IMAGE) && item.iSubItem == 0) item.iImage = ImageOf(*node);
      return true;
    }
    case LVN_ITEMCHANGED:
    case LVN_ODSTATECHANGED: {
      if (syncing_) return true;
      const int index =
          static_cast<int>(SendMessageA(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
      if (TreeListNode* node = list_.Items(index); node && node != list_.FocusedNode()) list_.SetFocusedNode(node);
      PostMessageA(Handle(), kResyncFocus, 0, 0);
      return true;
    }
    default:
      return false;
  }
}

// Returning true with TRUE in `result` makes the header give up the action. Returning false passes
// the notification on to the list view, which needs it for its own layout.
bool TreeListListPane::HeaderNotify(NMHEADERA& header, LRESULT& result) {
  const int index = header.iItem;
  TreeListColumn* column = list_.Columns(index);
  switch (header.hdr.code) {
    case HDN_BEGINTRACKA:
    case HDN_BEGINTRACKW:
    case HDN_DIVIDERDBLCLICKA:
    case HDN_DIVIDERDBLCLICKW:
      // Resizing moves the cells, so an open editor is finished first, even when the resize is
      // then refused.
      if (list_.Editing()) list_.PostEditor();
      if (!list_.HasOption(TreeListOption::ColumnSizing)) {
        result = TRUE;
        return true;
      }
      return false;
    case HDN_BEGINDRAG:
      if (list_.Editing()) list_.PostEditor();
      // The ColumnMoving option allows dragging for the view as a whole; this refuses it for a
      // single column.
      if (column && column->DisableDragging()) {
        result = TRUE;
        return true;
      }
      return false;
    case HDN_ITEMCHANGINGA:
    case HDN_ITEMCHANGINGW:
      // HDITEMA and HDITEMW begin alike: mask, then the width.
      if (column && header.pitem && (header.pitem->mask & HDI_WIDTH) && header.pitem->cxy < column->MinWidth())
        header.pitem->cxy = column->MinWidth();
      return false;
    case HDN_ENDTRACKA:
    case HDN_ENDTRACKW:
      // The header has not yet applied the final width at this point, so reading the widths waits
      // until the posted message arrives.
      PostMessageA(Handle(), kColumnResized, static_cast<WPARAM>(index), 0);
      return false;
    default:
      return false;
  }
}

void TreeListListPane::WndProc(Message& m) {
  switch (m.msg) {
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(m.lParam);
      LRESULT result = 0;
      // The header is a child of the list view and notifies that window directly, so its messages
      // arrive here as WM_NOTIFY and not through Notify(). The sender is checked because other
      // child windows can notify too.
      if (header->hwndFrom == Header() && HeaderNotify(*reinterpret_cast<NMHEADERA*>(header), result)) {
        m.result = result;
        return;
      }
      break;
    }
    case WM_SIZE:
      // The view has to handle its new size first, as FitColumns() measures the client area.
      TreeListPane::WndProc(m);
      FitColumns();
      return;
    // Takes the widths over from the view, raising those that are too small: a column dragged to
    // 30 with a minimum of 40 is set to 40. The refit then keeps the dragged column and lets the
    // others share the rest.
    case kColumnResized: {
      const int index = static_cast<int>(m.wParam);
      for (int i = 0; i < list_.ColumnCount(); ++i) {
        const int w = static_cast<int>(SendMessageA(Handle(), LVM_GETCOLUMNWIDTH, i, 0));
        const int minimum = list_.Columns(i)->MinWidth();
        if (w < minimum) SendMessageA(Handle(), LVM_SETCOLUMNWIDTH, i, MAKELPARAM(minimum, 0));
        list_.Columns(i)->width_ = std::max(w, minimum);
      }
      FitColumns(index);
      return;
    }
    default:
      break;
  }
  TreeListPane::WndProc(m);
}

// ---- TreeListTreePane --------------------------------------------------------------------------

namespace {
// The system tree view lays out as it goes: each item put in or taken out where rows show, each
// expanding and each new text costs it a walk over every shown item (15 to 30 ms at 100,000), and
// an item put under an expanded one far more. Its own WM_SETREDRAW spares that, but turned on
// again it measures the text of every shown item (about 500 ms at 100,000). So the lock stops
// only the drawing, and the view's own switch goes off once this many such changes came under it.
constexpr int kFreezeAfter = 16;
// What putting a row under another costs the view, a search from its first item for the parent,
// against such a walk.
constexpr int kWalk = 64;

// The children of a row, or the top-level rows for none.
int CountUnder(const TreeList& list, const TreeListNode* parent) { return parent ? parent->Count() : list.Count(); }
TreeListNode* ChildOf(const TreeList& list, const TreeListNode* parent, int index) {
  return parent ? parent->Items(index) : list.Items(index);
}

}  // namespace

void TreeListTreePane::CreateParams(classlib::CreateParams& params) {
  TreeListPane::CreateParams(params);
  params.systemClass = WC_TREEVIEWA;
  params.style |= TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP;
  if (list_.ShowLines()) params.style |= TVS_HASLINES;
  else if (list_.HasOption(TreeListOption::RowSelect)) params.style |= TVS_FULLROWSELECT;
}

void TreeListTreePane::HandleCreated() {
  TreeListPane::HandleCreated();
  SendMessageA(Handle(), TVM_SETLINECOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_GRAYTEXT)));
  ImagesChanged();
  ForgetAllItems();
  TreeListModel& model = list_.Model();
  // A new window takes every row at once and lays them out once, after the last.
  if (model.Count() > 0) Freeze();
  {
    const ScopedFlag syncing(syncing_);
    for (int i = 0; i < model.Count(); ++i) InsertItem(*model.Items(i));
  }
  if (model.UpdateLockCount() == 0) Thaw();
  FocusChanged(model.FocusedNode(), model.SelectedNode());
}

void TreeListTreePane::ImagesChanged() {
  if (HandleAllocated())
    SendMessageA(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(ImageHandle()));
}

void TreeListTreePane::Freeze() {
  if (frozen_ || !HandleAllocated()) return;
  SendMessageA(Handle(), WM_SETREDRAW, FALSE, 0);
  frozen_ = true;
}

void TreeListTreePane::Thaw() {
  if (!frozen_) return;
  frozen_ = false;
  if (HandleAllocated()) SendMessageA(Handle(), WM_SETREDRAW, TRUE, 0);
}

void TreeListTreePane::Costly() {
  if (frozen_ || (list_.Model().UpdateLockCount() == 0 && !releasing_)) return;
  if (++costly_ >= kFreezeAfter) Freeze();
}

void TreeListTreePane::UpdateLockChanged(bool locked) {
  costly_ = 0;
  if (!locked) Thaw();
  TreeListPane::UpdateLockChanged(locked);
}

size_t TreeListTreePane::ShownMap::Home(const TreeListNode* node) const {
  // Rows are heap blocks: their addresses' low bits say little, a multiplicative hash spreads them.
  const auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(node));
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 29) & (slots_.size() - 1);
}

TreeListTreePane::Shown* TreeListTreePane::ShownMap::Find(const TreeListNode* node) const {
  if (!node || slots_.empty()) return nullptr;
  for (size_t i = Home(node);; i = Next(i)) {
    if (slots_[i].node == node) return slots_[i].shown;
    if (!slots_[i].node) return nullptr;
  }
}

void TreeListTreePane::ShownMap::Grow() {
  std::vector<Slot> old(std::max<size_t>(64, slots_.size() * 2), Slot{nullptr, nullptr});
  old.swap(slots_);
  size_ = 0;
  for (const Slot& slot : old)
    if (slot.node) Set(slot.node, slot.shown);
}

void TreeListTreePane::ShownMap::Set(const TreeListNode* node, Shown* shown) {
  if ((size_ + 1) * 2 > slots_.size()) Grow();
  for (size_t i = Home(node);; i = Next(i)) {
    if (slots_[i].node == node) {
      slots_[i].shown = shown;
      return;
    }
    if (!slots_[i].node) {
      slots_[i] = {node, shown};
      ++size_;
      return;
    }
  }
}

// The entries after the erased one move back into the gap, unless that would put one before its
// home slot: lookups then still stop only at a truly empty slot.
void TreeListTreePane::ShownMap::Erase(const TreeListNode* node) {
  if (!node || slots_.empty()) return;
  size_t gap = Home(node);
  for (; slots_[gap].node != node; gap = Next(gap))
    if (!slots_[gap].node) return;
  for (size_t j = Next(gap); slots_[j].node; j = Next(j)) {
    const size_t home = Home(slots_[j].node);
    // Stays when its home lies cyclically after the gap, up to its own slot.
    const bool stays = gap <= j ? (gap < home && home <= j) : (gap < home || home <= j);
    if (stays) continue;
    slots_[gap] = slots_[j];
    gap = j;
  }
  slots_[gap] = {nullptr, nullptr};
  --size_;
}

void TreeListTreePane::ShownMap::Clear() {
  std::fill(slots_.begin(), slots_.end(), Slot{nullptr, nullptr});
  size_ = 0;
}

void TreeListTreePane::ShownMap::Release() {
  slots_ = {};
  size_ = 0;
}

TreeListTreePane::Shown* TreeListTreePane::ShownOf(TreeListNode* node) const {
  if (!node) return nullptr;
  return items_.Find(node);
}

HTREEITEM TreeListTreePane::ItemOf(TreeListNode* node) const {
  const Shown* shown = ShownOf(node);
  return shown ? shown->item : nullptr;
}

TreeListNode* TreeListTreePane::NodeOf(LPARAM param) {
  const auto* shown = reinterpret_cast<const Shown*>(param);
  return shown ? shown->node : nullptr;
}

TreeListTreePane::Shown& TreeListTreePane::NewShown(TreeListNode& node) {
  Shown* shown = nullptr;
  if (spare_.empty()) {
    shown = &shown_.emplace_back();
  } else {
    shown = spare_.back();
    spare_.pop_back();
  }
  *shown = Shown{&node, nullptr};
  return *shown;
}

void TreeListTreePane::DropShown(Shown& shown) {
  shown = Shown{nullptr, nullptr};
  spare_.push_back(&shown);
}

void TreeListTreePane::ForgetAllItems() {
  items_.Release();
  kept_ = {};
  keptRoots_ = 0;
  spare_.clear();
  shown_.clear();
  pendingLevel_ = 0;
}

HTREEITEM TreeListTreePane::InsertOne(TreeListNode& node, HTREEITEM parent, HTREEITEM after) {
  Shown& shown = NewShown(node);
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  // The view keeps its own copy of the text: asked back for it, it would send a notification for
  // every item it measures, which costs a fill of 100,000 rows a third of a second more.
  insert.item.pszText = const_cast<char*>(node.Text(0).c_str());
  insert.item.iImage = I_IMAGECALLBACK;
  insert.item.iSelectedImage = I_IMAGECALLBACK;
  insert.item.lParam = reinterpret_cast<LPARAM>(&shown);
  auto item =
      reinterpret_cast<HTREEITEM>(SendMessageA(Handle(), TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  if (!item) {
    DropShown(shown);
    return nullptr;
  }
  shown.item = item;
  items_.Set(&node, &shown);
  return item;
}

void TreeListTreePane::InsertItem(TreeListNode& node) {
  TreeListNode* parent = node.Parent();
  HTREEITEM parentItem = parent ? ItemOf(parent) : TVI_ROOT;
  if (!parentItem) return;
  const int index = node.Index();
  TreeListNode* before = ChildOf(list_, parent, index - 1);
  HTREEITEM item = InsertOne(node, parentItem, before ? ItemOf(before) : TVI_FIRST);
  if (!item) return;
  for (int i = 0; i < node.Count(); ++i) InsertItem(*node.Items(i));
  if (node.Expanded()) SendMessageA(Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  // A child added to an expanded row shows at once.
  if (parent && parent->Expanded())
    SendMessageA(Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parentItem));
}

void TreeListTreePane::DropKept(size_t& at, bool apply) {
  Shown* const shown = kept_[at].shown;
  const int children = kept_[at++].children;
  for (int i = 0; i < children; ++i) DropKept(at, apply);
  if (apply) DropShown(*shown);
}

int TreeListTreePane::Reuse(TreeListNode* parent, int kept, size_t& at, bool apply) {
  const int count = CountUnder(list_, parent);
  auto child = [&](int i) { return ChildOf(list_, parent, i); };
  int cost = 0;
  for (int i = 0; i < kept; ++i) {
    Shown& shown = *kept_[at].shown;
    if (i >= count) {
      cost += kWalk;
      if (apply) {
        Costly();
        SendMessageA(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(shown.item));
      }
      DropKept(at, apply);
      continue;
    }
    TreeListNode& node = *child(i);
    const int children = kept_[at].children;
    const bool retext = kept_[at++].text != node.Text(0);
    if (retext) cost += kWalk;
    if (apply) {
      shown.node = &node;
      items_.Set(&node, &shown);
      if (retext) NodeChanged(node);
    }
    cost += Reuse(&node, children, at, apply);
    // An item whose children all went keeps its expanded state, which a new item has not.
    if (children > 0 && !node.HasChildren()) {
      cost += kWalk;
      if (apply) {
        Costly();
        TVITEMA it{};
        it.mask = TVIF_STATE;
        it.hItem = shown.item;
        it.stateMask = TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        SendMessageA(Handle(), TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
      }
    }
  }
  // The rows beyond the kept items: a walk each at the top, a search each below it.
  auto rows = [](auto& self, const TreeListNode& node) -> int {
    int n = 1;
    for (int i = 0; i < node.Count(); ++i) n += self(self, *node.Items(i));
    return n;
  };
  for (int i = kept; i < count; ++i) cost += (parent ? 0 : kWalk - 1) + rows(rows, *child(i));
  return cost;
}

// Level by level, and at the end of their parent where they can: the system tree view looks up
// every item handle it is given in the list of all its items, from the first one on, so parents
// that went in first and rows appended without naming a neighbour keep a long tree linear.
void TreeListTreePane::InsertPending() {
  pendingLevel_ = 0;
  {
    const ScopedFlag syncing(syncing_);
    // The kept items serve the rows when that takes the view few changes; else they all go at once
    // and the rows go in as into an empty view.
    bool reused = false;
    if (keptRoots_ > 0) {
      size_t at = 0;
      reused = list_.Count() > 0 && Reuse(nullptr, keptRoots_, at, false) <= kFreezeAfter * kWalk;
      at = 0;
      if (reused) {
        Reuse(nullptr, keptRoots_, at, true);
        kept_ = {};  // its room too: a long tree's is megabytes
        keptRoots_ = 0;
      } else {
        Freeze();
        SendMessageA(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        ForgetAllItems();
      }
    }
    // Once the view has laid out an item, changes after it cost their walk even with its redraw
    // off: a long fill turns it off before the first.
    int newRows = 0;
    for (int i = 0; i < list_.Count() && newRows < kFreezeAfter; ++i)
      if (!ItemOf(list_.Items(i))) ++newRows;
    if (newRows >= kFreezeAfter) Freeze();
    std::vector<TreeListNode*> parents{nullptr};
    std::vector<std::pair<HTREEITEM, bool>> expand;
    for (size_t p = 0; p < parents.size(); ++p) {
      TreeListNode* parent = parents[p];
      HTREEITEM parentItem = parent ? ItemOf(parent) : TVI_ROOT;
      const int count = CountUnder(list_, parent);
      auto child = [&](int i) { return ChildOf(list_, parent, i); };
      int lastShown = -1;
      for (int i = count - 1; i >= 0 && lastShown < 0; --i)
        if (ItemOf(child(i))) lastShown = i;
      // Whether the view shows the parent expanded, asked only where it matters.
      std::optional<bool> open;
      auto shownOpen = [&] {
        if (!open)
          open = (SendMessageA(Handle(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(parentItem), TVIS_EXPANDED) &
                  TVIS_EXPANDED) != 0;
        return *open;
      };
      HTREEITEM after = TVI_FIRST;
      bool added = false;
      for (int i = 0; i < count; ++i) {
        TreeListNode& node = *child(i);
        HTREEITEM item = ItemOf(&node);
        if (!item) {
          // Rows go in under a closed parent at little cost, under an open one at a great one.
          if (!parent || (!frozen_ && shownOpen())) Costly();
          if (parent && !frozen_ && shownOpen()) {
            SendMessageA(Handle(), TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(parentItem));
            open = false;
          }
          item = InsertOne(node, parentItem, i > lastShown ? TVI_LAST : after);
          added = added || item;
        }
        if (!item) continue;
        after = item;
        if (node.HasChildren()) parents.push_back(&node);
      }
      if (parent && (reused || added) && shownOpen() != parent->Expanded())
        expand.emplace_back(parentItem, parent->Expanded());
    }
    for (const auto& [item, expanded] : expand) {
      Costly();
      SendMessageA(Handle(), TVM_EXPAND, expanded ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(item));
    }
    // A list emptied and filled again shows from its first row.
    if (HTREEITEM first = ItemOf(list_.Items(0));
        reused && first &&
        reinterpret_cast<HTREEITEM>(SendMessageA(Handle(), TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)) != first)
      SendMessageA(Handle(), TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(first));
  }
  FocusChanged(list_.FocusedNode(), list_.SelectedNode());
}

void TreeListTreePane::Pend(int level) {
  if (pendingLevel_ == 0 || level < pendingLevel_) pendingLevel_ = level;
}

// The rows wait for the release of the lock under which they came, not for the last one: the
// view holds them while an outer lock still stops its drawing.
void TreeListTreePane::UpdateLockReleased(int remaining) {
  if (pendingLevel_ <= remaining || !HandleAllocated()) return;
  const ScopedFlag releasing(releasing_);
  InsertPending();
}

void TreeListTreePane::Forget(TreeListNode& node) {
  if (Shown* shown = items_.Find(&node)) {
    DropShown(*shown);
    items_.Erase(&node);
  }
  for (int i = 0; i < node.Count(); ++i) Forget(*node.Items(i));
}

// Locked, rows go into the view once the lock they came under is released, with their texts and
// images by then: the view takes each once, not again at each change, and parents first.
void TreeListTreePane::NodeInserted(TreeListNode& node) {
  if (!HandleAllocated()) return;
  if (const int level = list_.Model().UpdateLockCount(); level > 0) {
    Pend(level);
    return;
  }
  const ScopedFlag syncing(syncing_);
  InsertItem(node);
}

void TreeListTreePane::NodeRemoving(TreeListNode& node, TreeListNode* parent, int index) {
  TreeListPane::NodeRemoving(node, parent, index);
  if (!HandleAllocated()) return;
  if (HTREEITEM item = ItemOf(&node)) {
    Costly();
    const ScopedFlag syncing(syncing_);
    SendMessageA(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
  }
  Forget(node);
}

void TreeListTreePane::NodeChanged(TreeListNode& node) {
  HTREEITEM item = ItemOf(&node);
  if (!HandleAllocated() || !item) return;
  Costly();
  TVITEMA it{};
  it.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = item;
  it.pszText = const_cast<char*>(node.Text(0).c_str());
  it.iImage = I_IMAGECALLBACK;
  it.iSelectedImage = I_IMAGECALLBACK;
  SendMessageA(Handle(), TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
}

void TreeListTreePane::NodeExpanded(TreeListNode& node) {
  HTREEITEM item = ItemOf(&node);
  if (syncing_ || !HandleAllocated() || !item) return;
  Costly();
  const ScopedFlag syncing(syncing_);
  SendMessageA(Handle(), TVM_EXPAND, node.Expanded() ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(item));
}

void TreeListTreePane::FocusChanged(TreeListNode* focused, TreeListNode*) {
  if (!HandleAllocated()) return;
  HTREEITEM item = ItemOf(focused);
  if (item) Costly();
  {
    const ScopedFlag syncing(syncing_);
    // The caret follows the focused row; a row that may not be selected is drawn as unselected.
    SendMessageA(Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  }
  InvalidateRect(Handle(), nullptr, FALSE);
}

void TreeListTreePane::MakeVisible(TreeListNode& node) {
  if (HTREEITEM item = ItemOf(&node); item && HandleAllocated()) {
    Costly();
    SendMessageA(Handle(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  }
}

// Emptied under the lock, the view keeps its items for the rows that come before the release:
// a list filled again with rows like the last, as a rebuilt unit tree is, then costs the view
// only what differs. Deleting items costs it time that grows with the square of their number.
void TreeListTreePane::Clearing() {
  TreeListPane::Clearing();
  const int level = list_.Model().UpdateLockCount();
  if (HandleAllocated() && level > 0) {
    // Kept items from an earlier emptying under this lock are all the view holds.
    if (kept_.empty()) {
      auto keep = [this](auto& self, TreeListNode* parent) -> int {
        int kept = 0;
        const int count = CountUnder(list_, parent);
        for (int i = 0; i < count; ++i) {
          TreeListNode& node = *ChildOf(list_, parent, i);
          Shown* shown = ShownOf(&node);
          if (!shown) continue;  // nor has any row below it an item
          const size_t at = kept_.size();
          kept_.push_back({shown, node.Text(0), 0});
          shown->node = nullptr;
          kept_[at].children = self(self, &node);
          ++kept;
        }
        return kept;
      };
      keptRoots_ = keep(keep, nullptr);
    }
    items_.Clear();
    if (keptRoots_ > 0) Pend(level);
    return;
  }
  if (HandleAllocated()) {
    const ScopedFlag syncing(syncing_);
    SendMessageA(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  }
  ForgetAllItems();
}

TreeListNode* TreeListTreePane::NodeAt(POINT p) {
  if (!HandleAllocated()) return nullptr;
  TVHITTESTINFO hit{};
  hit.pt = p;
  SendMessageA(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  if (!hit.hItem || !(hit.flags & (TVHT_ONITEM | TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON | TVHT_ONITEMRIGHT)))
    return nullptr;
  TVITEMA it{};
  it.mask = TVIF_PARAM;
  it.hItem = hit.hItem;
  if (!SendMessageA(Handle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it))) return nullptr;
  return NodeOf(it.lParam);
}

// Left presses on the expand button belong to the tree view, which opens or closes the row; the
// rest are handled by the list.
bool TreeListTreePane::SystemPress(UINT msg, POINT p) {
  if (msg != WM_LBUTTONDOWN && msg != WM_LBUTTONDBLCLK) return false;
  TVHITTESTINFO hit{};
  hit.pt = p;
  SendMessageA(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  return hit.hItem && (hit.flags & TVHT_ONITEMBUTTON);
}

void TreeListTreePane::WndProc(Message& m) {
  if (m.msg == WM_LBUTTONDBLCLK && !DragManager::HandleMessage(*this, m)) {
    // The row is focused and told about first; then the tree opens or closes it.
    const POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    if (!SystemPress(m.msg, p)) list_.PaneMouse(m.msg, p);
    DefaultHandler(m);
    return;
  }
  if (m.msg == WM_DESTROY) {
    ForgetAllItems();
    frozen_ = false;  // a new window starts laying out as it goes
  }
  TreeListPane::WndProc(m);
}

bool TreeListTreePane::Notify(NMHDR& header, LRESULT& result) {
  switch (header.code) {
    case TVN_GETDISPINFOA:
    case TVN_GETDISPINFOW: {
      // Only the images are asked back; the view holds the texts.
      auto& item = reinterpret_cast<NMTVDISPINFOA&>(header).item;
      TreeListNode* node = NodeOf(item.lParam);
      if (item.mask & TVIF_IMAGE) item.iImage = node ? node->ImageIndex() : -1;
      if (item.mask & TVIF_SELECTEDIMAGE) item.iSelectedImage = node ? node->SelectedIndex() : -1;
      return true;
    }
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW: {
      if (syncing_) return true;
      const auto& tree = reinterpret_cast<NMTREEVIEWA&>(header);
      if (tree.action == TVC_UNKNOWN) {
        // The tree view picked a row by itself (it does so when it gets the focus with none):
        // the focus stays where the model has it.
        PostMessageA(Handle(), kResyncFocus, 0, 0);
        return true;
      }
      if (list_.Editing()) list_.PostEditor();
      list_.SetFocusedNode(NodeOf(tree.itemNew.lParam));
      return true;
    }
    case TVN_ITEMEXPANDEDA:
    case TVN_ITEMEXPANDEDW: {
      if (syncing_) return true;
      const auto& tree = reinterpret_cast<NMTREEVIEWA&>(header);
      if (TreeListNode* node = NodeOf(tree.itemNew.lParam)) {
        const ScopedFlag syncing(syncing_);
        node->SetExpanded((tree.action & TVE_EXPAND) != 0);
      }
      return true;
    }
    case NM_CUSTOMDRAW: {
      auto& draw = reinterpret_cast<NMTVCUSTOMDRAW&>(header);
      if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
        result = CDRF_NOTIFYITEMDRAW;
        return true;
      }
      if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        TreeListNode* node = NodeOf(static_cast<LPARAM>(draw.nmcd.lItemlParam));
        if (node && node->Focused() && !node->Selected()) {
          draw.clrText = GetSysColor(COLOR_WINDOWTEXT);
          draw.clrTextBk = GetSysColor(COLOR_WINDOW);
        }
        result = CDRF_DODEFAULT;
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace classlib
