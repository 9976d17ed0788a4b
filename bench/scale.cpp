// Long lists as a user meets them, panel shown, through the window's menus and actions and the
// host's notifications: Delete All (a row focused, and none), deleting one row, Delete and Clear
// Results on long results lists, ProjectOpened + ProjectClosing of a results file, Load + Save
// over an existing file, Reload Units and a one-item run in projects of many routines, and a
// small ProjectOpened taken apart. Each row at 1,000, 10,000 and 100,000: the median of several
// runs, the raw read and write of the same file's bytes in the same run and the ratio to it,
// and the process's peak memory; then the private-profile route at 1,000 items and the private
// memory that 100,000 items with 100,000 result rows take.
//
// Not part of ctest (the private-profile route alone takes about 20 s). The window needs an X
// display; without one, xvfb-run gives it:
//   xvfb-run -a scripts/wine-run build/default/bin/scale.exe [part...]
// with the parts to run (memory delete results project file units small pieces profile), else all.
// It exits with 1 when a goal is missed (each is printed with its figures), 2 on an error.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "classlib/Actions.h"
#include "classlib/Application.h"
#include "classlib/IniFile.h"
#include "classlib/TreeList.h"
#include "classlib/TreeListModel.h"
#include "plugin/ZentrelPlugIn.h"
#include "testhost/Host.h"
#include "tests/support/ClasslibSupport.h"
#include "window/HostServices.h"
#include "window/ImageNumbers.h"
#include "window/RunItemSection.h"
#include "window/fmZentrel.h"

using namespace bench;
using classlib::ComPtr;
using namespace vuriro;
namespace fs = std::filesystem;

namespace {

constexpr int kSizes[] = {1000, 10000, 100000};

int Runs(int n) { return n >= 100000 ? 3 : 5; }

void Pump() { classlib::Application::ProcessMessages(); }

// Committed private memory of the process: what its heaps and allocations hold.
double PrivateMB() {
  SIZE_T total = 0;
  MEMORY_BASIC_INFORMATION info{};
  for (const char* p = nullptr; VirtualQuery(p, &info, sizeof info) == sizeof info;
       p = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
    if (static_cast<const char*>(info.BaseAddress) + info.RegionSize < p) break;
  }
  return static_cast<double>(total) / (1024.0 * 1024.0);
}

// Bytes in use in the process's heaps: what the lists and their views hold, without the
// memory that a heap keeps committed after a passing peak (a file's text, the host's journal).
double HeapMB() {
  std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
  heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
  SIZE_T total = 0;
  for (HANDLE heap : heaps) {
    if (!HeapLock(heap)) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    HeapUnlock(heap);
  }
  return static_cast<double>(total) / (1024.0 * 1024.0);
}

double PeakMB() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

struct Row {
  std::string work;
  std::vector<int> sizes;
  std::vector<double> times;  // seconds, median
  std::vector<double> raw;    // seconds, 0: the work reads or writes no file
  std::vector<std::string> notes;
};

std::deque<Row> rows;  // Measure hands out references that must stay valid
std::vector<std::string> missed;

void PrintHeader() {
  std::printf("%-58s %8s %4s %11s %10s %8s %9s  %s\n", "work", "n", "runs", "median ms", "raw io ms", "ratio",
              "peak MB", "note");
}

void Print(const Row& row, size_t i) {
  const double raw = row.raw[i];
  char ratio[32] = "-";
  if (raw > 0) std::snprintf(ratio, sizeof ratio, "%.1f", row.times[i] / raw);
  char rawText[32] = "-";
  if (raw > 0) std::snprintf(rawText, sizeof rawText, "%.2f", raw * 1e3);
  std::printf("%-58s %8d %4d %11.2f %10s %8s %9.0f  %s\n", i == 0 ? row.work.c_str() : "", row.sizes[i],
              Runs(row.sizes[i]), row.times[i] * 1e3, rawText, ratio, PeakMB(), row.notes[i].c_str());
  std::fflush(stdout);
}

// Runs `prepare` (untimed) and `work` (timed) the row's number of times at each size.
Row& Measure(const std::string& work, const std::vector<int>& sizes, const std::function<void(int)>& prepare,
             const std::function<void(int)>& timed, const std::function<std::string(int)>& file = {},
             const std::function<std::string(int)>& note = {}, int per = 1) {
  rows.push_back({work, {}, {}, {}, {}});
  Row& row = rows.back();
  for (size_t i = 0; i < sizes.size(); ++i) {
    const int n = sizes[i];
    std::vector<double> times;
    for (int r = 0; r < Runs(n); ++r) {
      prepare(n);
      times.push_back(Seconds([&] { timed(n); }));
    }
    row.sizes.push_back(n);
    row.times.push_back(Median(times) / per);
    row.raw.push_back(file ? RawIO(file(n)) : 0);
    row.notes.push_back(note ? note(n) : "");
    Print(row, i);
  }
  return row;
}

void Goal(bool met, const std::string& text) {
  std::printf("  goal %-6s %s\n", met ? "met:" : "MISSED:", text.c_str());
  if (!met) missed.push_back(text);
}

// Linear: ten times the items never more than twelve times the time. Below a millisecond the
// clock and the system's scheduling decide, so the ratio is taken against at least 1 ms.
void CheckLinear(const Row& row) {
  for (size_t i = 1; i < row.times.size(); ++i) {
    const double before = std::max(row.times[i - 1], 1e-3);
    const double growth = row.times[i] / before;
    const double items = static_cast<double>(row.sizes[i]) / row.sizes[i - 1];
    char text[256];
    std::snprintf(text, sizeof text, "%s: %d -> %d items, %.1f times the time (at most %.0f)", row.work.c_str(),
                  row.sizes[i - 1], row.sizes[i], growth, items * 1.2);
    Goal(growth <= items * 1.2, text);
  }
}

// Adds a line to the string at `out`: the window's class, size and the time it takes to repaint
// at once with everything inside it.
BOOL CALLBACK TimeRepaint(HWND window, LPARAM out) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  RECT r{};
  GetWindowRect(window, &r);
  std::vector<double> times;
  for (int k = 0; k < 5; ++k)
    times.push_back(
        Seconds([&] { RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN); }));
  char line[160];
  std::snprintf(line, sizeof line, "    %s %ldx%ld: %.2f ms\n", name, r.right - r.left, r.bottom - r.top,
                Median(times) * 1e3);
  *reinterpret_cast<std::string*>(out) += line;
  return TRUE;
}

