// The docked panel read from outside, as a user's tools see it: its controls found under the
// container's window by system class, caption and place, and read through their own messages.
// Owner-data list views answer through their parent, so the reader must run on the panel's
// thread in the panel's process.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testhost {

struct PanelControls {
  HWND panel = nullptr;  // the container's child that holds the rest
  HWND runButton = nullptr;
  HWND progressBar = nullptr;
  HWND unitTree = nullptr;
  HWND runList = nullptr;      // the list view with the columns "Procedure" and "Count"
  HWND resultsList = nullptr;  // the list view with the columns "Procedure" and "Status"
  HWND startField = nullptr;   // the static text right of "Start Proc"
  HWND endField = nullptr;     // the static text right of "End Proc"
};

// Raises std::runtime_error naming the first control it cannot find.
PanelControls FindPanelControls(HWND containerWindow);

// Whether the window is of the system class or of a class made from it.
bool IsOfClass(HWND window, const char* systemClass);

std::string WindowText(HWND window);

struct ListRow {
  std::vector<std::string> cells;  // one per column
  int image = -1;
};

std::vector<std::string> ColumnCaptions(HWND listView);
std::vector<ListRow> ListRows(HWND listView);

struct TreeNode {
  std::string text;
  int image = -1;
  std::vector<TreeNode> children;
};

std::vector<TreeNode> TreeNodes(HWND treeView);

int ProgressPosition(HWND progressBar);
int ProgressMaximum(HWND progressBar);

// Clicks the button as the user does (its click arrives through the thread's message queue)
// and handles the thread's messages until that click has been handled, and with it whatever
// the click started, then until the queue is empty. False when the click was not handled
// within the time.
bool ClickAndWait(HWND button, DWORD timeoutMilliseconds = 30000);

}  // namespace testhost
