/*
 * Gives controls their geometry, state and events, and ties the windowed ones to system windows.
 * Windows are made on demand, parents first: CreateWnd makes the window, then those of the
 * children, the tab order and the layout. ControlWindowProc finds a message's control in the
 * Attached map and calls WndProc, which handles the message, reflects it to the child it concerns
 * or leaves it to the class's original procedure. Bounds flow both ways: setters move the window,
 * and WM_WINDOWPOSCHANGED stores where it ended up. The map and the creation marker rely on
 * windows staying on their own thread.
 */
#include "classlib/Control.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "classlib/Actions.h"
#include "classlib/Application.h"
#include "classlib/Drag.h"
#include "classlib/FormResource.h"
#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "classlib/Scope.h"

namespace classlib {

LRESULT CALLBACK ControlWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

namespace {

// The control whose window CreateWindowEx is making: its first message attaches it.
thread_local WinControl* creatingControl = nullptr;

// Window property that ties a window to its control; per module, so that two copies of the
// library in one process never take each other's windows.
LPCSTR ControlProperty() {
  static const ATOM atom = [] {
    char name[64];
    std::snprintf(name, sizeof name, "ZentrelControl%p", static_cast<void*>(Application::Module()));
    return GlobalAddAtomA(name);
  }();
  // The property functions accept an atom in place of the name string, in the low word of the
  // pointer.
  return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(atom));
}

// The controls of this process by their windows, as the property marks them: asked at every
// message, which a window property, kept by the window server, would make a round trip each.
// Touched only on the thread of the windows, which is the host's user-interface thread, and
// at unloading: no lock.
std::unordered_map<HWND, WinControl*>& Attached() {
  static std::unordered_map<HWND, WinControl*> attached;
  return attached;
}

// Original window procedures of the classes registered for our controls, by our class name.
std::map<std::string, WNDPROC>& ClassProcedures() {
  static std::map<std::string, WNDPROC> procedures;
  return procedures;
}

// Registers (once) the class a control's window is made of: the system's class with our window
// procedure in front of its own, or a plain class of our own.
std::string RegisterControlClass(const CreateParams& params) {
  char name[96];
  // Controls of equal class style share one plain class: style 3 gives Zentrel.Window.3, while the
  // system class EDIT gives Zentrel.EDIT.
  if (params.systemClass.empty()) std::snprintf(name, sizeof name, "Zentrel.Window.%x", params.classStyle);
  else std::snprintf(name, sizeof name, "Zentrel.%s", params.systemClass.c_str());
  auto& procedures = ClassProcedures();
  if (procedures.count(name)) return name;

  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  if (params.systemClass.empty()) {
    wc.style = params.classStyle;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  } else {
    // Must come before the lookup: the classes of the common controls are unknown to
    // GetClassInfoExA until they are registered.
    Application::InitCommonControls();
    if (!GetClassInfoExA(nullptr, params.systemClass.c_str(), &wc))
      RaiseLastOSError("Window class " + params.systemClass);
    wc.cbSize = sizeof wc;
    // A global class would be visible to every module in the process; the copy belongs to this
    // module alone.
    wc.style &= ~CS_GLOBALCLASS;
  }
  // Read before the field is overwritten: DefaultHandler later passes on to this procedure
  // whatever a control does not handle.
  const WNDPROC original = wc.lpfnWndProc;
  wc.lpfnWndProc = ControlWindowProc;
  wc.hInstance = Application::Module();
  wc.lpszClassName = name;
  wc.lpszMenuName = nullptr;
  // A class of this name that this module has registered already is used as it stands; only its
  // original procedure is noted again.
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    RaiseLastOSError(std::string("Window class ") + name);
  procedures[name] = original;
  return name;
}

WNDPROC OriginalProcedureOf(HWND window) {
  char name[96] = {};
  GetClassNameA(window, name, sizeof name);
  auto& procedures = ClassProcedures();
  auto it = procedures.find(name);
  // The class name leads back to the original procedure. Windows of classes not registered here
  // get the system's default one.
  return it == procedures.end() ? DefWindowProcA : it->second;
}

}  // namespace

