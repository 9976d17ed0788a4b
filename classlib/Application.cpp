#include "classlib/Application.h"

#include <commctrl.h>

#include <exception>
#include <utility>

#include "classlib/Control.h"
#include "classlib/Exceptions.h"
#include "classlib/Menus.h"

namespace classlib {

namespace {

// Built at first use, so it is ready even for a call made while another file's statics are being
// initialised.
Application::ExceptionCatcher& Catcher() {
  static Application::ExceptionCatcher catcher;
  return catcher;
}

Application::HelpViewer& Viewer() {
  static Application::HelpViewer viewer;
  return viewer;
}

std::string& HelpFileName() {
  static std::string file;
  return file;
}

// A key message goes to the nearest control of the library as a notification first; the
// control answers non-zero when it has dealt with the key.
bool IsKeyMessage(const MSG& msg) {
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  WinControl* target = WinControl::FindControl(msg.hwnd);
  if (!target || !target->HandleAllocated()) return false;
  // Only the message number is shifted: WM_KEYDOWN, 0x100, arrives as CN_BASE + 0x100 with its
  // wParam and lParam unchanged.
  return SendMessageA(target->Handle(), CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

}  // namespace

void Application::HandleException() {
  std::string message;
  try {
    throw;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "Unknown exception";
  }
  ShowException(message);
}

void Application::ShowException(const std::string& message) {
  if (const ExceptionCatcher& catcher = Catcher()) {
    try {
      catcher(message);
    } catch (...) {
      // The catcher runs where nothing may escape.
    }
    return;
  }
  // MB_TASKMODAL blocks the thread's top-level windows even when there is no active window to own
  // the box.
  MessageBoxA(GetActiveWindow(), message.c_str(), Title().c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

Application::ExceptionCatcher Application::SetExceptionCatcher(ExceptionCatcher catcher) {
  return std::exchange(Catcher(), std::move(catcher));
}

void Application::ProcessMessages() {
  // Messages that handlers post meanwhile are taken too; the loop ends at an empty queue or at
  // WM_QUIT.
  while (ProcessMessage()) {
  }
}

bool Application::TakeMessage(MSG& msg) {
  // Taking a message converts its characters already: look first at whose it is. The message
  // looked at may be gone when it is taken (a sent message's handler or a hook took it, or its
  // window went): then the next one is looked at, and taken as it comes, since a gone window's
  // message would match no filter.
  for (const bool first : {true, false}) {
    MSG next;
    if (!PeekMessageW(&next, nullptr, 0, 0, PM_NOREMOVE)) return false;
    const auto take = next.hwnd && IsWindowUnicode(next.hwnd) ? PeekMessageW : PeekMessageA;
    if (!first) return take(&msg, nullptr, 0, 0, PM_REMOVE);
    if (take(&msg, next.hwnd, next.message, next.message, PM_REMOVE)) return true;
  }
  return false;
}

bool Application::ProcessMessage() {
  MSG msg;
  if (!TakeMessage(msg)) return false;
  if (msg.message == WM_QUIT) {
    // Left for the loop that owns the thread.
    PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  DispatchQueued(msg);
  return true;
}

void Application::DispatchQueued(MSG& msg) {
  if (IsKeyMessage(msg)) return;
  TranslateMessage(&msg);
  if (msg.hwnd && IsWindowUnicode(msg.hwnd)) {
    DispatchMessageW(&msg);
  } else {
    DispatchMessageA(&msg);
  }
}

void Application::ModuleUnloading() {
  PopupMenu::DestroyCommandWindow();
  WinControl::ModuleUnloading();
}

const std::string& Application::HelpFile() { return HelpFileName(); }
void Application::SetHelpFile(const std::string& file) { HelpFileName() = file; }

Application::HelpViewer Application::SetHelpViewer(HelpViewer viewer) {
  return std::exchange(Viewer(), std::move(viewer));
}

void Application::HelpContext(DWORD context) {
  if (context == 0) return;
  if (const HelpViewer& viewer = Viewer()) {
    // The viewer is called even when no help file is set and then gets an empty name; WinHelp is
    // skipped in that case.
    viewer(HelpFile(), context);
    return;
  }
  if (!HelpFile().empty()) WinHelpA(GetActiveWindow(), HelpFile().c_str(), HELP_CONTEXT, context);
}

HINSTANCE Application::Module() {
  static const HMODULE module = [] {
    HMODULE m = nullptr;
    // Finds the module from the address of a function inside it, which gives the DLL when the code
    // lives in one; GetModuleHandle(nullptr) would give the executable. The reference count stays
    // as it was, so there is nothing to free.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&Application::Module), &m);
    return m;
  }();
  return module;
}

std::string Application::Title() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(Module(), path, MAX_PATH);
  std::string name = path;
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  // Only the last extension goes: panel.dll gives panel, and panel.v2.dll gives panel.v2.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name = name.substr(0, dot);
  return name;
}

void Application::InitCommonControls() {
  // The static's initialiser runs once; later calls do not try again, whatever the result was.
  static const bool done = [] {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS |
                                             ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_UPDOWN_CLASS |
                                             ICC_BAR_CLASSES};
    return InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)done;
}

}  // namespace classlib
