#include "classlib/TreeList.h"

#include <windows.h>

#include <algorithm>

#include "classlib/Application.h"
#include "classlib/Drag.h"
#include "classlib/FormResource.h"
#include "classlib/Forms.h"
#include "classlib/ImageList.h"
#include "classlib/Scope.h"
#include "classlib/TreeListParts.h"

namespace classlib {

// ---- columns -----------------------------------------------------------------------------------

TreeListColumn::TreeListColumn() = default;

// A column may die before its list; taking itself out also closes an editor open on it.
TreeListColumn::~TreeListColumn() {
  if (list_) list_->RemoveColumn(*this);
}

int TreeListColumn::Index() const {
  if (!list_) return -1;
  const auto& columns = list_->columns_;
  auto it = std::find(columns.begin(), columns.end(), this);
  return it == columns.end() ? -1 : static_cast<int>(it - columns.begin());
}

void TreeListColumn::Changed() {
  if (list_) list_->ColumnsChanged();
}

void TreeListColumn::SetCaption(const std::string& caption) {
  caption_ = caption;
  Changed();
}

void TreeListColumn::SetWidth(int width) {
  width_ = std::max(width, 0);
  share_ = width_;
  Changed();
}

void TreeListColumn::SetMinWidth(int width) {
  minWidth_ = std::max(width, 0);
  Changed();
}

void TreeListColumn::SetHeaderAlignment(HeaderAlignment alignment) {
  headerAlignment_ = alignment;
  Changed();
}

bool TreeListColumn::SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) {
  if (name == "Caption") SetCaption(reader.String(value));
  else if (name == "Width") SetWidth(reader.Integer(value));
  else if (name == "MinWidth") SetMinWidth(reader.Integer(value));
  else if (name == "ReadOnly") SetReadOnly(reader.Boolean(value));
  else if (name == "DisableEditor") SetDisableEditor(reader.Boolean(value));
  else if (name == "DisableDragging") SetDisableDragging(reader.Boolean(value));
  else if (name == "HeaderAlignment")
    SetHeaderAlignment(reader.Enum<HeaderAlignment>(
        value,
        {{"Left", HeaderAlignment::Left}, {"Center", HeaderAlignment::Center}, {"Right", HeaderAlignment::Right}}));
  else if (name == "OnChange") OnChange = reader.Handler<NotifyEvent>(value);
  else return Component::SetProperty(name, value, reader);
  return true;
}

// Takes 64 bits so that a step past the 32-bit range is clamped instead of wrapping; once both
// tests are passed, the cast loses nothing.
std::int32_t TreeListSpinColumn::Clamp(std::int64_t value) const {
  if (value < minValue_) return minValue_;
  // With crossed limits the minimum wins: for MinValue 10 and MaxValue 5, 7 is below 10 and gives
  // 10, and 12 gives max(5, 10), again 10.
  if (value > maxValue_) return std::max(maxValue_, minValue_);
  return static_cast<std::int32_t>(value);
}

bool TreeListSpinColumn::SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) {
  if (name == "MinValue") SetMinValue(reader.Integer(value));
  else if (name == "MaxValue") SetMaxValue(reader.Integer(value));
  else return TreeListColumn::SetProperty(name, value, reader);
  return true;
}

// ---- TreeList ----------------------------------------------------------------------------------

TreeList::TreeList() {
  SetTabStop(true);
  UpdateBounds(0, 0, 200, 150);
  // The model's events are passed on with the list as sender. The handler is looked up at each
  // call, so a form may assign it later.
  model_.OnDeletion = [this](TreeListNode& node) {
    if (OnDeletion) OnDeletion(*this, node);
  };
  model_.OnCanNodeSelected = [this](TreeListNode& node, bool& allow) {
    if (OnCanNodeSelected) OnCanNodeSelected(*this, node, allow);
  };
  MakePane();
}

TreeList::~TreeList() {
  // The owned pane goes after this object: it must not be told about rows any more.
  model_.SetView(nullptr);
  // Columns belong to whoever made them and can outlive the list; without this their destructors
  // would call RemoveColumn on a destroyed list.
  for (TreeListColumn* column : columns_) column->list_ = nullptr;
}