void WinControl::ModuleUnloading() {
  // The outermost windows of the library's controls: their children go with them.
  std::vector<HWND> outermost;
  for (const auto& [window, control] : Attached()) {
    // DestroyWindow works only on windows of the calling thread, so the others are passed over.
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) continue;
    if (!Attached().count(GetAncestor(window, GA_PARENT))) outermost.push_back(window);
  }
  // Destroyed only after the walk, since each destroyed window detaches its control and so erases
  // entries from the map.
  for (HWND window : outermost) DestroyWindow(window);
  auto& procedures = ClassProcedures();
  // The classes come after the windows, because a class cannot be unregistered while a window of
  // it exists.
  for (const auto& [name, original] : procedures) UnregisterClassA(name.c_str(), Application::Module());
  procedures.clear();
}

ShiftState KeyboardShiftState() {
  // A negative result means that the key is down. The state is that of the input message last
  // taken from the queue, not of the keyboard at this instant.
  return {GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
}

// ------------------------------------------------------------------------------ Control ---

Control::Control() = default;

Control::~Control() {
  // A windowed control has left its parent already in ~WinControl, so this serves the controls
  // without a window.
  if (parent_) parent_->RemoveControl(*this);
}

void Control::SetParent(WinControl* parent) {
  if (parent_ == parent) return;
  if (parent == this) throw Exception("A control cannot be its own parent");
  // Leaving the old parent destroys the control's window, if it has one; InsertControl makes a new
  // one when the new parent has a window.
  if (parent_) parent_->RemoveControl(*this);
  if (parent) parent->InsertControl(*this);
}

Form* Control::ParentForm() const {
  // The walk starts at the control itself, so a form is its own parent form.
  for (const Control* c = this; c; c = c->parent_)
    if (auto* form = dynamic_cast<Form*>(const_cast<Control*>(c))) return form;
  return nullptr;
}

void Control::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  UpdateBounds(left, top, width, height);
  RequestAlign();
}

// Stores the bounds without asking the parent to align, which is why AlignControls places children
// through it and not through SetBounds. Negative sizes become 0: a width of -5 is stored as 0.
void Control::UpdateBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
}

SIZE Control::ClientSize() const { return {width_, height_}; }

void Control::SetAlign(Align align) {
  if (align_ == align) return;
  align_ = align;
  RequestAlign();
}

void Control::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  VisibleChanged();
  RequestAlign();
}

void Control::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  EnabledChanged();
}

void Control::SetCaption(const std::string& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  CaptionChanged();
}

PopupMenu* Control::GetPopupMenu() const { return popupMenu_.Get(); }
void Control::SetPopupMenu(PopupMenu* menu) { popupMenu_ = menu; }

Action* Control::GetAction() const { return action_.Get(); }

void Control::SetAction(Action* action) { action_.Set(action); }

// Takes over the action's state through the setters, which do nothing for a value that is
// unchanged. The action's image index and visibility are not copied here.
void Control::ActionChanged() {
  const Action* action = action_.Get();
  if (!action) return;
  SetCaption(action->Caption());
  SetEnabled(action->Enabled());
  SetHint(action->Hint());
  SetHelpContext(action->HelpContext());
}

void Control::Click() {
  // A linked action takes the place of OnClick altogether: even when it is disabled and Execute
  // answers false, OnClick does not run.
  if (Action* action = action_.Get()) action->Execute();
  else if (OnClick) OnClick(*this);
}

POINT Control::ClientToScreen(POINT p) const {
  // Each level adds its own offset: point (3, 4) in a control at (10, 20) is (13, 24) in the
  // parent, which carries on from there. ScreenToClient lets the parent go first and then
  // subtracts.
  POINT r{p.x + left_, p.y + top_};
  return parent_ ? parent_->ClientToScreen(r) : r;
}

POINT Control::ScreenToClient(POINT p) const {
  POINT r = parent_ ? parent_->ScreenToClient(p) : p;
  return {r.x - left_, r.y - top_};
}