// The plug-in's notification interfaces, in the order the entry points register them.
const std::vector<GUID>& Notifications() {
  static const std::vector<GUID> ids = {IID_IPTProjectEvents, IID_IPTUnitEvents, IID_IPTTestEvents,
                                        IID_IPTUnitChangeEvents, IID_IPTLogEvents};
  return ids;
}

class Bench {
 public:
  Bench() {
    HostManager = host_.Manager();
    container_ = host_.CreateContainer({.width = 900, .height = 600});
    folder_ = fs::temp_directory_path() / ("zentrel-scale-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder_);
    host_.SetProject(classlib::ToWide(Path("Alpha.prj")), classlib::ToWide(folder_.string()), 0);
    object_ = ComPtr<TZentrelPlugIn>(TZentrelPlugIn::Create());
    for (const GUID& iid : Notifications())
      if (FAILED(host_.Manager()->RegisterSink(iid, object_->Unknown())))
        throw classlib::Exception("the host took no sink");
    if (FAILED(object_->DockForm()->SetContainer(container_.Get())) ||
        FAILED(object_->DockForm()->SetVisible(VARIANT_TRUE)))
      throw classlib::Exception("the window did not dock");
    Pump();
    if (!Form().HandleAllocated() || !Form().dxTreeList1->ViewWindow())
      throw classlib::Exception("the panel is not shown");
  }
  ~Bench() {
    object_->DockForm()->DestroyForm();
    for (const GUID& iid : Notifications()) host_.Manager()->UnregisterSink(iid, object_->Unknown());
    object_ = nullptr;
    HostManager = nullptr;
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  TfrmZentrel& Form() { return *object_->Form(); }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  std::string ListFile(int n) { return Path("List" + std::to_string(n) + ".ZRL"); }
  std::string ResultsFile() { return Path("Alpha.ZRR"); }

  // The run list filled from a generated file, and as many result rows.
  void Fill(int n, int results) {
    const std::string file = Path("Fill.ZRR");
    Generate(file, n, results);
    HostProjectFile(file);
    Notify("ProjectOpened", host_.Notify().ProjectOpened());
    HostProjectFile(Path("Alpha.prj"));
    if (Form().dxTreeList1->Count() != n || Form().dxTreeList2->Count() != results)
      throw classlib::Exception("the generated file did not fill the lists");
  }
  // As Fill, the rows bearing image 0 (the project has none of their units, which the check after
  // the notification marks).
  void FillIdle(int n, int results) {
    Fill(n, results);
    for (int i = 0; i < n; ++i) images::Show(*Form().dxTreeList1->Items(i), images::Idle);
    Pump();
  }
  void HostProjectFile(const std::string& file) {
    host_.SetProject(classlib::ToWide(file), classlib::ToWide(folder_.string()), 0);
  }
  void Notify(const char* what, const std::vector<HRESULT>& answers) {
    if (answers != std::vector<HRESULT>{S_OK}) throw classlib::Exception(std::string(what) + " failed");
    host_.ClearJournal();
  }

  // A right click on the first shown row focuses it and opens the run list's menu, whose entry
  // of that caption is chosen; the command comes through the message queue.
  void ChooseOnFirstRow(const std::string& caption) {
    testsupport::MenuChoice choice(caption);
    const HWND view = Form().dxTreeList1->ViewWindow();
    RECT row{};
    row.left = LVIR_BOUNDS;
    const auto top = SendMessageA(view, LVM_GETTOPINDEX, 0, 0);
    if (!SendMessageA(view, LVM_GETITEMRECT, static_cast<WPARAM>(top), reinterpret_cast<LPARAM>(&row)))
      throw classlib::Exception("the run list shows no row");
    const LPARAM at = MAKELPARAM(10, (row.top + row.bottom) / 2);
    SendMessageA(view, WM_RBUTTONDOWN, MK_RBUTTON, at);
    SendMessageA(view, WM_RBUTTONUP, 0, at);
    Pump();
    if (choice.shown.empty()) throw classlib::Exception("the run list's menu did not open");
  }

  void Empty() {
    Form().EmptyRunListAndResults();
    Pump();
  }
  // The test host keeps its journal and every object it ever handed out, released or not (a real
  // host frees a released object), and each row's unit lookup leaves its objects there.
  void ForgetHostRecords() {
    host_.ClearJournal();
    host_.FreeReleasedObjects();
  }

  // The project: `units` units of 100 routines, each routine two lines.
  void MakeProject(int units) {
    for (const std::wstring& unit : host_.UnitNames()) host_.RemoveUnit(unit);
    for (int u = 0; u < units; ++u) {
      std::vector<std::wstring> lines;
      for (int r = 0; r < 100; ++r) {
        lines.push_back(L"procedure Routine" + std::to_wstring(r) + L"; begin");
        lines.push_back(L"end;");
      }
      host_.AddUnit(L"Unit" + std::to_wstring(u), std::move(lines));
    }
  }

  void DeleteRows();
  void ResultRows();
  void ProjectNotifications();
  void LoadAndSave();
  void UnitTree();
  void OpenAndClosePieces(int n);
  void Profile();
  void Memory();

 private:
  testhost::Host host_;
  ComPtr<vuriro::IPTContainer> container_;
  ComPtr<TZentrelPlugIn> object_;
  fs::path folder_;
  std::map<int, double> loads_;  // LoadFromIni of n items, seconds
};

void Bench::DeleteRows() {
  const std::vector<int> sizes(std::begin(kSizes), std::end(kSizes));
  // What Load costs for the rows alone (the reader into an empty list): Delete All may take as
  // long, not longer.
  const Row& load = Measure(
      "load the rows (reader into an empty list)", sizes,
      [&](int n) {
        Empty();
        Generate(ListFile(n), n);
      },
      [&](int n) {
        classlib::IniFile ini(ListFile(n));
        Form().LoadFromIni(ini);
        Pump();
      },
      [&](int n) { return ListFile(n); });
  for (size_t i = 0; i < sizes.size(); ++i) loads_[sizes[i]] = load.times[i];

  const Row& focused = Measure(
      "Delete All from the run list's menu, a row focused", sizes, [&](int n) { Fill(n, 0); },
      [&](int n) {
        ChooseOnFirstRow("Delete &All");
        if (Form().dxTreeList1->Count() != 0) throw classlib::Exception("Delete All left rows");
      });
  CheckLinear(focused);
  {
    char text[200];
    std::snprintf(text, sizeof text, "Delete All of 100,000 rows, one focused: %.0f ms, loading them %.0f ms",
                  focused.times.back() * 1e3, loads_[100000] * 1e3);
    Goal(focused.times.back() <= loads_[100000], text);
  }
  const Row& unfocused = Measure(
      "Delete All, no row focused", sizes,
      [&](int n) {
        Fill(n, 0);
        Form().dxTreeList1->SetFocusedNode(nullptr);
      },
      [&](int) {
        Form().actDeleteAll->Execute();
        Pump();
      });
  CheckLinear(unfocused);

  // One row from the middle, focused by a right click, Delete from the menu; twenty of them,
  // the time is per row. The rows bear image 2, so no result list is emptied.
  constexpr int kDeleted = 20;
  const Row& one = Measure(
      "Delete one row from the menu (time per row)", sizes,
      [&](int n) {
        Fill(n, 0);
        for (int i = 0; i < n; ++i) images::Show(*Form().dxTreeList1->Items(i), images::UnitMissing);
        Form().dxTreeList1->Items(n / 2)->MakeVisible();
        Pump();
      },
      [&](int n) {
        for (int k = 0; k < kDeleted; ++k) ChooseOnFirstRow("&Delete");
        if (Form().dxTreeList1->Count() != n - kDeleted) throw classlib::Exception("Delete did not delete a row each");
      },
      {}, {}, kDeleted);
  CheckLinear(one);
  Goal(one.times[2] <= 2 * std::max(one.times[0], 1e-3),
       "deleting one row of 100,000 costs what it costs in 1,000 (at most twice, floor 1 ms)");
}

void Bench::ResultRows() {
  const std::vector<int> sizes(std::begin(kSizes), std::end(kSizes));
  // The run list stays at 100,000 rows: the work must follow the result rows alone.
  const Row& clear = Measure(
      "Clear Results, run list of 100,000", sizes, [&](int n) { Fill(100000, n); },
      [&](int) {
        Form().actClearResults->Execute();
        Pump();
      });
  CheckLinear(clear);
  const Row& del = Measure(
      "Delete of a row of image 0, run list of 100,000", sizes, [&](int n) { FillIdle(100000, n); },
      [&](int) {
        ChooseOnFirstRow("&Delete");
        if (Form().dxTreeList2->Count() != 0) throw classlib::Exception("Delete kept the results");
      });
  CheckLinear(del);
  {
    // At 1,000 result rows the run list's length must not show.
    Row small;
    std::vector<double> times;
    for (int r = 0; r < 5; ++r) {
      FillIdle(1000, 1000);
      times.push_back(Seconds([&] { ChooseOnFirstRow("&Delete"); }));
    }
    const double t1000 = Median(times);
    char text[200];
    std::snprintf(text, sizeof text,
                  "Delete with 1,000 result rows: %.2f ms in a run list of 1,000, %.2f ms in one of 100,000",
                  t1000 * 1e3, del.times[0] * 1e3);
    Goal(del.times[0] <= 2 * std::max(t1000, 1e-3), text);
  }
}

void Bench::ProjectNotifications() {
  const std::vector<int> sizes(std::begin(kSizes), std::end(kSizes));
  // INI object alone: parse and read every section as the panel reads it, and write every section
  // and the file as the panel writes them.
  auto iniAlone = [&](int n) {
    std::vector<double> reads, writes;
    std::vector<TProcToRun> items(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      TProcToRun& item = items[static_cast<size_t>(i)];
      item.UnitName = "Unit" + std::to_string(i % 50);
      item.ProcName = "Routine" + std::to_string(i);
      item.Count = item.Errors = item.Warnings = item.TestID = i % 7;
    }
    for (int r = 0; r < 3; ++r) {
      Generate(ResultsFile(), n, n);
      reads.push_back(Seconds([&] {
        classlib::IniFile ini(ResultsFile());
        TProcToRun item;
        for (const char* s : {"StartProc", "EndProc"}) ReadRunItem(ini, s, item);
        const int count = ini.ReadInteger("Zentrel", "ListCount1", 0);
        for (int i = 0; i < count; ++i) ReadRunItem(ini, "Proc" + std::to_string(i), item);
        const int results = ini.ReadInteger("Zentrel", "ListCount2", 0);
        for (int i = 0; i < results; ++i) ini.ReadInteger("Results" + std::to_string(i), "RunResult", 0);
      }));
      writes.push_back(Seconds([&] {
        classlib::IniFile ini(ResultsFile());
        for (int i = 0; i < n; ++i) WriteRunItem(ini, "Proc" + std::to_string(i), items[static_cast<size_t>(i)]);
        for (int i = 0; i < n; ++i) ini.WriteInteger("Results" + std::to_string(i), "RunResult", i);
        ini.UpdateFile();
      }));
    }
    char text[96];
    std::snprintf(text, sizeof text, "INI object alone: read %.1f + write %.1f ms", Median(reads) * 1e3,
                  Median(writes) * 1e3);
    return std::string(text);
  };
  const Row& both = Measure(
      "ProjectOpened + ProjectClosing, n items + n results", sizes,
      [&](int n) {
        Empty();
        Generate(ResultsFile(), n, n);
      },
      [&](int n) {
        Notify("ProjectOpened", host_.Notify().ProjectOpened());
        if (Form().dxTreeList2->Count() != n) throw classlib::Exception("ProjectOpened read the wrong rows");
        Notify("ProjectClosing", host_.Notify().ProjectClosing());
        Pump();
      },
      [&](int) { return ResultsFile(); }, iniAlone);
  CheckLinear(both);
  char text[160];
  std::snprintf(text, sizeof text, "ProjectOpened + ProjectClosing of 100,000 items and results: %.0f ms (at most 250)",
                both.times.back() * 1e3);
  Goal(both.times.back() <= 0.250, text);
}

void Bench::LoadAndSave() {
  const std::vector<int> sizes(std::begin(kSizes), std::end(kSizes));
  const Row& row = Measure(
      "Load + Save from the menu, over an existing file", sizes,
      [&](int n) {
        Fill(n, 0);
        Generate(ListFile(n), n);
      },
      [&](int n) {
        {
          testsupport::DialogAnswer dialog(ListFile(n));
          ChooseOnFirstRow("&Load Zentrel");
        }
        if (Form().dxTreeList1->Count() != n) throw classlib::Exception("Load read the wrong rows");
        testsupport::DialogAnswer dialog(ListFile(n));
        ChooseOnFirstRow("&Save Zentrel");
      },
      [&](int n) { return ListFile(n); });
  CheckLinear(row);
  char text[160];
  std::snprintf(text, sizeof text, "Load + Save of 100,000 items: %.0f ms (at most 250)", row.times.back() * 1e3);
  Goal(row.times.back() <= 0.250, text);
}

void Bench::UnitTree() {
  const std::vector<int> sizes = {1000, 10000, 100000};  // routines: 10, 100, 1,000 units of 100
  const Row& reload = Measure(
      "Reload Units, units of 100 routines (n routines)", sizes, [&](int n) { MakeProject(n / 100); },
      [&](int n) {
        Form().ActReload->Execute();
        Pump();
        if (Form().UnitTree->Count() != n / 100) throw classlib::Exception("Reload Units gave the wrong units");
      });
  CheckLinear(reload);
  Measure(
      "  of which: emptying the filled unit tree", sizes,
      [&](int n) {
        MakeProject(n / 100);
        Form().ActReload->Execute();
        Pump();
      },
      [&](int) {
        Form().UnitTree->Clear();
        Pump();
      });
  Measure(
      "  of which: Reload Units into an empty unit tree", sizes,
      [&](int n) {
        MakeProject(n / 100);
        Form().UnitTree->Clear();
        Pump();
      },
      [&](int) {
        Form().ActReload->Execute();
        Pump();
      });
  {
    // Its pieces at 1,000 units: the host's answers alone, and the rows without a view.
    MakeProject(1000);
    const double hostCalls = Seconds([&] {
      int count = 0;
      ProjectUnits()->Count(&count);
      for (int i = 0; i < count; ++i) {
        ComPtr<IPTUnit> unit;
        ProjectUnits()->Items(i, unit.Out());
        classlib::Bstr name, names;
        unit->Name(name.Out());
        ScriptEditor()->RoutineNames(unit.Get(), names.Out());
      }
    });
    host_.ClearJournal();
    classlib::TreeList& tree = *Form().UnitTree;
    tree.Clear();
    const double rowsOnly = Seconds([&] {
      classlib::TreeListModel model;
      for (int u = 0; u < 1000; ++u) {
        classlib::TreeListNode& unit = model.Add();
        unit.SetText(0, "Unit" + std::to_string(u));
        for (int r = 0; r < 100; ++r) model.Items(u)->AddChild().SetText(0, "Routine" + std::to_string(r));
        model.FullExpand();
      }
    });
    std::printf("  its pieces at 1,000 units: the host's answers %.0f ms, the rows without a view %.0f ms\n",
                hostCalls * 1e3, rowsOnly * 1e3);
  }
  char text[200];
  std::snprintf(text, sizeof text, "Reload Units of 1,000 units x 100 routines: %.0f ms (at most 250)",
                reload.times.back() * 1e3);
  Goal(reload.times.back() <= 0.250, text);

  const Row& run = Measure(
      "Run of one item, units of 100 routines (n routines)", sizes,
      [&](int n) {
        MakeProject(n / 100);
        Form().ActReload->Execute();
        Empty();
        const std::string file = Path("One.ZRL");
        {
          classlib::IniFile ini(file);
          ini.WriteString("Zentrel", "ListCount1", "1");
          ini.WriteString("Proc0", "Unit", "Unit0");
          ini.WriteString("Proc0", "Proc", "Routine0");
          ini.WriteString("Proc0", "Count", "1");
          ini.UpdateFile();
        }
        classlib::IniFile ini(file);
        Form().LoadFromIni(ini);
        Form().ClearStartProc();
        Form().ClearEndProc();
        Pump();
      },
      [&](int) {
        Form().ActRun->Execute();
        Pump();
        if (Form().dxTreeList2->Count() != 1) throw classlib::Exception("the run gave no result row");
      });
  CheckLinear(run);
  std::snprintf(text, sizeof text, "a one-item run among 100,000 routines: %.0f ms more than among 1,000 (at most 250)",
                (run.times[2] - run.times[0]) * 1e3);
  Goal(run.times[2] - run.times[0] <= 0.250, text);
  MakeProject(0);
  Form().ActReload->Execute();
}

// A project's ProjectOpened and ProjectClosing, and where their time goes; a small project's
// must not cost more than its file work by far.
void Bench::OpenAndClosePieces(int n) {
  // A small file's figures are a few milliseconds each, as much as the noise of a shared machine:
  // more runs steady their medians.
  const int runs = n <= 1000 ? 21 : 5;
  std::vector<double> opens, closes;
  for (int r = 0; r < runs; ++r) {
    Empty();
    Generate(ResultsFile(), n, n);
    opens.push_back(Seconds([&] { Notify("ProjectOpened", host_.Notify().ProjectOpened()); }));
    closes.push_back(Seconds([&] { Notify("ProjectClosing", host_.Notify().ProjectClosing()); }));
  }
  Generate(ResultsFile(), n, n);
  const double raw = RawIO(ResultsFile());
  // Its pieces, each on its own.
  TfrmZentrel& form = Form();
  std::vector<double> read, fill, check, hostCheck, paint, write, empty;
  for (int r = 0; r < runs; ++r) {
    Empty();
    Generate(ResultsFile(), n, n);
    read.push_back(Seconds([&] {
      classlib::IniFile ini(ResultsFile());
      ini.SectionExists("Zentrel");
    }));
    fill.push_back(Seconds([&] {
      const classlib::TreeListUpdate a(*form.dxTreeList1), b(*form.dxTreeList2);
      classlib::IniFile ini(ResultsFile());
      form.LoadFromIni(ini);
      for (int i = 0; i < n; ++i) form.AddResult(TfrmZentrel::ItemOf(*form.dxTreeList1->Items(i)));
    }));
    check.push_back(Seconds([&] {
      for (int i = 0; i < n; ++i) UnitByName(TfrmZentrel::ItemOf(*form.dxTreeList1->Items(i)).UnitName);
    }));
    host_.ClearJournal();
    // The same host calls with the names made beforehand: the host's answers alone.
    {
      std::vector<classlib::Bstr> names;
      for (int i = 0; i < n; ++i)
        names.emplace_back(classlib::ToWide(TfrmZentrel::ItemOf(*form.dxTreeList1->Items(i)).UnitName));
      const ComPtr<IPTManager> manager = host_.Manager();
      hostCheck.push_back(Seconds([&] {
        for (const classlib::Bstr& name : names) {
          ComPtr<IPTProject> project;
          ComPtr<IPTUnits> units;
          ComPtr<IPTUnit> unit;
          if (FAILED(manager->Project(project.Out())) || FAILED(project->Units(units.Out())) ||
              FAILED(units->ItemByName(name.Get(), unit.Out())))
            throw classlib::Exception("the host did not answer the check's calls");
        }
      }));
    }
    host_.ClearJournal();
    paint.push_back(Seconds(
        [&] { RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN); }));
    write.push_back(Seconds([&] {
      classlib::IniFile ini(ResultsFile());
      form.SaveToIni(ini);
      ini.WriteInteger("Zentrel", "ListCount2", form.dxTreeList2->Count());
      for (int i = 0; i < form.dxTreeList2->Count(); ++i)
        ini.WriteInteger("Results" + std::to_string(i), "RunResult", i);
      ini.UpdateFile();
    }));
    empty.push_back(Seconds([&] {
      form.UnitTree->Clear();
      form.EmptyRunListAndResults();
    }));
  }
  std::printf(
      "ProjectOpened of a %d-item file with %d results: %.2f ms, ProjectClosing %.2f ms; raw io %.2f ms, "
      "ratio %.1f\n",
      n, n, Median(opens) * 1e3, Median(closes) * 1e3, raw * 1e3, (Median(opens) + Median(closes)) / raw);
  std::printf(
      "  opening: parse the file %.2f ms, read it into both lists %.2f ms (the parse included), the host's "
      "units for the check %.2f ms (of which the host's answers %.2f ms), the repaint %.2f ms\n",
      Median(read) * 1e3, Median(fill) * 1e3, Median(check) * 1e3, Median(hostCheck) * 1e3, Median(paint) * 1e3);
  // The repaint, window by window (each with what lies inside it).
  std::string windows;
  EnumChildWindows(form.Handle(), TimeRepaint, reinterpret_cast<LPARAM>(&windows));
  if (n <= 1000) {
    std::printf("  the repaint by window:\n%s", windows.c_str());
    // The fixed part of reading: a file without rows, and the two lists' lock alone.
    std::vector<double> none, lock;
    const std::string file = Path("Empty.ZRL");
    Generate(file, 0);
    for (int r = 0; r < 5; ++r) {
      Empty();
      none.push_back(Seconds([&] {
        const classlib::TreeListUpdate a(*form.dxTreeList1), b(*form.dxTreeList2);
        classlib::IniFile ini(file);
        form.LoadFromIni(ini);
      }));
      lock.push_back(Seconds([&] { const classlib::TreeListUpdate a(*form.dxTreeList1), b(*form.dxTreeList2); }));
    }
    std::vector<double> toggle;
    for (int r = 0; r < 5; ++r)
      toggle.push_back(Seconds([&] {
        for (classlib::Action* action : {form.ActRun, form.actDelete, form.actDeleteAll, form.ActSave}) {
          action->SetEnabled(!action->Enabled());
          action->SetEnabled(!action->Enabled());
        }
      }));
    std::printf(
        "  reading a file without rows %.2f ms, locking and releasing the two lists %.2f ms, the four "
        "actions that follow the rows switched off and on %.2f ms\n",
        Median(none) * 1e3, Median(lock) * 1e3, Median(toggle) * 1e3);
  }
  std::printf("  closing: write the file %.2f ms, empty the lists %.2f ms\n", Median(write) * 1e3, Median(empty) * 1e3);
  if (n <= 1000) {
    // The notification ends by redrawing the window at once: that repaint is the controls' drawing
    // (under Wine, their themed headers, lists and buttons) with the panel's answers for the rows
    // in view, which rows out of view do not add to. Each open is followed at once by the same
    // repaint, timed on its own; the goal is for the rest of the notification, the median of
    // each pair's difference, so that both halves of a pair meet the machine in the same state.
    std::vector<double> pairedOpens, repaints, rests;
    for (int r = 0; r < runs; ++r) {
      Empty();
      Generate(ResultsFile(), n, n);
      pairedOpens.push_back(Seconds([&] { Notify("ProjectOpened", host_.Notify().ProjectOpened()); }));
      repaints.push_back(Seconds(
          [&] { RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN); }));
      rests.push_back(pairedOpens.back() - repaints.back());
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "ProjectOpened of %d items: %.1f ms; the same repaint right after it %.1f ms; the rest %.1f ms (at "
                  "most 10 ms)",
                  n, Median(pairedOpens) * 1e3, Median(repaints) * 1e3, Median(rests) * 1e3);
    Goal(Median(rests) <= 0.010, text);
  }
}