void TreeList::BeforeDestruction() {
  // The rows go while the list and its form are whole, so the deletion handlers may still use
  // them; a failing handler is reported like any other.
  CloseEditor(false);
  try {
    model_.Clear();
  } catch (...) {
    Application::HandleException();
  }
  WinControl::BeforeDestruction();
}

void TreeList::MakePane() {
  model_.SetView(nullptr);
  if (pane_) Free(*pane_);
  pane_ = nullptr;
  if (presentation_ == TreeListPresentation::List) pane_ = &Make<TreeListListPane>(*this);
  else pane_ = &Make<TreeListTreePane>(*this);
  model_.SetView(pane_);
  pane_->SetParent(this);
}

void TreeList::CreateParams(classlib::CreateParams& params) {
  WinControl::CreateParams(params);
  params.style |= WS_CLIPCHILDREN;
}

void TreeList::WndProc(Message& m) {
  // The pane's window takes the focus in place of the list's own, and the base class does not see
  // the message then.
  if (m.msg == WM_SETFOCUS && pane_->HandleAllocated()) {
    ::SetFocus(pane_->Handle());
    return;
  }
  WinControl::WndProc(m);
}

HWND TreeList::ViewWindow() { return pane_->Handle(); }

TreeListColumn* TreeList::Columns(int index) const {
  if (index < 0 || index >= ColumnCount()) return nullptr;
  return columns_[static_cast<size_t>(index)];
}

void TreeList::AddColumn(TreeListColumn& column) {
  // Adding a column twice changes nothing, and one from another list leaves that list first, so a
  // column stands in one list at most.
  if (column.list_ == this) return;
  if (column.list_) column.list_->RemoveColumn(column);
  columns_.push_back(&column);
  column.list_ = this;
  ColumnsChanged();
}

void TreeList::RemoveColumn(TreeListColumn& column) {
  // The cell is about to vanish, so its edit is dropped, not stored.
  if (editColumn_ == &column) CloseEditor(false);
  // Later columns move down one index. As cells are found by column index, they then show the
  // cells of that lower index.
  columns_.erase(std::remove(columns_.begin(), columns_.end(), &column), columns_.end());
  column.list_ = nullptr;
  ColumnsChanged();
}

void TreeList::ColumnsChanged() {
  if (pane_ && pane_->HandleAllocated()) pane_->ColumnsChanged();
}

void TreeList::SetOptions(std::initializer_list<TreeListOption> options) {
  unsigned bits = 0;
  // The given options replace the whole set: Editing (4) and TabThrough (8) give 12, and the
  // others are off.
  for (TreeListOption o : options) bits |= static_cast<unsigned>(o);
  if (bits == options_) return;
  // The editor is a child of the pane, so it closes before the pane's window is made anew. The
  // early return above spares an open edit when nothing changes.
  CloseEditor(false);
  options_ = bits;
  pane_->RecreateWnd();
}

void TreeList::SetOption(TreeListOption option, bool on) {
  const unsigned bits = on ? options_ | static_cast<unsigned>(option) : options_ & ~static_cast<unsigned>(option);
  if (bits == options_) return;
  CloseEditor(false);
  options_ = bits;
  pane_->RecreateWnd();
}

void TreeList::SetShowHeader(bool show) {
  if (showHeader_ == show) return;
  showHeader_ = show;
  pane_->RecreateWnd();
}

void TreeList::SetShowLines(bool show) {
  if (showLines_ == show) return;
  showLines_ = show;
  pane_->RecreateWnd();
}

void TreeList::SetPresentation(TreeListPresentation presentation) {
  if (presentation_ == presentation) return;
  CloseEditor(false);
  presentation_ = presentation;
  const bool shown = HandleAllocated();
  MakePane();
  // A list that already has a window gets the new pane's window at once; otherwise none is made
  // early.
  if (shown) pane_->HandleNeeded();
}

void TreeList::SetImages(ImageList* images) {
  images_ = images;
  pane_->ImagesChanged();
}

TreeListNode* TreeList::GetNodeAt(int x, int y) {
  if (!HandleAllocated() || !pane_->HandleAllocated()) return nullptr;
  // Goes through screen coordinates because the pane has a client area of its own, which need not
  // start where the list's does.
  const POINT p = pane_->ScreenToClient(ClientToScreen(POINT{x, y}));
  return pane_->NodeAt(p);
}

