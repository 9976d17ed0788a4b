// The demo host: loads zentrel.dll as VUriro does, docks its panel in a real window and takes it
// through one project per script syntax: open (the run list comes from the project's results
// file), Run (pressed like a user), the results list printed as a table and pictured, close
// (the results file written). Ends by finalising, unloading and checking that nothing leaked.
//
//   zentrel_demo.exe [sample folder] [work folder]     (default: .\sample and .)
#include <windows.h>
#include <ole2.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "classlib/Com.h"
#include "host/VUriro_TLB.h"
#include "testhost/Host.h"
#include "testhost/PanelView.h"
#include "testhost/PlugInLibrary.h"
#include "testhost/WindowPicture.h"

using classlib::ComPtr;
using classlib::ToAnsi;
using classlib::ToWide;

namespace {

// One round of the demo; Run hands each entry to Road. The strings are literals, so the plain
// pointers stay valid for the whole program.
struct Syntax {
  int language;
  const char* folder;     // in the sample folder, and the project's folder in the work folder
  // Written with its dot: ReadUnits appends it to "*" to search, and cuts its length off each name
  // found, so "Cart.pas" would give the unit "Cart".
  const char* extension;  // of its unit files
  const char* title;
};

// Taken in this order, and the first failure ends the demo, as Expect throws. An entry needs at
// least one unit file in its sample folder, or ReadUnits throws.
const Syntax Syntaxes[] = {
    {0, "pascal", ".pas", "Pascal-like script (language 0)"},
    {1, "jscript", ".js", "JScript-like script (language 1)"},
    {2, "vbscript", ".vbs", "VBScript-like script (language 2)"},
};

// The base name of the project and results files. The sample folder must hold the .ZRR, which Road
// copies; the .prj is only a path given to the host.
constexpr const char* ProjectName = "Shop";

// On success the call returns the length without the terminator, and for a short buffer the size
// it needs, so MAX_PATH or more means nothing usable was written. The full path matters later:
// GetPrivateProfileIntA looks for a bare file name in the Windows directory.
std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) throw std::runtime_error("no full name for " + path);
  return full;
}

// Adds a backslash only where one is missing: "C:\work" and "Shop.prj" give "C:\work\Shop.prj",
// while "C:\" gets no second one. An empty folder leaves the name as it is.
std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// Empties this thread's message queue and returns without waiting for more, so the windows catch
// up between the steps of the demo.
void HandleWaitingMessages() {
  for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

struct UnitFile {
  std::wstring name;  // the file name without its extension
  std::vector<std::wstring> lines;
};

// The unit files of one syntax, by name.
std::vector<UnitFile> ReadUnits(const std::string& folder, const std::string& extension) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(Join(folder, "*" + extension).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) throw std::runtime_error("no units in " + folder);
  // The search has already delivered its first entry, so the body must run once before
  // FindNextFileA is asked for another.
  do {
    names.emplace_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  // The search promises no order. Sorting fixes the order in which units are added, which Road
  // later compares with the host's list.
  std::sort(names.begin(), names.end());

  std::vector<UnitFile> units;
  for (const std::string& name : names) {
    std::ifstream file(Join(folder, name));
    if (!file) throw std::runtime_error("cannot read " + Join(folder, name));
    UnitFile unit{ToWide(name.substr(0, name.size() - extension.size())), {}};
    for (std::string line; std::getline(file, line);) {
      // getline cuts only at the line feed, so a carriage return still before it would become part
      // of the script line. The test for empty comes first because back() needs a character.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      unit.lines.push_back(ToWide(line));
    }
    units.push_back(std::move(unit));
  }
  return units;
}

// Failures travel as exceptions up to main, which prints the text and returns 1. The text is built
// at each call, even when the condition holds.
void Expect(bool condition, const std::string& what) {
  if (!condition) throw std::runtime_error(what);
}

void ExpectAllSucceeded(const std::vector<HRESULT>& statuses, const char* notification) {
  // Without this check a notification that nobody received would pass, as the loop below would
  // have nothing to test.
  Expect(!statuses.empty(), std::string(notification) + " reached no sink");
  for (HRESULT status : statuses) {
    char text[16];
    std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(status));
    // Only S_OK counts; other success codes such as S_FALSE fail too.
    Expect(status == S_OK, std::string(notification) + " answered " + text);
  }
}

// A missing file, section or key gives -1, which no list size can equal, so Road's comparison
// fails instead of taking it for an empty list.
int ProfileInt(const std::string& file, const char* section, const char* key) {
  return static_cast<int>(GetPrivateProfileIntA(section, key, -1, file.c_str()));
}

