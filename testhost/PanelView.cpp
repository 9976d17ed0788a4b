/*
 * Finds the controls of a panel in a tree of windows, reads their contents and clicks a button,
 * all through window messages. FindPanelControls comes first: it collects the handles and throws
 * if one is missing, and the list, tree and progress readers and ClickAndWait then take those
 * handles. Nothing is cached, so each read shows the controls as they are at that moment.
 */
#include "testhost/PanelView.h"

#include <commctrl.h>

#include <cstring>
#include <stdexcept>

namespace testhost {

namespace {

std::string ClassName(HWND window) {
  // The zeroed buffer makes the result an empty string if the call fails.
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

BOOL CALLBACK CollectWindow(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  // TRUE keeps the enumeration going; FALSE would end it after the first window.
  return TRUE;
}

std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> found;
  // EnumChildWindows also visits the children of children, so the list is flat and covers every
  // depth. It returns only when done, so passing the address of a local vector works.
  EnumChildWindows(parent, CollectWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

RECT ScreenRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

// Hands the window back so that a check can stand inside another call, as for the labels in
// FindPanelControls.
HWND Required(HWND window, const char* what) {
  if (!window) throw std::runtime_error(std::string("the panel has no ") + what);
  return window;
}

// The drop field belongs to its label: the nearest static text to its right on the same line.
HWND FieldRightOf(const std::vector<HWND>& statics, HWND label) {
  // Screen coordinates, because the label and the candidates may have different parents.
  const RECT of = ScreenRect(label);
  HWND best = nullptr;
  LONG bestLeft = 0;
  for (HWND candidate : statics) {
    if (candidate == label) continue;
    const RECT r = ScreenRect(candidate);
    const bool sameLine = r.top < of.bottom && r.bottom > of.top;
    // For a label spanning 10 to 70 across and 100 to 116 down, a static at left 80 and 98 to 118
    // down overlaps it vertically and starts past 70, so it is taken. One at left 200 on the same
    // line then loses to it.
    if (sameLine && r.left >= of.right && (!best || r.left < bestLeft)) {
      best = candidate;
      bestLeft = r.left;
    }
  }
  return best;
}

}  // namespace

bool IsOfClass(HWND window, const char* systemClass) {
  char real[256] = {};
  if (RealGetWindowClassA(window, real, sizeof real) && _stricmp(real, systemClass) == 0) return true;
  // A class made from a system class by another module keeps the system class's name at its end.
  const std::string name = ClassName(window);
  const size_t length = std::strlen(systemClass);
  // Without this the unsigned subtraction below would wrap and substr would throw.
  if (name.size() < length) return false;
  const std::string tail = name.substr(name.size() - length);
  const bool sameTail = _stricmp(tail.c_str(), systemClass) == 0;
  // The dot keeps out names that merely end alike. For "Button", "X.Button" has the dot at index 8
  // - 6 - 1 = 1 and passes, while "MyButton" has a "y" there and does not.
  return sameTail && (name.size() == length || name[name.size() - length - 1] == '.');
}

std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthA(window);
  // One more than the length, for the terminating null: "&Run" needs 5. The resize then cuts the
  // text to the 4 characters copied, or to nothing on failure.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const int copied = GetWindowTextA(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
  return text;
}

PanelControls FindPanelControls(HWND containerWindow) {
  PanelControls controls;
  std::vector<HWND> statics;
  HWND startLabel = nullptr;
  HWND endLabel = nullptr;
  for (HWND window : Descendants(containerWindow)) {
    // The caption is compared as stored, with the ampersand that marks the access key.
    if (IsOfClass(window, "Button") && WindowText(window) == "&Run") {
      controls.runButton = window;
    } else if (IsOfClass(window, PROGRESS_CLASSA)) {
      controls.progressBar = window;
    } else if (IsOfClass(window, WC_TREEVIEWA)) {
      controls.unitTree = window;
    } else if (IsOfClass(window, WC_LISTVIEWA)) {
      // Both lists have the same class, so their column captions tell them apart; number, order
      // and spelling must match exactly.
      const std::vector<std::string> columns = ColumnCaptions(window);
      if (columns == std::vector<std::string>{"Procedure", "Count"}) controls.runList = window;
      if (columns == std::vector<std::string>{"Procedure", "Status"}) controls.resultsList = window;
    } else if (IsOfClass(window, "Static")) {
      // Only collected here. A field may be enumerated before its label, so the fields are looked
      // up after the loop.
      statics.push_back(window);
      const std::string caption = WindowText(window);
      if (caption == "Start Proc") startLabel = window;
      if (caption == "End Proc") endLabel = window;
    }
  }
  Required(controls.runButton, "Run button");
  controls.panel = GetAncestor(controls.runButton, GA_PARENT);
  // Climbs from the button to the window directly under the container. If the button is in a group
  // box in the panel, it takes two steps. Should the chain end without meeting the container, the
  // panel is null and the check below throws.
  while (controls.panel && GetAncestor(controls.panel, GA_PARENT) != containerWindow) {
    controls.panel = GetAncestor(controls.panel, GA_PARENT);
  }
  Required(controls.panel, "window of its own under the container");
  Required(controls.progressBar, "progress bar");
  Required(controls.unitTree, "unit tree");
  Required(controls.runList, "run list (columns Procedure, Count)");
  Required(controls.resultsList, "results list (columns Procedure, Status)");
  controls.startField = Required(FieldRightOf(statics, Required(startLabel, "label Start Proc")), "start field");
  controls.endField = Required(FieldRightOf(statics, Required(endLabel, "label End Proc")), "end field");
  return controls;
}

std::vector<std::string> ColumnCaptions(HWND listView) {
  std::vector<std::string> captions;
  const auto header = reinterpret_cast<HWND>(SendMessageA(listView, LVM_GETHEADER, 0, 0));
  // A list view without a header has no captions, and ListRows then returns rows without cells.
  if (!header) return captions;
  const auto count = static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[260] = {};
    HDITEMA item{};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    captions.emplace_back(item.pszText ? item.pszText : "");
  }
  return captions;
}

std::vector<ListRow> ListRows(HWND listView) {
  std::vector<ListRow> rows;
  const size_t columns = ColumnCaptions(listView).size();
  const auto count = static_cast<int>(SendMessageA(listView, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    ListRow read;
    for (size_t column = 0; column < columns; ++column) {
      char text[2048] = {};
      LVITEMA item{};
      item.iSubItem = static_cast<int>(column);
      item.pszText = text;
      item.cchTextMax = sizeof text;
      // This message takes the row in wParam, whereas LVM_GETITEM below takes it from iItem.
      SendMessageA(listView, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
      // Read through the pointer in the structure, since the control may point it at its own text
      // instead of filling the buffer.
      read.cells.emplace_back(item.pszText ? item.pszText : "");
    }
    LVITEMA image{};
    image.mask = LVIF_IMAGE;
    image.iItem = row;
    // Set beforehand so that -1 still means no image if the control does not answer.
    image.iImage = -1;
    SendMessageA(listView, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&image));
    read.image = image.iImage;
    rows.push_back(std::move(read));
  }
  return rows;
}

namespace {

std::vector<TreeNode> TreeLevel(HWND treeView, HTREEITEM first) {
  std::vector<TreeNode> nodes;
  // Walks the siblings in the loop and goes down by recursion. A leaf's first child is null, which
  // gives an empty vector and ends the descent.
  for (HTREEITEM item = first; item; item = reinterpret_cast<HTREEITEM>(SendMessageA(
                                         treeView, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
    char text[1024] = {};
    TVITEMA read{};
    read.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE;
    read.hItem = item;
    read.pszText = text;
    read.cchTextMax = sizeof text;
    read.iImage = -1;
    SendMessageA(treeView, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&read));
    TreeNode node;
    node.text = read.pszText ? read.pszText : "";
    node.image = read.iImage;
    const auto child = reinterpret_cast<HTREEITEM>(
        SendMessageA(treeView, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
    node.children = TreeLevel(treeView, child);
    nodes.push_back(std::move(node));
  }
  return nodes;
}

}  // namespace

std::vector<TreeNode> TreeNodes(HWND treeView) {
  const auto root = reinterpret_cast<HTREEITEM>(SendMessageA(treeView, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  return TreeLevel(treeView, root);
}

int ProgressPosition(HWND progressBar) { return static_cast<int>(SendMessageA(progressBar, PBM_GETPOS, 0, 0)); }

// FALSE asks for the upper limit; TRUE would return the lower one.
int ProgressMaximum(HWND progressBar) { return static_cast<int>(SendMessageA(progressBar, PBM_GETRANGE, FALSE, 0)); }

bool ClickAndWait(HWND button, DWORD timeoutMilliseconds) {
  if (!IsWindowVisible(button) || !IsWindowEnabled(button)) return false;
  // A click posted to the button comes through the queue like the user's and is handled by
  // the button itself, which tells its parent.
  if (!PostMessageA(button, BM_CLICK, 0, 0)) return false;
  const DWORD start = GetTickCount();
  bool handled = false;
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
  // 0x20, or 32 milliseconds.
  while (GetTickCount() - start < timeoutMilliseconds) {
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (handled) return true;
      // Sleeps until a message comes, but at most 10 milliseconds, so that the time limit is still
      // checked on an idle queue.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    // Checked after the dispatch, which returns only when the button and its parent are done with
    // the click. The time limit is not looked at while a dispatch runs.
    if (message.hwnd == button && message.message == BM_CLICK) handled = true;
  }
  // Also reached if the click was handled but messages kept coming until the time ran out.
  return false;
}

}  // namespace testhost