bool TreeList::PaneMouse(UINT msg, POINT p) {
  // Stands before the switch, so an open edit is stored even for a message that is then not taken.
  // The row is looked up afterwards, in the rows as they are by then.
  if (Editing()) PostEditor();
  if (GetFocus() != pane_->Handle()) ::SetFocus(pane_->Handle());
  TreeListNode* node = pane_->NodeAt(p);
  switch (msg) {
    case WM_LBUTTONDOWN: {
      if (!node) return true;
      // Read before SetFocusedNode, after which the row would be focused either way.
      const bool wasFocused = node == FocusedNode();
      SetFocusedNode(node);
      if (FocusedNode() != node) return true;  // a handler took the focus elsewhere
      TreeListColumn* column = Columns(pane_->ColumnAt(p));
      // Without ImmediateEditor the first click on a row just focuses it, and a click on the row
      // already focused opens the editor; with it one click does both. A click that opens the
      // editor starts no drag.
      if (column && column->CanEdit() && HasOption(TreeListOption::Editing) &&
          (HasOption(TreeListOption::ImmediateEditor) || wasFocused) && ShowEditor(*node, *column))
        return true;
      if (GetDragMode() == DragMode::Automatic) StartAutoDrag(*node);
      return true;
    }
    case WM_RBUTTONDOWN:
      if (node) SetFocusedNode(node);
      return true;
    case WM_RBUTTONUP: {
      // The menu opens for the list, with the row under the mouse already focused.
      const POINT screen = pane_->ClientToScreen(p);
      SendMessageA(Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(pane_->Handle()),
                   MAKELPARAM(static_cast<short>(screen.x), static_cast<short>(screen.y)));
      return true;
    }
    case WM_LBUTTONDBLCLK:
      if (node) SetFocusedNode(node);
      if (OnDblClick) OnDblClick(*this);
      return true;
    default:
      return false;
  }
}

void TreeList::StartAutoDrag(TreeListNode& node) {
  // Set before the drag begins, so that handlers running during it can ask DragNode.
  dragNode_ = &node;
  BeginAutoDrag();
}

void TreeList::EndDrag(Control* target, int x, int y) {
  // The base class runs first, while DragNode still gives the row.
  WinControl::EndDrag(target, x, y);
  dragNode_ = nullptr;
}

namespace {
// Walks up through the parents. A null node lies within nothing, so Forget needs no null test for
// the drag or the edit.
bool Within(const TreeListNode* node, const TreeListNode& top) {
  for (const TreeListNode* n = node; n; n = n->Parent())
    if (n == &top) return true;
  return false;
}
}  // namespace

// Children leave with their parent, so the dragged and the edited row are looked for anywhere
// under the node. The editor closes without storing, as its row is going away.
void TreeList::Forget(TreeListNode& node) {
  if (Within(dragNode_, node)) dragNode_ = nullptr;
  if (Within(editNode_, node)) CloseEditor(false);
}

void TreeList::ForgetAll() {
  dragNode_ = nullptr;
  CloseEditor(false);
}

bool TreeList::SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) {
  if (name == "Presentation") {
    SetPresentation(reader.Enum<TreeListPresentation>(
        value, {{"List", TreeListPresentation::List}, {"Tree", TreeListPresentation::Tree}}));
  } else if (name == "Options") {
    if (value.kind != PropertyValue::Kind::List) reader.Fail("Options takes a list");
    options_ = 0;
    for (const PropertyValue& item : value.items)
      options_ |=
          static_cast<unsigned>(reader.Enum<TreeListOption>(item, {{"ColumnSizing", TreeListOption::ColumnSizing},
                                                                   {"ColumnMoving", TreeListOption::ColumnMoving},
                                                                   {"Editing", TreeListOption::Editing},
                                                                   {"TabThrough", TreeListOption::TabThrough},
                                                                   {"RowSelect", TreeListOption::RowSelect},
                                                                   {"ImmediateEditor", TreeListOption::ImmediateEditor},
                                                                   {"AutoWidth", TreeListOption::AutoWidth}}));
    pane_->RecreateWnd();
  } else if (name == "ShowHeader") {
    SetShowHeader(reader.Boolean(value));
  } else if (name == "ShowLines") {
    SetShowLines(reader.Boolean(value));
  } else if (name == "Images") {
    SetImages(reader.Reference<ImageList>(value));
  } else if (name == "StateImages") {
    SetStateImages(reader.Reference<ImageList>(value));
  } else if (name == "OnDeletion") {
    OnDeletion = reader.Handler<NodeEvent>(value);
  } else if (name == "OnCanNodeSelected") {
    OnCanNodeSelected = reader.Handler<CanNodeSelectedEvent>(value);
  } else {
    return WinControl::SetProperty(name, value, reader);
  }
  return true;
}