void Control::RequestAlign() {
  if (parent_) parent_->AlignControls();
}

bool Control::DragOver(Control& source, int x, int y, DragState state) {
  bool accept = false;
  if (OnDragOver) {
    // With a handler the answer starts as yes and the handler has to refuse; without one the drag
    // is refused.
    accept = true;
    OnDragOver(*this, source, x, y, state, accept);
  }
  return accept;
}

void Control::DragDrop(Control& source, int x, int y) {
  if (OnDragDrop) OnDragDrop(*this, source, x, y);
}

void Control::EndDrag(Control*, int, int) {}

void Control::BeginAutoDrag() { DragManager::BeginDrag(*this, false); }

bool Control::SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) {
  if (name == "Left") SetLeft(reader.Integer(value));
  else if (name == "Top") SetTop(reader.Integer(value));
  else if (name == "Width") SetWidth(reader.Integer(value));
  else if (name == "Height") SetHeight(reader.Integer(value));
  else if (name == "Align")
    SetAlign(reader.Enum<Align>(value, {{"None", Align::None},
                                        {"Top", Align::Top},
                                        {"Bottom", Align::Bottom},
                                        {"Left", Align::Left},
                                        {"Right", Align::Right},
                                        {"Client", Align::Client}}));
  else if (name == "Visible") SetVisible(reader.Boolean(value));
  else if (name == "Enabled") SetEnabled(reader.Boolean(value));
  else if (name == "Caption") SetCaption(reader.String(value));
  else if (name == "Hint") SetHint(reader.String(value));
  else if (name == "ShowHint") SetShowHint(reader.Boolean(value));
  else if (name == "HelpContext") SetHelpContext(static_cast<DWORD>(reader.Integer(value)));
  else if (name == "DragMode")
    SetDragMode(reader.Enum<DragMode>(value, {{"Manual", DragMode::Manual}, {"Automatic", DragMode::Automatic}}));
  else if (name == "PopupMenu") SetPopupMenu(reader.Reference<PopupMenu>(value));
  else if (name == "Action") SetAction(reader.Reference<Action>(value));
  else if (name == "OnDragOver") OnDragOver = reader.Handler<DragOverEvent>(value);
  else if (name == "OnDragDrop") OnDragDrop = reader.Handler<DragDropEvent>(value);
  else if (name == "OnClick") OnClick = reader.Handler<ControlEvent>(value);
  else if (name == "OnDblClick") OnDblClick = reader.Handler<ControlEvent>(value);
  else if (name == "OnKeyDown") OnKeyDown = reader.Handler<KeyEvent>(value);
  else return Component::SetProperty(name, value, reader);
  return true;
}

// --------------------------------------------------------------------------- WinControl ---

WinControl::WinControl() = default;

WinControl::~WinControl() {
  // Freed without the tear-down step (a control on the stack): the window must not outlive it.
  if (handle_) {
    HWND window = handle_;
    // Detached and given back its original procedure before it is destroyed: the messages that
    // DestroyWindow sends must not reach an object whose derived parts are gone.
    Detach();
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OriginalProcedureOf(window)));
    DestroyWindow(window);
  }
  // Leaves the parent while this is still a windowed control (its tab list holds it as one).
  if (Parent()) Parent()->RemoveControl(*this);
  // Children are not owned through this list. They only forget the parent, so that their
  // destructors do not call back into it.
  for (Control* c : controls_) c->parent_ = nullptr;
  controls_.clear();
  tabList_.clear();
}

void WinControl::BeforeDestruction() {
  // Marks the control as going first, which keeps AlignControls from laying out children while the
  // windows are taken down.
  Control::BeforeDestruction();
  DestroyHandle();
}

HWND WinControl::Handle() {
  HandleNeeded();
  return handle_;
}

void WinControl::HandleNeeded() {
  if (handle_) return;
  if (Parent()) Parent()->HandleNeeded();
  // Asked again because the parent's CreateWnd makes the windows of its children, this one
  // included.
  if (!handle_) CreateHandle();
}

