// Controls: the visual components of a form. A windowed control is shown by a system window
// that comes and goes while the control lives; the window is made when first needed, under its
// parent's window, and destroying a parent's window destroys its children's windows, which come
// back with it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "classlib/ActionLink.h"
#include "classlib/Component.h"

namespace classlib {

class WinControl;
class PopupMenu;
class Action;
class Form;

// Notifications the library sends a control about its own window: the parent's WM_COMMAND,
// WM_NOTIFY, WM_DRAWITEM, ... come back to the child as CN_BASE + the message, and a key
// message the message loop takes from the queue reaches the nearest control as CN_KEYDOWN.
inline constexpr UINT CN_BASE = 0xBC00;
inline constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
inline constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;
inline constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
inline constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
inline constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
inline constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
inline constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
inline constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
inline constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
inline constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
inline constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
inline constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
inline constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;

struct Message {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
};

enum class Align { None, Top, Bottom, Left, Right, Client };
enum class DragMode { Manual, Automatic };
enum class DragState { Enter, Leave, Move };

struct ShiftState {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool operator==(const ShiftState&) const = default;
};
// The state of Shift, Ctrl and Alt now, for the thread's current message.
ShiftState KeyboardShiftState();

class Control;

using NotifyEvent = std::function<void(Component& sender)>;
using ControlEvent = std::function<void(Control& sender)>;
using KeyEvent = std::function<void(Component& sender, WORD& key, ShiftState shift)>;
using DragOverEvent =
    std::function<void(Control& sender, Control& source, int x, int y, DragState state, bool& accept)>;
using DragDropEvent = std::function<void(Control& sender, Control& source, int x, int y)>;

// What a control's system window is made from.
struct CreateParams {
  std::string caption;
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  HWND parent = nullptr;
  // The system's window class the control is shown by ("BUTTON", "msctls_progress32", ...);
  // empty for a window of the library's own that draws itself.
  std::string systemClass;
  UINT classStyle = CS_DBLCLKS;
};

class Control : public Component {
 public:
  Control();
  ~Control() override;

  WinControl* Parent() const { return parent_; }
  virtual void SetParent(WinControl* parent);
  // The form this control stands on, or none.
  Form* ParentForm() const;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  RECT BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }
  virtual void SetBounds(int left, int top, int width, int height);
  // Bounds given by the parent's layout: set without asking the parent to align again.
  void PlaceAt(int left, int top, int width, int height) { UpdateBounds(left, top, width, height); }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  // The client area's size (the whole control for one without a frame).
  virtual SIZE ClientSize() const;

  Align GetAlign() const { return align_; }
  void SetAlign(Align align);
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  const std::string& Caption() const { return caption_; }
  virtual void SetCaption(const std::string& caption);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint) { hint_ = hint; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show) { showHint_ = show; }
  DWORD HelpContext() const { return helpContext_; }
  void SetHelpContext(DWORD context) { helpContext_ = context; }
  DragMode GetDragMode() const { return dragMode_; }
  void SetDragMode(DragMode mode) { dragMode_ = mode; }

  // Opened by a right click (a context-menu request) over the control.
  PopupMenu* GetPopupMenu() const;
  void SetPopupMenu(PopupMenu* menu);
  // A control linked to an action follows its caption and enabled state; a click executes it.
  Action* GetAction() const;
  void SetAction(Action* action);

  // Mapping between this control's client coordinates and the screen.
  virtual POINT ClientToScreen(POINT p) const;
  virtual POINT ScreenToClient(POINT p) const;

  // Asks for the control's place among its aligned siblings to be worked out again.
  virtual void RequestAlign();

  // Drag and drop, as the drag manager drives it: the drag over this control (x, y in its
  // client coordinates); with no handler a control accepts nothing.
  virtual bool DragOver(Control& source, int x, int y, DragState state);
  virtual void DragDrop(Control& source, int x, int y);
  // The drag that began on this control ended; target is none when it was cancelled or refused.
  virtual void EndDrag(Control* target, int x, int y);
  // The drag of automatic drag mode, when the control is pressed; starts once the mouse moves.
  virtual void BeginAutoDrag();

  DragOverEvent OnDragOver;
  DragDropEvent OnDragDrop;
  ControlEvent OnClick;
  ControlEvent OnDblClick;
  KeyEvent OnKeyDown;

  bool SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) override;

  // Runs OnClick, or executes the linked action.
  virtual void Click();
  // The linked action changed its caption, enabled state, ...
  virtual void ActionChanged();

 protected:
  // The stored bounds, without asking the parent to align again.
  virtual void UpdateBounds(int left, int top, int width, int height);
  virtual void VisibleChanged() {}
  virtual void EnabledChanged() {}
  virtual void CaptionChanged() {}

 private:
  friend class WinControl;
  WinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  Align align_ = Align::None;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_;
  std::string hint_;
  bool showHint_ = false;
  DWORD helpContext_ = 0;
  DragMode dragMode_ = DragMode::Manual;
  ComponentRef<PopupMenu> popupMenu_;
  ActionLink action_{*this, [this] { ActionChanged(); }};
};