bool TreeList::AcceptChild(Component& child) {
  if (auto* column = dynamic_cast<TreeListColumn*>(&child)) {
    AddColumn(*column);
    return true;
  }
  return WinControl::AcceptChild(child);
}

// ---- the in-place editor -----------------------------------------------------------------------

bool TreeList::Editing() const { return editNode_ != nullptr; }

// While Editing is true editor_ is set, because ShowEditor makes the editor before it sets
// editNode_.
HWND TreeList::EditorWindow() const {
  return Editing() && editor_->Edit().HandleAllocated() ? editor_->Edit().Handle() : nullptr;
}

// A refusal by the first two tests leaves an editor open on another cell as it is; past them that
// edit is stored, even if this cell then gets no editor.
bool TreeList::ShowEditor(TreeListNode& node, TreeListColumn& column) {
  if (!HasOption(TreeListOption::Editing) || !column.CanEdit() || column.list_ != this) return false;
  if (&node.Model() != &model_ || !HandleAllocated()) return false;
  if (Editing()) PostEditor();
  SetFocusedNode(&node);
  // The editor belongs to the focused row, so a row that did not get the focus has none.
  if (FocusedNode() != &node) return false;
  // Comes before CellRect because scrolling moves the cell.
  node.MakeVisible();
  RECT cell{};
  if (!pane_->CellRect(node, column.Index(), cell)) return false;
  if (!editor_) editor_ = &Make<TreeListSpinEditor>(*this);
  // The editor is kept while SetPresentation can replace the pane, so its parent is checked at
  // each opening.
  if (editor_->Parent() != pane_) editor_->SetParent(pane_);

  editNode_ = &node;
  editColumn_ = &column;
  editOriginal_ = node.Text(column.Index());
  auto* spin = dynamic_cast<TreeListSpinColumn*>(&column);
  const std::int32_t value = node.Value(column.Index());
  // The value EditValue falls back on while the text is no number. It is clamped although the text
  // is not: with MinValue 1, a row value of 0 gives a fallback of 1.
  editLastValue_ = spin ? spin->Clamp(value) : value;

  editor_->SetBounds(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top);
  editor_->HandleNeeded();
  // Filled quietly, since loading the row's text must not raise the column's OnChange.
  editor_->SetTextQuietly(editOriginal_);
  editor_->SetVisible(true);
  SetWindowPos(editor_->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const HWND edit = editor_->Edit().Handle();
  ::SetFocus(edit);
  // With everything selected, the first character typed replaces the old value.
  SendMessageA(edit, EM_SETSEL, 0, -1);
  return true;
}

// The result can differ from what the box shows: with limits 1 to 100 the text 250 gives 100, and
// if letters then replace it, the value stays 100.
std::int32_t TreeList::EditValue() const {
  if (!Editing()) return 0;
  const std::optional<std::int32_t> typed = ParseWholeNumber(editor_->Text());
  if (!typed) return editLastValue_;
  auto* spin = dynamic_cast<TreeListSpinColumn*>(editColumn_.Get());
  return spin ? spin->Clamp(*typed) : *typed;
}

void TreeList::EditorTextChanged() {
  if (!Editing() || editClosing_) return;
  // Becomes the fallback for later text that is no number; for such text EditValue returns the old
  // fallback, so the last good value survives.
  editLastValue_ = EditValue();
  TreeListColumn* column = editColumn_.Get();
  if (column && column->OnChange) column->OnChange(*column);
}

void TreeList::EditorStep(int delta) {
  if (!Editing()) return;
  auto* spin = dynamic_cast<TreeListSpinColumn*>(editColumn_.Get());
  const std::int64_t stepped = std::int64_t{EditValue()} + delta;
  const std::int32_t value =
      spin ? spin->Clamp(stepped) : static_cast<std::int32_t>(std::clamp<std::int64_t>(stepped, INT32_MIN, INT32_MAX));
  const HWND edit = editor_->Edit().Handle();
  SetWindowTextA(edit, std::to_string(value).c_str());  // reported as a change of the text
  SendMessageA(edit, EM_SETSEL, 0, -1);
}

void TreeList::PostEditor() { CloseEditor(true); }

void TreeList::CancelEditor() {
  if (!Editing()) return;
  // Handlers that took the typed values hear the row's value again.
  SetWindowTextA(editor_->Edit().Handle(), editOriginal_.c_str());
  // Closes after the text was set back, since EditorTextChanged ignores changes once no edit is
  // open.
  CloseEditor(false);
}

void TreeList::CloseEditor(bool commit) {
  if (!Editing() || editClosing_) return;
  TreeListNode* const node = editNode_;
  TreeListColumn* const column = editColumn_.Get();
  std::int32_t value = 0;
  {
    const ScopedFlag closing(editClosing_);
    value = EditValue();
    editNode_ = nullptr;
    editColumn_ = nullptr;
    const bool hadFocus = editor_->Edit().HandleAllocated() && GetFocus() == editor_->Edit().Handle();
    editor_->SetVisible(false);
    if (hadFocus && pane_->HandleAllocated()) ::SetFocus(pane_->Handle());
  }
  // The row takes the value with the editor wholly closed.
  if (commit && column && column->list_ == this) node->SetValue(column->Index(), value);
}

void TreeList::EditorTab(bool forward) {
  // Both are copied first because PostEditor clears them.
  TreeListNode* node = editNode_;
  TreeListColumn* column = editColumn_.Get();
  PostEditor();
  if (node && column && HasOption(TreeListOption::TabThrough)) {
    // The next editable cell: further along this row, else in the next row.
    const int step = forward ? 1 : -1;
    const int n = ColumnCount();
    int row = node->Index();
    int col = column->Index() + step;
    // Take columns 0 to 2 with 1 and 2 editable: Tab in row 4, column 2 starts at column 3, finds
    // nothing, goes on to row 5 from column 0 and opens column 1. A cell whose editor is refused
    // is passed over. Backward, the next row is searched from its last column, and beyond the
    // first or last row Items gives none, which ends the search.
    for (TreeListNode* r = node; r;) {
      for (; col >= 0 && col < n; col += step)
        if (Columns(col)->CanEdit() && ShowEditor(*r, *Columns(col))) return;
      if (r->Parent()) break;  // flat rows only
      row += step;
      r = Items(row);
      col = forward ? 0 : n - 1;
    }
  }
  if (Form* form = ParentForm())
    if (WinControl* next = form->FindNextControl(this, forward)) next->SetFocus();
}

// ---- the editor's windows ----------------------------------------------------------------------

void TreeListEditBox::CreateParams(classlib::CreateParams& params) {
  WinControl::CreateParams(params);
  params.systemClass = "EDIT";
  // Text wider than the cell scrolls. The EDIT is itself visible from the start; showing and
  // hiding is done on the editor window around it.
  params.style |= ES_AUTOHSCROLL | WS_VISIBLE;
}

void TreeListEditBox::WndProc(Message& m) {
  switch (m.msg) {
    case WM_GETDLGCODE:
      // Asks for all keys, so that dialog key handling leaves Tab, Enter, Escape and the arrows to
      // KeyDown.
      m.result = DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_HASSETSEL;
      return;
    case WM_CHAR:
      if (m.wParam == '\r' || m.wParam == '\t' || m.wParam == 0x1B) return;  // taken as keys, no beep
      break;
    case WM_KILLFOCUS:
      WinControl::WndProc(m);
      // Leaving the EDIT stores the edit. When CloseEditor itself moved the focus, Editing is
      // already false here.
      if (list_.Editing()) list_.PostEditor();
      return;
    default:
      break;
  }
  WinControl::WndProc(m);
}

void TreeListEditBox::KeyDown(WORD& key, ShiftState shift) {
  switch (key) {
    case VK_RETURN:
      list_.PostEditor();
      break;
    case VK_ESCAPE:
      list_.CancelEditor();
      break;
    case VK_TAB:
      list_.EditorTab(!shift.shift);
      break;
    case VK_UP:
      list_.EditorStep(1);
      break;
    case VK_DOWN:
      list_.EditorStep(-1);
      break;
    default:
      WinControl::KeyDown(key, shift);
      return;
  }
  key = 0;
}

TreeListSpinEditor::TreeListSpinEditor(TreeList& list) : TreeListPart(list) {
  SetVisible(false);
  // The list owns the EDIT, but its parent is this window, so its notifications arrive in WndProc
  // below.
  edit_ = &list.Make<TreeListEditBox>(list);
  edit_->SetParent(this);
}

void TreeListSpinEditor::CreateParams(classlib::CreateParams& params) {
  WinControl::CreateParams(params);
  params.style |= WS_CLIPCHILDREN;
}

void TreeListSpinEditor::HandleCreated() {
  upDown_ = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, Handle(), nullptr,
                            Application::Module(), nullptr);
  // The arrows only report steps; the value lives in the EDIT's text, so the up-down's own
  // position stays in the middle of a small range and both arrows always work.
  SendMessageA(upDown_, UDM_SETRANGE32, 0, 2);
  SendMessageA(upDown_, UDM_SETPOS32, 0, 1);
  Layout();
}