// The status rule, to check the panel's texts against the counts the host logged.
const char* StatusFor(int errors, int warnings) {
  // Errors outrank warnings: 2 errors with 3 warnings is "Failed", and 0 with 3 is "Passed with
  // Warnings".
  if (errors > 0) return "Failed";
  if (warnings > 0) return "Passed with Warnings";
  return "Passed";
}

class Demo {
 public:
  Demo(std::string sample, std::string work) : sample_(std::move(sample)), work_(std::move(work)) {}

  void Run() {
    Expect(library_.Loaded(), "zentrel.dll is not loaded or lacks its entry points");
    std::printf("%s, started by the demo host\n\n", ToAnsi(library_.Description()).c_str());
    // COM's boolean writes true as -1, so an answer of 1 would fail here; SetVisible below is
    // given the same value.
    Expect(library_.Init(host_.Manager().Get()) == -1, "VUriroPlugInInit answered false");
    Expect(host_.DockForms().size() == 1, "the plug-in handed the panels no dock form");
    form_ = host_.DockForms().front();

    testhost::ContainerOptions options;
    options.width = 720;
    options.height = 480;
    options.title = L"Zentrel demo";
    container_ = host_.CreateContainer(options);
    Expect(form_->SetContainer(container_.Get()) == S_OK, "SetContainer failed");
    Expect(form_->SetVisible(-1) == S_OK, "SetVisible failed");
    Expect(container_->Window(&containerWindow_) == S_OK, "the container has no window");
    // At the bottom left of the screen, clear of the pointer of a new display, which rests at
    // its centre: over the panel it would show a list's hint in the pictures.
    RECT frame{};
    GetWindowRect(containerWindow_, &frame);
    // A frame 480 high on a screen of 1080 gets its top at 600. The two zeros for the size are
    // ignored because of SWP_NOSIZE.
    SetWindowPos(containerWindow_, nullptr, 0, GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    HandleWaitingMessages();

    for (const Syntax& syntax : Syntaxes) Road(syntax);
    ShutDown();
  }

 private:
  // Takes one project from opening to closing in the shared container window. The counts read on
  // the way are compared at the end with what the results file holds.
  void Road(const Syntax& syntax) {
    const std::string folder = Join(work_, syntax.folder);
    // The result is not tested because an existing folder also reports failure; a folder that is
    // really absent shows up at the copy below.
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string projectFile = Join(folder, std::string(ProjectName) + ".prj");
    const std::string resultsFile = Join(folder, std::string(ProjectName) + ".ZRR");
    // FALSE lets the copy overwrite, so each start begins with the sample's results and not with
    // those an earlier demo wrote at its close.
    Expect(CopyFileA(Join(sample_, std::string(ProjectName) + ".ZRR").c_str(), resultsFile.c_str(), FALSE) != 0,
           "cannot write " + resultsFile);

    // The host opens the project: its units first, then the notifications.
    const std::vector<UnitFile> units = ReadUnits(Join(sample_, syntax.folder), syntax.extension);
    host_.SetProject(ToWide(projectFile), ToWide(folder), syntax.language);
    for (const UnitFile& unit : units) host_.AddUnit(unit.name, unit.lines);
    testhost::Notifier notify = host_.Notify();
    ExpectAllSucceeded(notify.ProjectOpened(), "ProjectOpened");
    for (const UnitFile& unit : units) ExpectAllSucceeded(notify.UnitAdded(unit.name), "UnitAdded");
    HandleWaitingMessages();

    const testhost::PanelControls panel = testhost::FindPanelControls(containerWindow_);
    const auto runList = testhost::ListRows(panel.runList);
    const auto stored = testhost::ListRows(panel.resultsList);
    std::printf("%s: %s\n", syntax.title, projectFile.c_str());
    std::printf("  opened with %zu run items and %zu stored results from %s.ZRR; start %s, end %s\n", runList.size(),
                stored.size(), ProjectName, testhost::WindowText(panel.startField).c_str(),
                testhost::WindowText(panel.endField).c_str());

    // The log keeps the records of earlier projects, so this count marks where the new run begins:
    // with 5 before and 9 after, records 5 to 8 belong to four rows.
    const size_t recordsBefore = host_.LogRecords().size();
    Expect(testhost::ClickAndWait(panel.runButton), "the Run button could not be pressed");
    Expect(testhost::ProgressPosition(panel.progressBar) == 0, "the progress bar did not return to 0");
    std::vector<std::wstring> unitNames;
    for (const UnitFile& unit : units) unitNames.push_back(unit.name);
    // The vectors must agree in order as well as in names.
    Expect(host_.UnitNames() == unitNames, "the run left a unit behind in the project");

    const auto results = testhost::ListRows(panel.resultsList);
    const auto records = host_.LogRecords();
    PrintTable(results, records, recordsBefore);

    const std::string picture = Join(folder, "panel.png");
    testhost::SaveWindowPicture(panel.panel, ToWide(picture));
    std::printf("  picture of the panel: %s\n", picture.c_str());

    ExpectAllSucceeded(notify.ProjectClosing(), "ProjectClosing");
    ExpectAllSucceeded(notify.ProjectClosed(), "ProjectClosed");
    // Read only after the closing notifications; before them the file could still hold the counts
    // copied from the sample.
    const int listCount1 = ProfileInt(resultsFile, "Zentrel", "ListCount1");
    const int listCount2 = ProfileInt(resultsFile, "Zentrel", "ListCount2");
    Expect(listCount1 == static_cast<int>(runList.size()) && listCount2 == static_cast<int>(results.size()),
           "the results file does not hold the run list and its results");
    std::printf("  closed: %s.ZRR holds %d run items and %d results\n\n", ProjectName, listCount1, listCount2);
    for (const UnitFile& unit : units) host_.RemoveUnit(unit.name);
  }

  // The results list, with each row's counts from the host's log record of its run: one record
  // per row, in order, each renamed after the row's routine.
  void PrintTable(const std::vector<testhost::ListRow>& rows, const std::vector<testhost::LogRecord>& records,
                  size_t first) {
    // `first` must have been taken before the run: the subtraction is unsigned and would wrap if
    // it exceeded the number of records.
    Expect(records.size() - first == rows.size(), "the results list and the host's log disagree");
    std::printf("  %-16s %-22s %6s %9s\n", "Procedure", "Status", "Errors", "Warnings");
    for (size_t i = 0; i < rows.size(); ++i) {
      const testhost::LogRecord& record = records[first + i];
      const std::string procedure = rows[i].cells.at(0);
      const std::string status = rows[i].cells.at(1);
      // Printed ahead of the checks, so a row that fails them is still the last one in the output.
      std::printf("  %-16s %-22s %6d %9d\n", procedure.c_str(), status.c_str(), record.errors, record.warnings);
      Expect(ToAnsi(record.mainProcedure) == procedure,
             "log record " + std::to_string(record.id) + " is not named after " + procedure);
      Expect(status == StatusFor(record.errors, record.warnings),
             "the status of " + procedure + " does not follow from its counts");
    }
  }

  // The order matters: the form came from the plug-in, so its reference must go while the library
  // is still loaded, as releasing it calls the library's code. The container's reference goes too,
  // or the demo's own hold on it could count as a leak.
  void ShutDown() {
    Expect(form_->DestroyForm() == S_OK, "DestroyForm failed");
    library_.Finalize();
    form_ = nullptr;
    container_ = nullptr;
    library_.Unload();

    const auto live = host_.LiveObjects();
    const auto violations = host_.Violations();
    // Everything left over is printed before Expect throws, so one failed run names all of it.
    for (const auto& object : live) {
      std::printf("leaked: %s %s with %ld references\n", object.kind.c_str(), object.name.c_str(),
                  static_cast<long>(object.references));
    }
    for (const auto& violation : violations) std::printf("violation: %s\n", violation.c_str());
    Expect(live.empty() && violations.empty(), "the plug-in did not let go of everything");
    std::printf("Finalised and unloaded: no host object left alive, no reference misused.\n");
  }

  std::string sample_;
  std::string work_;
  // Members are destroyed in reverse order, so after an exception that skipped ShutDown the
  // container, the form and the host still go before the library.
  testhost::PlugInLibrary library_;  // unloaded after the host has let go of the plug-in
  testhost::Host host_;
  ComPtr<vuriro::IPTDockForm> form_;
  ComPtr<vuriro::IPTContainer> container_;
  HWND containerWindow_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string sample = FullPath(argc > 1 ? argv[1] : "sample");
  const std::string work = FullPath(argc > 2 ? argv[2] : ".");
  OleInitialize(nullptr);
  int status = 0;
  try {
    // The Demo is a temporary: it is destroyed at the end of this statement, or while an exception
    // unwinds, so its COM references are gone before OleUninitialize.
    Demo(sample, work).Run();
  } catch (const std::exception& error) {
    std::printf("demo failed: %s\n", error.what());
    status = 1;
  }
  OleUninitialize();
  return status;
}