class WinControl : public Control {
 public:
  WinControl();
  ~WinControl() override;

  // The system window; made, with its parents' windows, when it does not exist.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded();
  // Destroys the system window and, first, those of the child controls.
  void DestroyHandle();
  // Destroys and makes again the system window, when it exists.
  void RecreateWnd();

  // A window that is not a control of this library, as the parent of a control without one.
  HWND ParentWindow() const { return parentWindow_; }
  void SetParentWindow(HWND window);

  // The child controls, in the order they were given this parent.
  size_t ControlCount() const { return controls_.size(); }
  Control& Controls(size_t index) const { return *controls_.at(index); }

  int TabOrder() const;
  void SetTabOrder(int order);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool stop) { tabStop_ = stop; }
  bool Focused() const;
  void SetFocus();
  // The next control (or previous) in tab order among this control's children, or none.
  WinControl* FindNextControl(WinControl* current, bool forward) const;

  // The control whose system window this is, or none (always none for another process's window).
  static WinControl* FromHandle(HWND window);
  // The nearest control of this library at or above the window.
  static WinControl* FindControl(HWND window);
  // As the library is unloaded: destroys the system windows that controls of this thread still
  // have (a window whose owner never freed it would otherwise call into code that is gone), then
  // unregisters the controls' window classes.
  static void ModuleUnloading();

  // Sends a message to the control's own window procedure (makes the window).
  LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

  void SetBounds(int left, int top, int width, int height) override;
  SIZE ClientSize() const override;
  void SetVisible(bool visible) override;
  POINT ClientToScreen(POINT p) const override;
  POINT ScreenToClient(POINT p) const override;

  // Works out the bounds of the aligned child controls in the client area.
  virtual void AlignControls();
  // The part of the client area that aligned children share.
  virtual RECT AlignRect() const;

  bool SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) override;
  bool AcceptChild(Component& child) override;
  void Loaded() override;
  void BeforeDestruction() override;

 protected:
  // The steps of making the system window, each replaceable.
  virtual void CreateHandle();
  virtual void CreateParams(classlib::CreateParams& params);
  virtual void CreateWindowHandle(const classlib::CreateParams& params);
  virtual void DestroyWindowHandle();
  // After the window is made: font, children, tab order.
  virtual void CreateWnd();
  // True while CreateWindowEx is at work for this control.
  bool CreatingWindow() const { return creatingWindow_; }
  virtual void HandleCreated() {}

  // The control's message handling; what it does not handle goes to DefaultHandler.
  virtual void WndProc(Message& message);
  // The system class's own window procedure.
  void DefaultHandler(Message& message);

  // Key handling of a WM_KEYDOWN/WM_SYSKEYDOWN: the form sees it first when it previews keys;
  // true when the key was taken.
  virtual bool DoKeyDown(Message& message);
  virtual void KeyDown(WORD& key, ShiftState shift);
  // CN_KEYDOWN: Tab and Shift+Tab move the focus unless the window wants them.
  virtual void CNKeyDown(Message& message);
  virtual void ContextPopup(Message& message);

  void VisibleChanged() override;
  void EnabledChanged() override;
  void CaptionChanged() override;
  void UpdateBounds(int left, int top, int width, int height) override;

  // The font this control's window shows its text in (the form's).
  virtual HFONT GetFont() const;

 private:
  friend class Control;
  friend LRESULT CALLBACK ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
  void InsertControl(Control& control);
  void RemoveControl(Control& control);
  void Attach(HWND window);
  void Detach();
  void ApplyTabOrder();
  void ReflectToChild(Message& message, HWND child);

  HWND handle_ = nullptr;
  HWND parentWindow_ = nullptr;
  WNDPROC defaultProc_ = nullptr;
  std::vector<Control*> controls_;
  std::vector<WinControl*> tabList_;
  bool tabStop_ = false;
  bool aligning_ = false;
  bool creatingWindow_ = false;
};

}  // namespace classlib