void TreeListSpinEditor::Layout() {
  if (!HandleAllocated()) return;
  RECT r{};
  GetClientRect(Handle(), &r);
  // The arrows are as wide as a scroll bar but take half the cell at most: if that is 17 pixels, a
  // cell of 100 leaves the EDIT 83, and one of 20 is split 10 and 10.
  const int arrows = std::min<int>(GetSystemMetrics(SM_CXVSCROLL), r.right / 2);
  edit_->SetBounds(0, 0, r.right - arrows, r.bottom);
  // WM_SIZE can come before HandleCreated has made the up-down; HandleCreated then lays out again.
  if (upDown_) MoveWindow(upDown_, r.right - arrows, 0, arrows, r.bottom, TRUE);
}

std::string TreeListSpinEditor::Text() {
  if (!edit_->HandleAllocated()) return {};
  const HWND edit = edit_->Handle();
  // One character more for the zero GetWindowTextA writes. The resize cuts to what was really
  // copied, as the length asked for can be too large.
  std::string text(static_cast<size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(edit, text.data(), static_cast<int>(text.size()))));
  return text;
}

void TreeListSpinEditor::SetTextQuietly(const std::string& text) {
  const ScopedFlag quiet(quiet_);
  SetWindowTextA(edit_->Handle(), text.c_str());
}

