// The application object: the message loop's key routing, the handling of exceptions that
// escape event handlers, and help.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace classlib {

class Application {
 public:
  // Hands the exception being handled (call it inside a catch block) to the user: a message box
  // with its message, or the catcher when one is installed.
  static void HandleException();
  static void ShowException(const std::string& message);
  // Tests receive escaped exceptions' messages instead of a message box; an empty function
  // restores the box. Answers the catcher it replaces.
  using ExceptionCatcher = std::function<void(const std::string& message)>;
  static ExceptionCatcher SetExceptionCatcher(ExceptionCatcher catcher);

  // Takes and dispatches every message waiting in the thread's queue. Key messages first go
  // to the nearest control of the library as CN_BASE + the message; one it answers non-zero
  // is not dispatched.
  static void ProcessMessages();
  // One message, if any: false when the queue was empty.
  static bool ProcessMessage();
  // Removes the next waiting message of the thread, if any, with the A or W function that suits
  // its window, so that a Unicode window's characters keep their code; false when none waits.
  static bool TakeMessage(MSG& message);
  // What ProcessMessage does with a message it took from the queue: dispatched, like it was
  // taken, with the A or W function that suits its window.
  static void DispatchQueued(MSG& message);

  // Help: the application's help file, and the viewer a context is shown with. Tests replace
  // the viewer; by default WinHelp shows the file's topic.
  static const std::string& HelpFile();
  static void SetHelpFile(const std::string& file);
  using HelpViewer = std::function<void(const std::string& file, DWORD context)>;
  static HelpViewer SetHelpViewer(HelpViewer viewer);
  // Shows a help context; 0 shows nothing.
  static void HelpContext(DWORD context);

  // The module that holds this library's code (the DLL in the product).
  static HINSTANCE Module();
  // The title of message boxes: the module's name.
  static std::string Title();

  // Registers the common controls' window classes once.
  static void InitCommonControls();
  // The module is being unloaded: no window or window class of the library may outlive its
  // code, since their window procedure is in it.
  static void ModuleUnloading();
};

}  // namespace classlib
