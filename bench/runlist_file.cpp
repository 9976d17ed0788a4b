// Run-list files: how long the run-list window takes to save and load run lists of 1,000,
// 10,000 and 100,000 items through its writer and reader (SaveToIni with UpdateFile, and
// LoadFromIni into an emptied run list), beside the same 1,000 items written and read through
// WritePrivateProfileStringA and GetPrivateProfileStringA in the writer's and the reader's order
// of calls, as a file object that hands every read and write straight to the system does.
//
// The window's route is measured twice: docked but not yet shown, where the run list has no
// system list view and the figures are the file work and the rows; then shown, where the list
// view's own layout when its row count changes comes on top. The private-profile route fills
// no rows, so the ratio is taken against the first table.
//
// Not part of ctest: the private-profile route alone takes about 20 s. The window needs an X
// display; without one, xvfb-run gives it:
//   xvfb-run -a scripts/wine-run build/default/bin/runlist_file.exe
// It prints each time and the ratio at 1,000 items, and exits with 1 when 100,000 items take
// 1 s or more to save and load, or the window is less than 1,000 times faster than the
// private-profile route at 1,000 items.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "classlib/Application.h"
#include "classlib/Exceptions.h"
#include "classlib/IniFile.h"
#include "classlib/TreeList.h"
#include "testhost/Host.h"
#include "tests/support/DockFormFixture.h"
#include "window/fmZentrel.h"

namespace {

namespace fs = std::filesystem;
using bench::Items;
using bench::Median;
using bench::ProfileRoute;
using bench::Seconds;
using bench::WindowItems;

void Generate(const std::string& path, int n) { bench::Generate(path, n); }

void EmptyRunList(TfrmZentrel& form) {
  form.dxTreeList1->Clear();
  form.UpdateActionStates();
}

struct Timing {
  double save = 0;
  double load = 0;
  double Total() const { return save + load; }
};

// The window's route at one size: the median of several saves into a new file and loads into
// an emptied run list. Checks that what comes back is what was saved.
Timing WindowRoute(TfrmZentrel& form, const fs::path& folder, int n, int repeats) {
  const std::string generated = (folder / ("Generated" + std::to_string(n) + ".ZRL")).string();
  const std::string saved = (folder / ("Saved" + std::to_string(n) + ".ZRL")).string();
  Generate(generated, n);
  EmptyRunList(form);
  {
    classlib::IniFile ini(generated);
    form.LoadFromIni(ini);
  }
  const Items expected = WindowItems(form);
  if (form.dxTreeList1->Count() != n) throw classlib::Exception("the generated file did not fill the run list");

  std::vector<double> saves, loads;
  for (int r = 0; r < repeats; ++r) {
    fs::remove(saved);
    saves.push_back(Seconds([&] {
      classlib::IniFile ini(saved);
      form.SaveToIni(ini);
      ini.UpdateFile();
    }));
    EmptyRunList(form);
    loads.push_back(Seconds([&] {
      classlib::IniFile ini(saved);
      form.LoadFromIni(ini);
    }));
    if (WindowItems(form) != expected) throw classlib::Exception("the saved run list did not load back the same");
  }
  return {Median(saves), Median(loads)};
}

// One table of the window's route at every size.
std::vector<Timing> WindowTable(TfrmZentrel& form, const fs::path& folder, const char* title) {
  std::printf("%s (median of the runs)\n", title);
  std::printf("%9s %6s %12s %12s %12s\n", "items", "runs", "save ms", "load ms", "total ms");
  std::vector<Timing> timings;
  for (const auto& [n, repeats] : {std::pair{1000, 9}, std::pair{10000, 5}, std::pair{100000, 3}}) {
    timings.push_back(WindowRoute(form, folder, n, repeats));
    const Timing& t = timings.back();
    std::printf("%9d %6d %12.3f %12.3f %12.3f\n", n, repeats, t.save * 1e3, t.load * 1e3, t.Total() * 1e3);
    std::fflush(stdout);
  }
  std::printf("\n");
  return timings;
}

int Run() {
  testhost::Host host;
  HostManager = host.Manager();
  const classlib::ComPtr<vuriro::IPTContainer> container = host.CreateContainer({.width = 900, .height = 600});
  testsupport::TestDockForm dockForm(container);
  const fs::path folder = fs::temp_directory_path() / ("zentrel-bench-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(folder);
  bool met = true;
  {
    classlib::Owned<TfrmZentrel> form = TFormBaseChild::CreateDocked<TfrmZentrel>(&dockForm);
    // Docked but not yet shown, the run list has no system list view: the file work alone.
    const std::vector<Timing> hidden =
        WindowTable(*form, folder, "Through the window's writer and reader, panel not shown");
    form->Show();
    classlib::Application::ProcessMessages();
    const std::vector<Timing> shown = WindowTable(
        *form, folder, "Through the window's writer and reader, panel shown (its list view lays out the rows)");

    // The same 1,000 items, which the window holds again, through the private-profile functions.
    WindowRoute(*form, folder, 1000, 1);
    const Items expected = WindowItems(*form);
    const std::string file = (folder / "Profile1000.ZRL").string();
    ProfileRoute profile(file);
    Timing viaProfile;
    viaProfile.save = Seconds([&] { profile.Save(*form, "Zentrel"); });
    Items loaded;
    viaProfile.load = Seconds([&] { loaded = profile.Load("Zentrel"); });
    if (loaded != expected) throw classlib::Exception("the private-profile route did not load back the same");
    std::printf("The same 1,000 items through the private-profile functions (one run)\n");
    std::printf("%9s %6s %12.3f %12.3f %12.3f\n\n", "1000", "1", viaProfile.save * 1e3, viaProfile.load * 1e3,
                viaProfile.Total() * 1e3);

    auto ratios = [&](const char* what, const Timing& t) {
      const double ratio = viaProfile.Total() / t.Total();
      std::printf("At 1,000 items, %s: %.0f times faster (save %.0f, load %.0f)\n", what, ratio,
                  viaProfile.save / t.save, viaProfile.load / t.load);
      return ratio;
    };
    const double ratio = ratios("panel not shown", hidden[0]);
    ratios("panel shown", shown[0]);
    const double largest = std::max(hidden[2].Total(), shown[2].Total());
    std::printf("100,000 items saved and loaded in %.3f s (panel not shown), %.3f s (shown)\n", hidden[2].Total(),
                shown[2].Total());
    met = ratio >= 1000 && largest < 1.0;
    std::printf("Targets (under 1 s at 100,000; 1,000 times faster at 1,000 without the list view): %s\n",
                met ? "met" : "NOT met");
  }
  HostManager = nullptr;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return met ? 0 : 1;
}

}  // namespace

int main() { return bench::Guarded("runlist_file", Run); }
