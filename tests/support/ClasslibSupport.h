// Helpers of the class library's tests: catching escaped exceptions, pumping messages,
// choosing popup-menu entries and answering file dialogs the way a user would.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "classlib/Application.h"
#include "classlib/Dialogs.h"
#include "classlib/Menus.h"

namespace testsupport {

// Collects the messages of exceptions that reach the application's handler.
class CaughtExceptions {
 public:
  CaughtExceptions() {
    previous_ = classlib::Application::SetExceptionCatcher([this](const std::string& m) { messages.push_back(m); });
  }
  ~CaughtExceptions() { classlib::Application::SetExceptionCatcher(std::move(previous_)); }
  std::vector<std::string> messages;

 private:
  classlib::Application::ExceptionCatcher previous_;
};

inline void Pump() { classlib::Application::ProcessMessages(); }

// One entry of an open popup menu, as the system holds it.
struct MenuEntry {
  std::string caption;
  bool enabled;
  bool hasBitmap;
  UINT command;
};

inline std::vector<MenuEntry> ReadMenu(HMENU menu) {
  std::vector<MenuEntry> entries;
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_STATE | MIIM_ID | MIIM_BITMAP | MIIM_FTYPE;
    info.dwTypeData = text;
    info.cch = sizeof text - 1;
    GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
    entries.push_back({text, !(info.fState & MFS_GRAYED), info.hbmpItem != nullptr, info.wID});
  }
  return entries;
}

// Answers every popup menu that opens while it lives by choosing the entry of that caption,
// as a click would: a grayed or missing entry chooses nothing. Keeps what each menu showed.
class MenuChoice {
 public:
  explicit MenuChoice(std::string caption) : caption_(std::move(caption)) {
    previous_ = classlib::PopupMenu::SetTracker([this](HMENU menu, POINT at, HWND) -> UINT {
      shown.push_back(ReadMenu(menu));
      points.push_back(at);
      for (const MenuEntry& e : shown.back())
        if (e.caption == caption_) return e.enabled ? e.command : 0;
      return 0;
    });
  }
  ~MenuChoice() { classlib::PopupMenu::SetTracker(std::move(previous_)); }
  void Choose(std::string caption) { caption_ = std::move(caption); }
  std::vector<std::vector<MenuEntry>> shown;
  std::vector<POINT> points;

 private:
  std::string caption_;
  classlib::PopupMenu::Tracker previous_;
};

// Answers file dialogs with a name, or Cancel; keeps what each dialog was asked.
class DialogAnswer {
 public:
  explicit DialogAnswer(std::optional<std::string> answer) : answer_(std::move(answer)) {
    previous_ = classlib::SetDialogSeam([this](const classlib::DialogRequest& r) {
      requests.push_back(r);
      return answer_;
    });
  }
  ~DialogAnswer() { classlib::SetDialogSeam(std::move(previous_)); }
  std::vector<classlib::DialogRequest> requests;

 private:
  std::optional<std::string> answer_;
  classlib::DialogSeam previous_;
};

// A window's rectangle in its parent's client coordinates.
inline RECT RectInParent(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace testsupport