void WinControl::CreateHandle() {
  if (!handle_) CreateWnd();
}

void WinControl::CreateParams(classlib::CreateParams& params) {
  params.caption = Caption();
  params.style = WS_CHILD | WS_CLIPSIBLINGS;
  if (Visible()) params.style |= WS_VISIBLE;
  if (!Enabled()) params.style |= WS_DISABLED;
  if (tabStop_) params.style |= WS_TABSTOP;
  params.x = Left();
  params.y = Top();
  params.width = Width();
  params.height = Height();
  // Handle makes the parent's window if it is not there yet. The foreign window in parentWindow_
  // counts only for a control without a parent control.
  params.parent = Parent() ? Parent()->Handle() : parentWindow_;
}

void WinControl::CreateWindowHandle(const classlib::CreateParams& params) {
  const std::string className = RegisterControlClass(params);
  HWND window = nullptr;
  {
    // The window receives messages before CreateWindowExA returns; this tells ControlWindowProc
    // which control they are for.
    const ScopedValue creating(creatingControl, this);
    const ScopedFlag creatingWindow(creatingWindow_);
    window =
        CreateWindowExA(params.exStyle, className.c_str(), params.caption.c_str(), params.style, params.x, params.y,
                        params.width, params.height, params.parent, nullptr, Application::Module(), nullptr);
  }
  if (!window) RaiseLastOSError("Cannot create the window of " + Name());
  // Does nothing when ControlWindowProc has attached the window during creation.
  if (!handle_) Attach(window);
}

void WinControl::CreateWnd() {
  classlib::CreateParams params;
  CreateParams(params);
  if ((params.style & WS_CHILD) && !params.parent) throw Exception("Control " + Name() + " has no parent window");
  CreateWindowHandle(params);
  if (HFONT font = GetFont()) SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Walked by index, since making a child's window may run code that changes the list, and that
  // would invalidate an iterator.
  for (size_t i = 0; i < controls_.size(); ++i)
    if (auto* child = dynamic_cast<WinControl*>(controls_[i])) child->HandleNeeded();
  // Tab order and layout act on the children's windows and so follow their creation; HandleCreated
  // comes last and finds everything in place.
  ApplyTabOrder();
  AlignControls();
  HandleCreated();
}

void WinControl::DestroyHandle() {
  if (!handle_) return;
  // The system would destroy child windows along with this one; going through them first lets each
  // control take down its own.
  for (size_t i = 0; i < controls_.size(); ++i)
    if (auto* child = dynamic_cast<WinControl*>(controls_[i])) child->DestroyHandle();
  DestroyWindowHandle();
}

void WinControl::DestroyWindowHandle() {
  if (!handle_) return;
  if (!DestroyWindow(handle_)) RaiseLastOSError("Cannot destroy the window of " + Name());
  // WM_NCDESTROY has normally detached the control by now, and then this returns at once.
  Detach();
}

// Has the creation parameters read anew, for settings that a window takes only when it is made.
// Without a window nothing is due, since the next creation reads them anyway.
void WinControl::RecreateWnd() {
  if (!handle_) return;
  DestroyHandle();
  HandleNeeded();
}

void WinControl::Attach(HWND window) {
  handle_ = window;
  defaultProc_ = OriginalProcedureOf(window);
  SetPropA(window, ControlProperty(), this);
  // Messages are matched to controls through this map, so it must change together with handle_;
  // Detach undoes both.
  Attached()[window] = this;
}

void WinControl::Detach() {
  if (!handle_) return;
  RemovePropA(handle_, ControlProperty());
  Attached().erase(handle_);
  handle_ = nullptr;
}

void WinControl::SetParentWindow(HWND window) {
  if (parentWindow_ == window) return;
  if (Parent()) {
    // Only remembered, because CreateParams prefers the window of the parent control.
    parentWindow_ = window;
    return;
  }
  // Between two existing host windows the window itself is moved and keeps its state. When either
  // is missing it is destroyed instead, and made under the new host when next needed.
  if (handle_ && parentWindow_ && window) {
    parentWindow_ = window;
    ::SetParent(handle_, window);
    return;
  }
  DestroyHandle();
  parentWindow_ = window;
}