void Bench::Profile() {
  Fill(1000, 0);
  const Items expected = WindowItems(Form());
  const std::string file = Path("Profile1000.ZRL");
  ProfileRoute profile(file);
  const double save = Seconds([&] { profile.Save(Form(), "Zentrel"); });
  Items loaded;
  const double load = Seconds([&] { loaded = profile.Load("Zentrel"); });
  if (loaded != expected) throw classlib::Exception("the private-profile route did not load back the same");
  std::printf("The private-profile route at 1,000 items: save %.0f ms + load %.0f ms = %.0f ms; raw io %.2f ms\n",
              save * 1e3, load * 1e3, (save + load) * 1e3, RawIO(file) * 1e3);
}

void Bench::Memory() {
  Empty();
  Form().ActReload->Execute();
  // Once filled and emptied first: what the host keeps of its journal, and the heaps' own
  // bookkeeping, are then in both figures.
  // Three times, to see that emptying gives back what filling took; the host's journal grows
  // its buffer at the second.
  double afterFirst = 0;
  for (int cycle = 0; cycle < 3; ++cycle) {
    if (cycle < 2) {
      Fill(100000, 100000);
    } else {
      // Once more without the host: the window's reader and results alone.
      const std::string file = Path("Direct.ZRL");
      Generate(file, 100000);
      const classlib::TreeListUpdate a(*Form().dxTreeList1), b(*Form().dxTreeList2);
      classlib::IniFile ini(file);
      Form().LoadFromIni(ini);
      for (int i = 0; i < 100000; ++i) Form().AddResult(TfrmZentrel::ItemOf(*Form().dxTreeList1->Items(i)));
    }
    Empty();
    ForgetHostRecords();
    if (cycle == 1) afterFirst = HeapMB();
    std::printf("  in use after filling and emptying %d times: %.1f MB\n", cycle + 1, HeapMB());
  }
  const double empty = HeapMB(), emptyCommitted = PrivateMB();
  char leak[160];
  std::snprintf(leak, sizeof leak,
                "filled and emptied again: %.1f MB in use after the second time, %.1f after the third", afterFirst,
                empty);
  Goal(empty - afterFirst < 1, leak);
  Fill(100000, 100000);
  const double kept = HeapMB();
  ForgetHostRecords();
  const double full = HeapMB(), fullCommitted = PrivateMB();
  std::printf(
      "  the test host's records of the host objects the panel got and released while filling: %.1f MB, "
      "freed before measuring\n",
      kept - full);
  char text[240];
  std::snprintf(text, sizeof text,
                "memory with 100,000 items and 100,000 results: %.1f MB more in use than empty "
                "(%.1f -> %.1f MB; at most 32); committed private memory %.1f -> %.1f MB",
                full - empty, empty, full, emptyCommitted, fullCommitted);
  Goal(full - empty <= 32, text);
  Empty();
}