void TreeListSpinEditor::WndProc(Message& m) {
  switch (m.msg) {
    case WM_COMMAND:
      if (edit_->HandleAllocated() && reinterpret_cast<HWND>(m.lParam) == edit_->Handle()) {
        if (HIWORD(m.wParam) == EN_CHANGE && !quiet_) list_.EditorTextChanged();
        return;
      }
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(m.lParam);
      if (header->hwndFrom == upDown_ && header->code == UDN_DELTAPOS) {
        // The sign alone counts, so a held arrow whose delta grows still steps by 1.
        list_.EditorStep(reinterpret_cast<NMUPDOWN*>(m.lParam)->iDelta > 0 ? 1 : -1);
        m.result = 1;  // the up-down keeps its own position
        return;
      }
      break;
    }
    case WM_SIZE:
      WinControl::WndProc(m);
      Layout();
      return;
    case WM_DESTROY:
      // The up-down is destroyed along with its parent; HandleCreated makes another if the window
      // is created again.
      upDown_ = nullptr;
      break;
    default:
      break;
  }
  WinControl::WndProc(m);
}

// ---- registration ------------------------------------------------------------------------------

void RegisterTreeListClasses() {
  RegisterComponentClass<TreeList>("TreeList");
  RegisterComponentClass<TreeListColumn>("TreeListColumn");
  RegisterComponentClass<TreeListSpinColumn>("TreeListSpinColumn");
}

namespace {
// Initialising this constant runs the registration; the comma expression merely supplies its
// value.
const bool treeListClassesRegistered = (RegisterTreeListClasses(), true);
}

}  // namespace classlib
