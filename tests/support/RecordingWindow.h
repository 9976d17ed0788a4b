// A window of the test's own, A or W (RegisterClassA/W, CreateWindowA/W), that notes the posted
// messages reaching its window procedure: WM_APP and the characters of WM_CHAR, as its window
// procedure receives them. Windows of one test may share one log, so that order shows.
#pragma once

#include <windows.h>

#include <ostream>
#include <vector>

namespace testsupport {

struct Received {
  HWND window;
  UINT message;
  WPARAM wParam;
  bool operator==(const Received&) const = default;
};

inline void PrintTo(const Received& r, std::ostream* out) {
  *out << r.window << " " << std::hex << r.message << " " << r.wParam << std::dec;
}

class RecordingWindow {
 public:
  RecordingWindow(bool unicode, std::vector<Received>& log) : log_(log) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (unicode) {
      WNDCLASSW cls{};
      cls.lpfnWndProc = ProcW;
      cls.hInstance = instance;
      cls.lpszClassName = L"ZentrelTestRecordingW";
      RegisterClassW(&cls);
      window_ = CreateWindowW(cls.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
    } else {
      WNDCLASSA cls{};
      cls.lpfnWndProc = ProcA;
      cls.hInstance = instance;
      cls.lpszClassName = "ZentrelTestRecordingA";
      RegisterClassA(&cls);
      window_ = CreateWindowA(cls.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
    }
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~RecordingWindow() { DestroyWindow(window_); }
  RecordingWindow(const RecordingWindow&) = delete;
  RecordingWindow& operator=(const RecordingWindow&) = delete;

  HWND Handle() const { return window_; }
  // WM_APP messages received.
  int Count() const {
    int n = 0;
    for (const Received& r : log_) n += r.window == window_ && r.message == WM_APP;
    return n;
  }

 private:
  static void Note(HWND window, UINT msg, WPARAM wParam) {
    if (msg != WM_APP && msg != WM_CHAR) return;
    auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self) self->log_.push_back({window, msg, wParam});
  }
  static LRESULT CALLBACK ProcA(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    Note(window, msg, wParam);
    return DefWindowProcA(window, msg, wParam, lParam);
  }
  static LRESULT CALLBACK ProcW(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    Note(window, msg, wParam);
    return DefWindowProcW(window, msg, wParam, lParam);
  }

  std::vector<Received>& log_;
  HWND window_ = nullptr;
};

}  // namespace testsupport
