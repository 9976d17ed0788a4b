#include "window/basechld.h"

#include <algorithm>
#include <cstdint>

#include "classlib/Exceptions.h"
#include "classlib/Scope.h"

using classlib::OleCheck;

classlib::ComPtr<vuriro::IPTManager> HostManager;

vuriro::IPTManager& TheHostManager() {
  if (!HostManager) throw classlib::Exception("The host is not known");
  return *HostManager.Get();
}

namespace {

// Visible child window that clips its siblings and children, and nothing else.
constexpr DWORD kDockedStyle = 0x56000000;

// A container smaller than its own frames would give a negative size; it becomes 0.
int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, INT32_MAX)); }

}  // namespace

TFormBaseChild::TFormBaseChild(vuriro::IPTDockForm* dockForm) : FDockForm(dockForm) {
  if (!FDockForm) throw classlib::Exception("A docked form needs the plug-in's dock form");
  SetParentWindow(ContainerWindow());
}

classlib::ComPtr<vuriro::IPTContainer> TFormBaseChild::Container() {
  classlib::ComPtr<vuriro::IPTContainer> container;
  OleCheck(FDockForm->GetContainer(container.Out()));
  if (!container) throw classlib::Exception("The plug-in has no container");
  return container;
}

HWND TFormBaseChild::ContainerWindow() {
  HWND window = nullptr;
  OleCheck(Container()->Window(&window));
  return window;
}

void TFormBaseChild::FormResources(std::vector<std::string>& names) const {
  Form::FormResources(names);
  names.push_back("TFORMBASECHILD");
}

void TFormBaseChild::RegisterHandlers(classlib::HandlerTable& handlers) {
  Form::RegisterHandlers(handlers);
  handlers.Add("FormKeyDown", this, &TFormBaseChild::FormKeyDown);
}

void TFormBaseChild::CreateParams(classlib::CreateParams& params) {
  Form::CreateParams(params);
  // Replaces the whole style, so whatever style bits the base class chose are dropped.
  params.style = kDockedStyle;
}

void TFormBaseChild::CreateHandle() {
  // A form the host freed while one of its calls went on gets no system window again.
  if (Released()) throw classlib::Exception("The Zentrel window was freed");
  // Whatever parent window was set before, the window goes under the container's.
  SetParentWindow(ContainerWindow());
  Form::CreateHandle();
  RequestAlign();
}

void TFormBaseChild::CreateWindowHandle(const classlib::CreateParams& params) {
  Form::CreateWindowHandle(params);
  // The container can be told the handle only once the base class has made the window.
  OleCheck(Container()->SetClientWindow(Handle()));
  RequestAlign();
}

void TFormBaseChild::DestroyWindowHandle() {
  // WinControl::DestroyHandle has taken the children's windows already on its way here. The pass
  // stays so that this form's order (children, then the form, then the container told 0) holds
  // whatever path reaches it; a child without a window costs nothing.
  const size_t count = ControlCount();
  // The count is tested again at each step because destroying a child's handle may shorten the
  // control list.
  for (size_t i = 0; i < count && i < ControlCount(); ++i)
    if (auto* child = dynamic_cast<classlib::WinControl*>(&Controls(i))) child->DestroyHandle();
  Form::DestroyWindowHandle();
  OleCheck(Container()->SetClientWindow(nullptr));
}

void TFormBaseChild::RequestAlign() {
  if (!HandleAllocated() || FAligning) return;
  const classlib::ScopedFlag aligning(FAligning);

  RECT r{};
  if (!GetWindowRect(ContainerWindow(), &r)) return;
  RECT p = r;
  MapWindowPoints(nullptr, ContainerWindow(), reinterpret_cast<POINT*>(&p), 2);
  // The left frame's thickness and the non-client height above the client area; the right
  // and bottom frames are taken to be as thick as the left one.
  const int64_t dx = p.left < 0 ? -int64_t{p.left} : int64_t{p.left};
  const int64_t dy = p.top < 0 ? -int64_t{p.top} : int64_t{p.top};
  const int64_t width = int64_t{r.right} - r.left - 2 * dx;
  const int64_t height = int64_t{r.bottom} - r.top - dy - dx;
  SetWindowPos(Handle(), nullptr, 0, 0, ClampToInt(width), ClampToInt(height), SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFormBaseChild::FormKeyDown(classlib::Component&, WORD& key, classlib::ShiftState) {
  if (key < 'A' || key > 'Z') return;
  // The low byte's top bit marks a key that is down.
  if (!(GetKeyState(VK_CONTROL) & 0x80) || !(GetKeyState(VK_MENU) & 0x80)) return;
  OleCheck(TheHostManager().ProcessShortcut(key));
  key = 0;
}

void TFormBaseChild::CNKeyDown(classlib::Message& m) {
  HWND focus = GetFocus();
  if (focus == Handle()) {
    Form::CNKeyDown(m);
    return;
  }
  // When another window has the focus, the message goes on to it and its answer becomes the
  // result.
  m.result = SendMessageA(focus, m.msg, m.wParam, m.lParam);
}

void TFormBaseChild::WMHelp(classlib::Message& m) {
  const auto* info = reinterpret_cast<const HELPINFO*>(m.lParam);
  if (!info) return;
  const LONG context = static_cast<LONG>(info->dwContextId);
  // The filter is asked for anew at each of its three tests, never kept from the first answer:
  // FDockForm is whatever object the form was built with, and the calls it receives, in this
  // order, are part of what the form does.
  LONG filter = 0;
  OleCheck(FDockForm->GetHelpContextFilter(&filter));
  bool passes = filter == 0;
  if (!passes) {
    OleCheck(FDockForm->GetHelpContextFilter(&filter));
    passes = filter == context;
  }
  OleCheck(FDockForm->GetHelpContextFilter(&filter));
  // A filter that blocks a request is reset, so it blocks just once: with filter 5, help for
  // context 7 is dropped, and the next request passes unless a filter is set again. A filter equal
  // to the context stays.
  if (filter != context) OleCheck(FDockForm->SetHelpContextFilter(0));
  if (passes) Form::WMHelp(m);
}
