// A program of its own showing one control of the class library in a top-level window, for
// tests of what a process makes of another program's windows. Arguments: left, top, width and
// height of the window on the screen, the name of an event it sets once the window stands and
// the name of an event whose setting ends it.
#include <windows.h>

#include <cstdlib>

#include "classlib/Application.h"
#include "classlib/TreeList.h"

using namespace classlib;

int main(int argc, char** argv) {
  if (argc != 7) return 2;
  const int left = std::atoi(argv[1]), top = std::atoi(argv[2]), width = std::atoi(argv[3]),
            height = std::atoi(argv[4]);
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[5]);
  HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, argv[6]);
  if (!ready || !quit) return 3;

  const HWND window = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "Foreign", WS_POPUP | WS_VISIBLE, left, top, width,
                                      height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  Owned<TreeList> list = MakeOwned<TreeList>();
  list->SetParentWindow(window);
  list->SetBounds(0, 0, width, height);
  list->Handle();
  Application::ProcessMessages();
  SetEvent(ready);
  // A minute at most, should the test die without ending it.
  const DWORD end = GetTickCount() + 60000;
  while (MsgWaitForMultipleObjects(1, &quit, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0 && GetTickCount() < end) {
    Application::ProcessMessages();
  }
  list.reset();
  DestroyWindow(window);
  return 0;
}