// `only`: the parts to run (memory, delete, results, project, file, units, small, pieces,
// profile);
// empty: all of them.
int Run(const std::vector<std::string>& only) {
  auto wanted = [&](const char* part) {
    return only.empty() || std::find(only.begin(), only.end(), part) != only.end();
  };
  Bench bench;
  std::printf("Panel shown, %d cores\n\n", static_cast<int>(std::thread::hardware_concurrency()));
  // First, while the heaps hold nothing of the other rows.
  if (wanted("memory")) bench.Memory();
  PrintHeader();
  if (wanted("delete")) bench.DeleteRows();
  if (wanted("results")) bench.ResultRows();
  if (wanted("project")) bench.ProjectNotifications();
  if (wanted("file")) bench.LoadAndSave();
  if (wanted("units")) bench.UnitTree();
  std::printf("\n");
  if (wanted("small")) bench.OpenAndClosePieces(300);
  if (wanted("pieces")) bench.OpenAndClosePieces(100000);
  if (wanted("profile")) bench.Profile();
  std::printf("\nPeak working set %.0f MB\n", PeakMB());
  if (missed.empty()) {
    std::printf("Every goal met\n");
    return 0;
  }
  std::printf("%zu goals missed:\n", missed.size());
  for (const std::string& m : missed) std::printf("  %s\n", m.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::Guarded("scale", [&] { return Run(std::vector<std::string>(argv + 1, argv + argc)); });
}
