/*
 * Runs a window that sits at the top of a control tree. ReadFormResources gathers resource names
 * and handlers from the derived class and passes them to the reader, and SetProperty takes the
 * properties. The border style decides the window's style bits in CreateParams, and FrameSize uses
 * the same bits to turn client sizes into outer sizes. WndProc answers sizing, help, erasing and
 * closing itself and leaves other messages to WinControl. Release and InUse share a counter, so
 * that a form freed during one of its own calls lives until the outermost call ends.
 */
#include "classlib/Forms.h"

#include "classlib/Application.h"
#include "classlib/Menus.h"

namespace classlib {

Form::Form() { SetVisible(false); }

Form::InUse::~InUse() {
  // Nested scopes count down first: with two on the stack the inner one leaves 1 and returns, and
  // the outer one reaches 0 and goes on if the form was released.
  if (--form_.inUse_ > 0 || !form_.releasedSelf_) return;
  // The owner moves to a local, so the form dies at the closing brace with its own member already
  // empty. Nothing may touch form_ after that.
  const Owned<Form> doomed = std::move(form_.releasedSelf_);
}

void Form::Release(Owned<Form> form) {
  if (!form) return;
  // Set before the in-use test, so calls still on the stack can already see Released().
  form->released_ = true;
  if (form->inUse_ == 0) return;  // freed as it leaves this scope
  // The reference is taken before the move, which empties `form`. The form then owns itself until
  // the last InUse breaks that cycle.
  Form& kept = *form;
  kept.releasedSelf_ = std::move(form);
}

void Form::FormResources(std::vector<std::string>&) const {}
void Form::RegisterHandlers(HandlerTable&) {}

// Both calls are virtual, so this has to run on a fully constructed object, as Create does; from a
// constructor the derived overrides would not be reached.
void Form::ReadFormResources() {
  HandlerTable handlers;
  RegisterHandlers(handlers);
  std::vector<std::string> names;
  FormResources(names);
  // Qualified, because the plain name would find this member function.
  classlib::ReadFormResources(*this, names, handlers);
}

void Form::SetBorderStyle(classlib::BorderStyle style) {
  if (borderStyle_ == style) return;
  borderStyle_ = style;
  RecreateWnd();
}

void Form::SetColor(Color color) {
  color_ = color;
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
}

// An existing window is measured; otherwise the frame is worked out from the style the window
// would get.
SIZE Form::FrameSize() const {
  if (HandleAllocated()) {
    HWND window = const_cast<Form*>(this)->Handle();
    RECT w{}, c{};
    GetWindowRect(window, &w);
    GetClientRect(window, &c);
    // A client rectangle starts at 0,0, so its right and bottom are its size: 400 outside and 384
    // inside give a frame of 16.
    return {(w.right - w.left) - c.right, (w.bottom - w.top) - c.bottom};
  }
  classlib::CreateParams params;
  const_cast<Form*>(this)->CreateParams(params);
  // Grown from an empty rectangle, the result is the frame alone: left -8 and right 8 give 16.
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, params.style, FALSE, params.exStyle);
  return {r.right - r.left, r.bottom - r.top};
}

void Form::SetClientWidth(int width) { SetWidth(width + FrameSize().cx); }
void Form::SetClientHeight(int height) { SetHeight(height + FrameSize().cy); }

WinControl* Form::ActiveControl() const {
  WinControl* c = FindControl(GetFocus());
  return c && c->ParentForm() == this ? c : nullptr;
}

void Form::CreateParams(classlib::CreateParams& params) {
  WinControl::CreateParams(params);
  // Assigned, not added: style bits set by the base class are dropped, while its other fields
  // stay.
  params.style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  params.exStyle = 0;
  switch (borderStyle_) {
    case classlib::BorderStyle::None:
      break;
    case classlib::BorderStyle::Single:
      params.style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_BORDER;
      break;
    case classlib::BorderStyle::Sizeable:
      params.style |= WS_OVERLAPPEDWINDOW;
      break;
    case classlib::BorderStyle::Dialog:
      params.style |= WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
      params.exStyle |= WS_EX_DLGMODALFRAME;
      break;
    case classlib::BorderStyle::ToolWindow:
      params.style |= WS_CAPTION | WS_SYSMENU;
      params.exStyle |= WS_EX_TOOLWINDOW;
      break;
    case classlib::BorderStyle::SizeToolWin:
      params.style |= WS_CAPTION | WS_THICKFRAME | WS_SYSMENU;
      params.exStyle |= WS_EX_TOOLWINDOW;
      break;
  }
  // WS_CHILD and WS_POPUP exclude each other, so the presence of a parent window picks one.
  if (ParentWindow()) {
    params.style |= WS_CHILD;
    params.parent = ParentWindow();
  } else {
    params.style |= WS_POPUP;
    params.parent = nullptr;
  }
}

