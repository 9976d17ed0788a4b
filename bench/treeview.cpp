// The system tree view alone, with no tree list around it: what a unit tree of 100 routines per
// unit costs the view to fill and to empty, so that the tree pane's choices can be checked against
// the control they work around.
//
// For 100, 300 and 1,000 units of 100 routines, each filled with the view's redraw switch off,
// units first and then their routines, every unit expanded, and the switch turned on again:
//   - fill, redraw on and the first paint, the texts asked back by notification or held by the view;
//   - emptying, in each of these ways: TVM_DELETEITEM on TVI_ROOT, destroying the window,
//     deleting the units first to last or last to first, and deleting every routine (first to
//     last, or last to first) before the units.
//
// Not part of ctest (the slowest ways take seconds at 1,000 units). It needs a display:
//   scripts/with-display --own scripts/wine-run build/default/bin/treeview_bench.exe
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"

namespace {

using bench::Seconds;

constexpr int kRoutines = 100;

std::vector<std::string> texts;  // by item, its lParam

LRESULT CALLBACK ParentProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == TVN_GETDISPINFOA) {
    auto& item = reinterpret_cast<NMTVDISPINFOA*>(lParam)->item;
    if (item.mask & TVIF_TEXT)
      lstrcpynA(item.pszText, texts[static_cast<size_t>(item.lParam)].c_str(), item.cchTextMax);
    return 0;
  }
  return DefWindowProcA(window, msg, wParam, lParam);
}

struct Tree {
  HWND view = nullptr;
  std::vector<HTREEITEM> units;
  std::vector<std::vector<HTREEITEM>> routines;  // by unit
};

HTREEITEM Insert(HWND view, HTREEITEM parent, const std::string& text, bool askedBack) {
  texts.push_back(text);
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = askedBack ? LPSTR_TEXTCALLBACKA : const_cast<char*>(text.c_str());
  insert.item.lParam = static_cast<LPARAM>(texts.size() - 1);
  return reinterpret_cast<HTREEITEM>(SendMessageA(view, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

// Filled as the tree pane fills an empty view; returns the fill's and the redraw's (with its paint) seconds.
std::pair<double, double> Fill(HWND parent, int units, bool askedBack, Tree& tree) {
  texts.clear();
  tree = Tree{};
  tree.view = CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
                              WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0, 0, 300,
                              500, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!tree.view) throw classlib::Exception("no tree view");
  const double fill = Seconds([&] {
    SendMessageA(tree.view, WM_SETREDRAW, FALSE, 0);
    for (int u = 0; u < units; ++u)
      tree.units.push_back(Insert(tree.view, TVI_ROOT, "Unit" + std::to_string(u), askedBack));
    tree.routines.resize(static_cast<size_t>(units));
    for (int u = 0; u < units; ++u)
      for (int r = 0; r < kRoutines; ++r)
        tree.routines[static_cast<size_t>(u)].push_back(
            Insert(tree.view, tree.units[static_cast<size_t>(u)], "Routine" + std::to_string(r), askedBack));
    for (HTREEITEM unit : tree.units) SendMessageA(tree.view, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(unit));
  });
  // Turning the switch on leaves the view's paint for later; UpdateWindow brings it in.
  const double redraw = Seconds([&] {
    SendMessageA(tree.view, WM_SETREDRAW, TRUE, 0);
    UpdateWindow(tree.view);
  });
  return {fill, redraw};
}

void Delete(const Tree& tree, HTREEITEM item) {
  SendMessageA(tree.view, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
}

void EachRoutine(const Tree& tree, bool backwards, const std::function<void(HTREEITEM)>& f) {
  const int units = static_cast<int>(tree.units.size());
  for (int i = 0; i < units; ++i) {
    const auto& routines = tree.routines[static_cast<size_t>(backwards ? units - 1 - i : i)];
    for (int j = 0; j < kRoutines; ++j) f(routines[static_cast<size_t>(backwards ? kRoutines - 1 - j : j)]);
  }
}

void EachUnit(const Tree& tree, bool backwards, const std::function<void(HTREEITEM)>& f) {
  const size_t units = tree.units.size();
  for (size_t i = 0; i < units; ++i) f(tree.units[backwards ? units - 1 - i : i]);
}

int Run() {
  InitCommonControls();
  WNDCLASSA wc{};
  wc.lpfnWndProc = ParentProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TreeViewBench";
  RegisterClassA(&wc);
  HWND parent = CreateWindowA("TreeViewBench", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 600, nullptr, nullptr,
                              wc.hInstance, nullptr);
  if (!parent) throw classlib::Exception("no window");
  struct Way {
    const char* name;
    std::function<void(Tree&)> empty;
  };
  const Way ways[] = {
      {"TVM_DELETEITEM on TVI_ROOT", [](Tree& t) { Delete(t, TVI_ROOT); }},
      {"DestroyWindow",
       [](Tree& t) {
         DestroyWindow(t.view);
         t.view = nullptr;
       }},
      {"units first to last", [](Tree& t) { EachUnit(t, false, [&](HTREEITEM i) { Delete(t, i); }); }},
      {"units last to first", [](Tree& t) { EachUnit(t, true, [&](HTREEITEM i) { Delete(t, i); }); }},
      {"routines, then units, first to last",
       [](Tree& t) {
         EachRoutine(t, false, [&](HTREEITEM i) { Delete(t, i); });
         EachUnit(t, false, [&](HTREEITEM i) { Delete(t, i); });
       }},
      {"routines, then units, last to first",
       [](Tree& t) {
         EachRoutine(t, true, [&](HTREEITEM i) { Delete(t, i); });
         EachUnit(t, true, [&](HTREEITEM i) { Delete(t, i); });
       }},
  };
  std::printf("%-44s %10s %10s %10s   (ms; units of %d routines, redraw off while emptying)\n", "work", "100", "300",
              "1000", kRoutines);
  const int sizes[] = {100, 300, 1000};
  {
    // Once untimed: the first fill of a process also loads the font and its glyphs.
    Tree warm;
    Fill(parent, 100, true, warm);
    DestroyWindow(warm.view);
  }
  for (const bool askedBack : {true, false}) {
    std::printf("%-44s", askedBack ? "fill, texts asked back" : "fill, texts held by the view");
    std::string redraws;
    for (int units : sizes) {
      Tree tree;
      const auto [fill, redraw] = Fill(parent, units, askedBack, tree);
      std::printf(" %10.1f", fill * 1e3);
      char text[32];
      std::snprintf(text, sizeof text, " %10.1f", redraw * 1e3);
      redraws += text;
      DestroyWindow(tree.view);
    }
    std::printf("\n%-44s%s\n", "  then its redraw switch on and the paint", redraws.c_str());
  }
  for (const Way& way : ways) {
    std::printf("%-44s", way.name);
    for (int units : sizes) {
      Tree tree;
      Fill(parent, units, false, tree);
      SendMessageA(tree.view, WM_SETREDRAW, FALSE, 0);
      std::printf(" %10.1f", Seconds([&] { way.empty(tree); }) * 1e3);
      std::fflush(stdout);
      if (tree.view) DestroyWindow(tree.view);
    }
    std::printf("\n");
  }
  DestroyWindow(parent);
  return 0;
}

}  // namespace

int main() { return bench::Guarded("treeview_bench", Run); }
