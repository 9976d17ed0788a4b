/*
 * Plays the dock container with a top-level window of its own. MakeContainer builds a Container
 * through the core; the constructor registers the window class once, then creates and shows the
 * window. A plug-in asks Window for the handle and hands in its own through SetClientWindow, which
 * only records it. ContainerClients lets a test read those handles back, and the last Release
 * destroys the window in OnReleased.
 */
#include <mutex>
#include <stdexcept>

#include "testhost/Core.h"

namespace testhost::detail {

using classlib::ComPtr;
using namespace vuriro;

namespace {

constexpr const wchar_t* ContainerClass = L"ZentrelTestHostContainer";

void RegisterContainerClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.style = CS_HREDRAW | CS_VREDRAW;
    // The container paints nothing of its own: the docked window covers its client area.
    cls.lpfnWndProc = DefWindowProcW;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A system colour used as a class brush is its index plus 1, because a plain 0 would mean no
    // brush.
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = ContainerClass;
    RegisterClassExW(&cls);
  });
}

DWORD StyleOf(const ContainerOptions& options) {
  // Frame and caption together give an ordinary overlapped window; otherwise it is a popup with
  // whichever part was asked for. WS_CLIPCHILDREN is in both cases, so that erasing the background
  // does not paint over a docked child.
  if (options.frame && options.caption) return WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  DWORD style = WS_POPUP | WS_CLIPCHILDREN;
  if (options.frame) style |= WS_THICKFRAME;
  if (options.caption) style |= WS_CAPTION | WS_SYSMENU;
  return style;
}

class Container : public DispatchObject<IPTContainer> {
 public:
  Container(std::shared_ptr<Core> core, Object** slot, const ContainerOptions& options)
      : DispatchObject(std::move(core), slot) {
    RegisterContainerClass();
    window_ = CreateWindowExW(0, ContainerClass, options.title.c_str(), StyleOf(options), 40, 40, options.width,
                              options.height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window_)
      throw std::runtime_error("CreateWindowEx failed for the container: " + std::to_string(GetLastError()));
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    UpdateWindow(window_);
  }

  std::string Name() const override { return HandleText(window_); }
  const std::vector<HWND>& Clients() const { return clients_; }

  HRESULT STDMETHODCALLTYPE Window(HWND* window) override {
    return Call(
        "Window", {},
        [&] {
          *window = window_;
          return S_OK;
        },
        window);
  }

  HRESULT STDMETHODCALLTYPE SetClientWindow(HWND window) override {
    return Call("SetClientWindow", HandleText(window), [&] {
      // Null and repeated handles are appended too: the list is the history of the calls, not the
      // current client.
      clients_.push_back(window);
      return S_OK;
    });
  }

 private:
  void OnReleased() override {
    // The window may be gone already, since DefWindowProcW destroys it on WM_CLOSE.
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    window_ = nullptr;
  }

  HWND window_ = nullptr;
  std::vector<HWND> clients_;
};

}  // namespace

ComPtr<IPTContainer> MakeContainer(const std::shared_ptr<Core>& core, const ContainerOptions& options) {
  return ComPtr<IPTContainer>(core->Make<Container>(core, nullptr, options));
}

std::vector<HWND> ContainerClients(const Core& core, IPTContainer* container) {
  const Container* found = core.Find<Container>(container);
  if (!found) throw std::invalid_argument("not a container of this host");
  return found->Clients();
}

}  // namespace testhost::detail