WinControl* WinControl::FromHandle(HWND window) {
  if (!window) return nullptr;
  // Only this process's own windows are in the map: another process with this library at the
  // same address marks its windows alike (a drag passes over them), an address there, not here.
  const auto it = Attached().find(window);
  return it == Attached().end() ? nullptr : it->second;
}

WinControl* WinControl::FindControl(HWND window) {
  // Starts at the window itself and climbs, so that an inner window a system control made for
  // itself leads to the control around it.
  for (HWND w = window; w; w = GetParent(w))
    if (WinControl* c = FromHandle(w)) return c;
  return nullptr;
}

LRESULT WinControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(Handle(), msg, wParam, lParam);
}

void WinControl::InsertControl(Control& control) {
  controls_.push_back(&control);
  // Set before the window is made: CreateParams takes the parent window from here.
  control.parent_ = this;
  if (auto* win = dynamic_cast<WinControl*>(&control)) {
    tabList_.push_back(win);
    // If this control has no window yet, its CreateWnd makes the child's later.
    if (handle_) win->HandleNeeded();
  }
  control.RequestAlign();
}

void WinControl::RemoveControl(Control& control) {
  // The window of a leaving control is a child of this one, so it is destroyed here. A parent that
  // is itself being destroyed skips this and the layout below.
  for (WinControl* win : tabList_)
    if (win == &control && !Destroying()) win->DestroyHandle();
  tabList_.erase(std::remove_if(tabList_.begin(), tabList_.end(),
                                [&](WinControl* win) { return static_cast<Control*>(win) == &control; }),
                 tabList_.end());
  controls_.erase(std::remove(controls_.begin(), controls_.end(), &control), controls_.end());
  control.parent_ = nullptr;
  if (!Destroying()) AlignControls();
}