void Form::VisibleChanged() {
  if (Visible()) ShowWindow(Handle(), SW_SHOW);
  else if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
}

void Form::WMHelp(Message& m) {
  // Set before any look-up, so the request counts as answered even when no help context is found.
  m.result = 1;
  const auto* info = reinterpret_cast<const HELPINFO*>(m.lParam);
  if (!info) return;
  DWORD context = 0;
  if (info->iContextType == HELPINFO_WINDOW) {
    for (Control* c = FindControl(static_cast<HWND>(info->hItemHandle)); c; c = c->Parent())
      if ((context = c->HelpContext()) != 0) break;
  } else if (MenuItem* item = MenuItem::FromCommand(static_cast<UINT>(info->iCtrlId))) {
    context = item->HelpContext();
  }
  if (context) Application::HelpContext(context);
}

void Form::WndProc(Message& m) {
  switch (m.msg) {
    case WM_SIZE:
      // The base class takes the new size before the children are aligned to it. A minimized
      // window has an empty client area, and aligning to that would squeeze them.
      WinControl::WndProc(m);
      // The size the window is made with is the one its maker asked for.
      if (m.wParam != SIZE_MINIMIZED && !CreatingWindow()) RequestAlign();
      return;
    case WM_HELP:
      WMHelp(m);
      return;
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(Handle(), &r);
      FillRect(reinterpret_cast<HDC>(m.wParam), &r, BrushOf(color_));
      m.result = 1;
      return;
    }
    case WM_CLOSE:
      // Not passed on to the default handling, which would destroy the window: closing hides a
      // top-level form, and an embedded one ignores the request.
      if (!ParentWindow()) Hide();
      return;
    default:
      WinControl::WndProc(m);
  }
}

bool Form::AcceptChild(Component& child) { return WinControl::AcceptChild(child) || !dynamic_cast<Control*>(&child); }

// ClientWidth and ClientHeight add the frame of the border style held at that moment, so
// BorderStyle has to come before them. "Font.Height" reaches the font as "Height", and an unknown
// font part gives false without asking the base class.
bool Form::SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) {
  if (name == "KeyPreview") SetKeyPreview(reader.Boolean(value));
  else if (name == "BorderStyle")
    SetBorderStyle(reader.Enum<classlib::BorderStyle>(value, {{"None", classlib::BorderStyle::None},
                                                              {"Single", classlib::BorderStyle::Single},
                                                              {"Sizeable", classlib::BorderStyle::Sizeable},
                                                              {"Dialog", classlib::BorderStyle::Dialog},
                                                              {"ToolWindow", classlib::BorderStyle::ToolWindow},
                                                              {"SizeToolWin", classlib::BorderStyle::SizeToolWin}}));
  else if (name == "Color") SetColor(Color::FromProperty(value, reader));
  else if (name.rfind("Font.", 0) == 0) return font_.SetProperty(name.substr(5), value, reader);
  else if (name == "ClientWidth") SetClientWidth(reader.Integer(value));
  else if (name == "ClientHeight") SetClientHeight(reader.Integer(value));
  // Design-time facts of the resource: the screen density it was laid out at and the text
  // height of its font there. The layout is kept in those pixels.
  else if (name == "PixelsPerInch") pixelsPerInch_ = reader.Integer(value);
  else if (name == "TextHeight") textHeight_ = reader.Integer(value);
  else if (name == "OldCreateOrder") oldCreateOrder_ = reader.Boolean(value);
  else return WinControl::SetProperty(name, value, reader);
  return true;
}

}  // namespace classlib
