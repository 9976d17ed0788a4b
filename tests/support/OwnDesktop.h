// A test program with windows gets a desktop of its own, so that neither windows found by their
// place on the screen nor the keyboard focus can be another program's: include this header in
// one of its sources.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

namespace testsupport {

// Drags find their target by the window under the mouse. Under Wine every program of one
// wineserver shares the default desktop, whatever X display it draws on, so another test
// program's window can lie over the target and take the drop. The program's thread moves to a
// desktop of its own before it makes any window. The desktop's size, though, stays the
// wineserver's, shared by all its programs, and may come from another program's X screen (that
// of the program that started the wineserver): a window to be found by its place keeps near the
// desktop's top left corner.
class OwnDesktop : public ::testing::Environment {
 public:
  void SetUp() override {
    // Wine hands out process IDs again soon, while an ended program's desktop may linger with its
    // windows for a moment: the name is the program's alone, not only its process ID's.
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    char name[64];
    std::snprintf(name, sizeof name, "zentrel-test-%lu-%llx", GetCurrentProcessId(),
                  static_cast<unsigned long long>(now.QuadPart));
    HDESK desktop = CreateDesktopA(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    ASSERT_TRUE(desktop && SetThreadDesktop(desktop)) << "no desktop of the program's own: " << GetLastError();
  }
};
// gtest owns its environments.
inline ::testing::Environment* const ownDesktop = ::testing::AddGlobalTestEnvironment(new OwnDesktop);

}  // namespace testsupport