int WinControl::TabOrder() const {
  if (!Parent()) return -1;
  const auto& list = Parent()->tabList_;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void WinControl::SetTabOrder(int order) {
  if (!Parent()) return;
  auto& list = Parent()->tabList_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // The limit is taken after the removal. In a list of four, moving the first control to 2 makes
  // it the third, and an order of 99 becomes 3, the last place.
  order = std::clamp(order, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + order, this);
  Parent()->ApplyTabOrder();
}

// The system walks child windows in z-order (screen readers, dialog navigation): keep it in
// tab order.
void WinControl::ApplyTabOrder() {
  if (!handle_) return;
  // The first control goes to the top and each further one behind the one before it; controls
  // without a window are passed over.
  HWND after = HWND_TOP;
  for (WinControl* c : tabList_) {
    if (!c->handle_) continue;
    SetWindowPos(c->handle_, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    after = c->handle_;
  }
}

bool WinControl::Focused() const { return handle_ && GetFocus() == handle_; }

void WinControl::SetFocus() { ::SetFocus(Handle()); }

WinControl* WinControl::FindNextControl(WinControl* current, bool forward) const {
  std::vector<WinControl*> order;
  auto collect = [&](auto& self, const WinControl& parent) -> void {
    for (WinControl* c : parent.tabList_) {
      // A hidden or disabled control is left out with everything inside it, since its children
      // cannot take the focus either.
      if (!c->Visible() || !c->Enabled()) continue;
      if (c->tabStop_) order.push_back(c);
      self(self, *c);
    }
  };
  collect(collect, *this);
  if (order.empty()) return nullptr;
  auto it = std::find(order.begin(), order.end(), current);
  // A control outside the order, or none, starts at the first stop, or at the last when going
  // backward.
  if (it == order.end()) return forward ? order.front() : order.back();
  const size_t n = order.size();
  const size_t i = static_cast<size_t>(it - order.begin());
  // Wraps at both ends. With three stops, forward from index 2 gives 3 % 3 = 0, and backward from
  // 0 gives 2 % 3 = 2; adding n first keeps the unsigned index from running below zero.
  return order[forward ? (i + 1) % n : (i + n - 1) % n];
}

void WinControl::SetBounds(int left, int top, int width, int height) { Control::SetBounds(left, top, width, height); }

void WinControl::UpdateBounds(int left, int top, int width, int height) {
  // Compared before the base call overwrites the old size.
  const bool resized = width != Width() || height != Height();
  Control::UpdateBounds(left, top, width, height);
  if (handle_) SetWindowPos(handle_, nullptr, Left(), Top(), Width(), Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  else if (resized) AlignControls();  // with a window, its WM_SIZE does it
}

SIZE WinControl::ClientSize() const {
  if (handle_) {
    RECT r{};
    GetClientRect(handle_, &r);
    return {r.right - r.left, r.bottom - r.top};
  }
  return Control::ClientSize();
}

RECT WinControl::AlignRect() const {
  const SIZE size = ClientSize();
  return {0, 0, size.cx, size.cy};
}

void WinControl::AlignControls() {
  // Placing a child can ask for alignment again, so a nested call returns at once. While loading,
  // the layout waits for Loaded, when the children and their properties have been read.
  if (aligning_ || Loading() || Destroying()) return;
  const ScopedFlag aligning(aligning_);
  RECT r = AlignRect();
  // Earlier kinds cut their strip off the space left for later ones. In 200 by 100, a top control
  // 20 high gets the full width, a left one 50 wide gets (0, 20) with size 50 by 80, and a client
  // one gets the remaining 150 by 80 at (50, 20). Controls of one kind follow the order of
  // controls_.
  for (Align kind : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
    for (size_t i = 0; i < controls_.size(); ++i) {
      Control& c = *controls_[i];
      if (c.GetAlign() != kind || !c.Visible()) continue;
      // Controls larger than the space turn the remaining rectangle inside out; the size handed on
      // is then 0, not negative.
      const int w = std::max<int>(r.right - r.left, 0);
      const int h = std::max<int>(r.bottom - r.top, 0);
      switch (kind) {
        case Align::Top:
          c.UpdateBounds(r.left, r.top, w, c.Height());
          // Read again after placing, because the window may have settled on a height other than
          // the one asked for.
          r.top += c.Height();
          break;
        case Align::Bottom:
          c.UpdateBounds(r.left, r.bottom - c.Height(), w, c.Height());
          r.bottom -= c.Height();
          break;
        case Align::Left:
          c.UpdateBounds(r.left, r.top, c.Width(), h);
          r.left += c.Width();
          break;
        case Align::Right:
          c.UpdateBounds(r.right - c.Width(), r.top, c.Width(), h);
          r.right -= c.Width();
          break;
        case Align::Client:
          // The rectangle is not reduced, so several client controls lie over one another in the
          // same space.
          c.UpdateBounds(r.left, r.top, w, h);
          break;
        case Align::None:
          break;
      }
    }
  }
}

void WinControl::SetVisible(bool visible) { Control::SetVisible(visible); }

void WinControl::VisibleChanged() {
  // SW_SHOWNA shows the window without activating it, so the focus stays where it is.
  if (handle_) ShowWindow(handle_, Visible() ? SW_SHOWNA : SW_HIDE);
}

void WinControl::EnabledChanged() {
  if (handle_) EnableWindow(handle_, Enabled());
}

void WinControl::CaptionChanged() {
  if (handle_) SetWindowTextA(handle_, Caption().c_str());
}

POINT WinControl::ClientToScreen(POINT p) const {
  // Without a window the position is worked out from the stored bounds, up through the parents.
  if (!handle_) return Control::ClientToScreen(p);
  ::ClientToScreen(handle_, &p);
  return p;
}

POINT WinControl::ScreenToClient(POINT p) const {
  if (!handle_) return Control::ScreenToClient(p);
  ::ScreenToClient(handle_, &p);
  return p;
}

HFONT WinControl::GetFont() const {
  Form* form = ParentForm();
  // Outside a form there is no font to give, and CreateWnd then leaves the window with its default
  // one.
  return form ? form->FontHandle() : nullptr;
}

bool WinControl::SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) {
  if (name == "TabOrder") SetTabOrder(reader.Integer(value));
  else if (name == "TabStop") SetTabStop(reader.Boolean(value));
  else return Control::SetProperty(name, value, reader);
  return true;
}

bool WinControl::AcceptChild(Component& child) {
  auto* control = dynamic_cast<Control*>(&child);
  if (!control) return false;
  // Makes this control the visual parent; ownership of the child is not touched.
  control->SetParent(this);
  return true;
}

void WinControl::Loaded() {
  // Ends the loading state first; AlignControls would otherwise return without doing anything.
  Control::Loaded();
  AlignControls();
}

void WinControl::DefaultHandler(Message& m) {
  m.result = CallWindowProcA(defaultProc_ ? defaultProc_ : DefWindowProcA, handle_, m.msg, m.wParam, m.lParam);
}

void WinControl::ReflectToChild(Message& m, HWND child) {
  // Windows send many notifications to their parent; this returns them to the control they
  // concern, so a button gets its own WM_COMMAND as CN_BASE + WM_COMMAND. A null handle, as in a
  // menu's command, a window without a control and this window itself get the default handling.
  if (child && child != handle_ && FromHandle(child))
    m.result = SendMessageA(child, CN_BASE + m.msg, m.wParam, m.lParam);
  else DefaultHandler(m);
}

// Offers the key to a form with key preview first, then to the control. A handler swallows the key
// by setting it to 0, which makes the answer true; a key changed to another value goes on to the
// default handling through wParam.
bool WinControl::DoKeyDown(Message& m) {
  WORD key = static_cast<WORD>(m.wParam);
  const ShiftState shift = KeyboardShiftState();
  Form* form = ParentForm();
  if (form && form != this && form->KeyPreview()) {
    form->KeyDown(key, shift);
    if (key == 0) return true;
  }
  KeyDown(key, shift);
  if (key == 0) return true;
  m.wParam = key;
  return false;
}

void WinControl::KeyDown(WORD& key, ShiftState shift) {
  if (OnKeyDown) OnKeyDown(*this, key, shift);
}

// Moves the focus on Tab. Application sends this message before it dispatches the key: a result of
// 1 ends the key there, and 0 lets it go its normal way.
void WinControl::CNKeyDown(Message& m) {
  m.result = 0;
  if (m.wParam != VK_TAB || !handle_) return;
  const ShiftState shift = KeyboardShiftState();
  if (shift.ctrl || shift.alt) return;
  // A control that wants Tab for itself, as a multi-line edit may, keeps it.
  if (SendMessageA(handle_, WM_GETDLGCODE, m.wParam, 0) & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return;
  Form* form = ParentForm();
  if (!form) return;
  if (WinControl* next = form->FindNextControl(this, !shift.shift)) {
    next->SetFocus();
    m.result = 1;
  }
}

void WinControl::ContextPopup(Message& m) {
  PopupMenu* menu = GetPopupMenu();
  if (!menu || !menu->AutoPopup()) {
    // DefWindowProc hands this message on to the parent window, so the menu of an outer control
    // can still appear.
    DefaultHandler(m);
    return;
  }
  // The words are signed, since screen coordinates are negative left of or above the primary
  // monitor: 0xFFF6 is -10, not 65526.
  POINT at{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
  if (m.lParam == -1) at = ClientToScreen(POINT{0, 0});  // from the keyboard
  menu->Popup(at.x, at.y, *this);
  m.result = 1;
}

void WinControl::WndProc(Message& m) {
  // Dragging sees each message first, and one it deals with goes no further.
  if (DragManager::HandleMessage(*this, m)) return;
  switch (m.msg) {
    case WM_NCDESTROY:
      // This is the window's last message. The original procedure needs it to clean up, and
      // DefaultHandler needs handle_, so the control detaches afterwards.
      DefaultHandler(m);
      Detach();
      return;
    case WM_WINDOWPOSCHANGED: {
      // Stored first: the WM_SIZE that the default handling sends may resize again.
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(m.lParam);
      // Changes of z-order or visibility alone carry both flags and leave the stored bounds as
      // they are.
      if (!(pos->flags & SWP_NOMOVE) || !(pos->flags & SWP_NOSIZE)) {
        RECT r{};
        GetWindowRect(handle_, &r);
        // Bounds are kept relative to the parent for child windows only. GetParent also answers
        // the owner of a popup window, hence the test of the style; such a window keeps screen
        // coordinates.
        if (HWND parent = GetParent(handle_); parent && (GetWindowLongA(handle_, GWL_STYLE) & WS_CHILD))
          MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        // The base version only stores the bounds; the override would call SetWindowPos from
        // within the message that reports the move.
        Control::UpdateBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
      }
      DefaultHandler(m);
      return;
    }
    case WM_SIZE:
      DefaultHandler(m);
      AlignControls();
      return;
    case WM_COMMAND:
      ReflectToChild(m, reinterpret_cast<HWND>(m.lParam));
      return;
    case WM_NOTIFY:
      ReflectToChild(m, reinterpret_cast<const NMHDR*>(m.lParam)->hwndFrom);
      return;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(m.lParam);
      // For a menu, hwndItem holds a menu handle and not a window, so there is no child to reflect
      // to.
      if (item->CtlType == ODT_MENU) DefaultHandler(m);
      else ReflectToChild(m, item->hwndItem);
      return;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The scroll bars that belong to a window itself send a null lParam and so get the default
      // handling.
      ReflectToChild(m, reinterpret_cast<HWND>(m.lParam));
      return;
    case CN_CTLCOLORSTATIC:
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORBTN:
    case CN_BASE + WM_CTLCOLORLISTBOX:
      // Not coloured by the control itself: the system's colours, as its parent would give.
      m.result = DefWindowProcA(GetParent(handle_), m.msg - CN_BASE, m.wParam, m.lParam);
      return;
    case WM_CONTEXTMENU:
      ContextPopup(m);
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (!DoKeyDown(m)) DefaultHandler(m);
      return;
    case CN_KEYDOWN:
      CNKeyDown(m);
      return;
    case WM_LBUTTONDOWN:
      // The press begins a drag in place of its usual effect. While a drag is under way or
      // pending, it gets the default handling.
      if (GetDragMode() == DragMode::Automatic && !DragManager::Dragging() && !DragManager::Pending()) {
        BeginAutoDrag();
        return;
      }
      DefaultHandler(m);
      return;
    case WM_LBUTTONDBLCLK:
      DefaultHandler(m);
      if (OnDblClick) OnDblClick(*this);
      return;
    default:
      // Reflected messages that no control handled end here, as the original procedure does not
      // know these numbers. For a key, 0 means that it was not dealt with and is dispatched as
      // usual.
      if (m.msg >= CN_BASE && m.msg < CN_BASE + 0x400) {
        m.result = 0;
        return;
      }
      DefaultHandler(m);
  }
}

// The one window procedure of every control: no exception may leave it.
LRESULT CALLBACK ControlWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  WinControl* control = WinControl::FromHandle(window);
  if (!control && creatingControl) {
    // Cleared at the first message, so that another window made during this creation is not
    // attached to the same control.
    control = std::exchange(creatingControl, nullptr);
    control->Attach(window);
  }
  // Reached by a window whose control has detached or that never had one; its class's original
  // procedure serves it.
  if (!control) return CallWindowProcA(OriginalProcedureOf(window), window, msg, wParam, lParam);
  Message m{msg, wParam, lParam, 0};
  // A form freed while the message is handled goes once the outermost of its calls returns.
  Form* const form = control->ParentForm();
  std::optional<Form::InUse> inUse;
  if (form) inUse.emplace(*form);
  try {
    control->WndProc(m);
  } catch (...) {
    Application::HandleException();
  }
  return m.result;
}

}  // namespace classlib
