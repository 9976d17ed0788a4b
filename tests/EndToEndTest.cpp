// The whole plug-in on the road a tester takes: zentrel.dll loaded and started with the test
// host, its panel docked in a real container, a project opened whose results file holds a run
// list, Run pressed on the panel, the project closed and opened again. The panel is read from
// outside through its controls, the results file with the private-profile functions.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/Com.h"
#include "host/VUriro_TLB.h"
#include "testhost/Host.h"
#include "testhost/PanelView.h"
#include "testhost/PlugInLibrary.h"
#include "tests/support/OwnDesktop.h"
#include "tests/support/RunListFileBuilder.h"
#include "tests/support/Sinks.h"
#include "tests/support/TestStartSink.h"

using classlib::ComPtr;
using classlib::ToAnsi;
using classlib::ToWide;

namespace {

// ------------------------------------------------------------------ reading the panel -----

// "Procedure|Count|#image" per row.
std::vector<std::string> Rows(HWND listView) {
  std::vector<std::string> rows;
  for (const testhost::ListRow& row : testhost::ListRows(listView)) {
    std::string text;
    // A bar follows each cell, the last one too: Pay with a count of 2 and image 0 reads
    // "Pay|2|#0". Rows of the results list come out alike, as "Refund|Failed|#7".
    for (const std::string& cell : row.cells) text += cell + "|";
    rows.push_back(text + "#" + std::to_string(row.image));
  }
  return rows;
}

std::vector<int> Images(HWND listView) {
  std::vector<int> images;
  for (const testhost::ListRow& row : testhost::ListRows(listView)) images.push_back(row.image);
  return images;
}

// "Unit#4[Routine#5,Routine#5]" per unit node.
std::vector<std::string> Tree(HWND treeView) {
  std::vector<std::string> units;
  for (const testhost::TreeNode& unit : testhost::TreeNodes(treeView)) {
    std::string text = unit.text + "#" + std::to_string(unit.image) + "[";
    // Only the direct children of a unit are read, with a comma before each but the first.
    for (size_t i = 0; i < unit.children.size(); ++i) {
      text += (i ? "," : "") + unit.children[i].text + "#" + std::to_string(unit.children[i].image);
    }
    units.push_back(text + "]");
  }
  return units;
}

// Handles what is in this thread's queue, posted messages for any of its windows included, and
// returns as soon as the queue is empty; it does not wait for more.
void HandleWaitingMessages() {
  for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// ------------------------------------------------------------------ the results file ------

// Every key of a section, "Key=Value" joined by blanks, as the operating system reads it.
std::string Section(const std::string& file, const char* section) {
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());  // no cached copy
  std::vector<char> buffer(32768);
  const DWORD length =
      GetPrivateProfileSectionA(section, buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
  std::string joined;
  // The entries lie one behind the other, each ended by a zero, so a step is the entry's length
  // plus one. The bytes of "Unit=Shop", zero, "Proc=Pay", zero become "Unit=Shop Proc=Pay". A
  // section that does not exist gives an empty string.
  for (const char* entry = buffer.data(); entry < buffer.data() + length && *entry; entry += std::strlen(entry) + 1) {
    joined += (joined.empty() ? "" : " ") + std::string(entry);
  }
  return joined;
}

// Takes the keys in the form that Section answers. Entries are split at white space and then at
// the first equals sign, so no value may hold a blank and each entry needs its sign: "Count=2" is
// written as key Count with value 2.
void WriteSections(const std::string& file, const std::vector<std::pair<std::string, std::string>>& sections) {
  for (const auto& [section, keys] : sections) {
    std::istringstream entries(keys);
    for (std::string entry; entries >> entry;) {
      const size_t equals = entry.find('=');
      ASSERT_TRUE(WritePrivateProfileStringA(section.c_str(), entry.substr(0, equals).c_str(),
                                             entry.substr(equals + 1).c_str(), file.c_str()));
    }
  }
}

std::string FileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened reads differently from an empty one, so a test can tell whether
  // it has to delete the file or write it back.
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("(no file)");
}

// A folder of its own for each test, removed with what is in it.
class Folder {
 public:
  Folder() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static int serial = 0;
    // The process id keeps test programs running side by side apart, the serial number the tests
    // within one program.
    path_ =
        std::string(temp) + "zentrel-road-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~Folder() {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path_ + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        // The search also finds "." and "..", on which the deletion just fails. It fails on
        // subfolders too, and then the folder itself stays, so a test that makes a subfolder has
        // to remove it.
        DeleteFileA((path_ + "\\" + found.cFileName).c_str());
      } while (FindNextFileA(search, &found));
      // The search must be closed first, for an open search handle keeps the folder in use.
      FindClose(search);
    }
    RemoveDirectoryA(path_.c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// ------------------------------------------------------------------ the project -----------

struct Syntax {
  // One small project written in one script language. The three versions must log the same errors
  // and warnings and have the same routines in the same order, because the tests expect the same
  // tree, results and records from each.
  int language;
  std::vector<std::wstring> fixtures;   // Setup, TearDown: log nothing
  std::vector<std::wstring> shop;       // Browse logs nothing, Pay one warning, Refund an error and a warning
  std::vector<std::string> payWrapper;  // the wrapper of Pay (Count 2) between Setup and TearDown
};

// The wrapper's routine name must agree with the one expected in the IPTRunner.Run calls, and each
// payWrapper must have seven lines, since the test cuts it out of the added lines by position.
const Syntax Syntaxes[] = {
    {0,
     {L"procedure Setup;", L"begin", L"end;", L"procedure TearDown;", L"begin", L"end;"},
     {L"uses Fixtures;", L"procedure Browse;", L"begin", L"end;", L"procedure Pay;", L"begin",
      L"  Log.Warning('slow card reader');", L"end;", L"procedure Refund;", L"begin", L"  Log.Error('refund refused');",
      L"  Log.Warning('cash drawer open');", L"end;"},
     {"uses Shop;", "procedure Zentrel5253; begin", "Setup;", "Pay;", "Pay;", "TearDown;", "end;"}},
    {1,
     {L"function Setup() {", L"}", L"function TearDown() {", L"}"},
     {L"//USEUNIT Fixtures", L"function Browse() {", L"}", L"function Pay() {", L"  Log.Warning(\"slow card reader\");",
      L"}", L"function Refund() {", L"  Log.Error(\"refund refused\");", L"  Log.Warning(\"cash drawer open\");", L"}"},
     {"//USEUNIT Shop", "function Zentrel5253() {", "Setup()", "Pay()", "Pay()", "TearDown()", "}"}},
    {2,
     {L"Sub Setup", L"End Sub", L"Sub TearDown", L"End Sub"},
     {L"'USEUNIT Fixtures", L"Sub Browse", L"End Sub", L"Sub Pay", L"  Log.Warning \"slow card reader\"", L"End Sub",
      L"Sub Refund", L"  Log.Error \"refund refused\"", L"  Log.Warning \"cash drawer open\"", L"End Sub"},
     {"'USEUNIT Shop", "Sub Zentrel5253()", "Setup", "Pay", "Pay", "TearDown", "End Sub"}},
};

// GoogleTest finds this function through the parameter's type and names the language in a failure,
// where it would otherwise print the bytes of the struct.
void PrintTo(const Syntax& syntax, std::ostream* out) { *out << "language " << syntax.language; }

// Image 4 stands for a unit and 5 for a routine. The tree shows names only, so it is the same in
// each language.
const std::vector<std::string> ProjectTree = {"Fixtures#4[Setup#5,TearDown#5]", "Shop#4[Browse#5,Pay#5,Refund#5]"};

// Starts the plug-in and docks its panel before each test, and takes all of it down again
// afterwards. The tests then act as the host does, through notifications, and as the user does,
// through the panel's windows.
class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library.Loaded()) << GetLastError();
    ASSERT_EQ(-1, library.Init(host.Manager().Get()));
    const auto forms = host.DockForms();
    // The library must have registered exactly one dock form while it was started.
    ASSERT_EQ(1u, forms.size());
    form = forms.front();
    testhost::ContainerOptions options;
    options.width = 720;
    options.height = 520;
    container = host.CreateContainer(options);
    ASSERT_EQ(S_OK, form->SetContainer(container.Get()));
    // The value -1 is VARIANT_TRUE. Showing comes after the container is set and makes the panel's
    // window if there is none, so the controls can be looked for only afterwards.
    ASSERT_EQ(S_OK, form->SetVisible(-1));
    ASSERT_EQ(S_OK, container->Window(&containerWindow));
    HandleWaitingMessages();
    // The search reports a missing control by an exception. It becomes a fatal failure with its
    // text, which skips the test's body but not TearDown.
    try {
      panel = testhost::FindPanelControls(containerWindow);
    } catch (const std::exception& error) {
      FAIL() << error.what();
    }
  }

  // Shut-down as the host does it; then the host holds nothing of the plug-in and the plug-in
  // nothing of the host.
  void TearDown() override {
    // TearDown also runs after a SetUp that broke off, so the observer, the form and the panel are
    // each checked before use. The observer goes first, while the manager it is registered with is
    // still in use, and giving it up here keeps it from counting as a leftover below.
    if (observer) {
      host.Manager()->UnregisterSink(vuriro::IID_IPTTestEvents, observer->Unknown());
      EXPECT_EQ(std::vector<std::string>{}, observer->raised) << "what escaped the observer";
      observer = nullptr;
    }
    if (form) {
      EXPECT_EQ(S_OK, form->DestroyForm());
    }
    if (panel.panel) {
      // The container keeps the list of windows it was told of. A null at its end is the notice
      // that the last one is gone.
      const auto clients = host.ClientWindows(container.Get());
      EXPECT_TRUE(!clients.empty() && !clients.back()) << "the container was not told that the window went";
      EXPECT_FALSE(IsWindow(panel.panel));
    }
    // The order matters: releasing the form runs code of the library, so the references must go
    // before Unload, and the host's books can be balanced only after it.
    library.Finalize();
    form = nullptr;
    container = nullptr;
    library.Unload();
    std::vector<std::string> live;
    for (const auto& object : host.LiveObjects()) live.push_back(object.kind + " " + object.name);
    EXPECT_EQ(std::vector<std::string>{}, live);
    EXPECT_EQ(std::vector<std::string>{}, host.Violations());
  }

  // The host already has the project and both units when the first notification goes out, so the
  // plug-in can ask for them from inside it. Each notification must bring exactly one answer,
  // S_OK.
  void OpenProject(const std::string& projectFile, const std::string& folder, const Syntax& syntax) {
    host.SetProject(ToWide(projectFile), ToWide(folder), syntax.language);
    host.AddUnit(L"Fixtures", syntax.fixtures);
    host.AddUnit(L"Shop", syntax.shop);
    EXPECT_EQ(std::vector<HRESULT>{S_OK}, notify.ProjectOpened());
    EXPECT_EQ(std::vector<HRESULT>{S_OK}, notify.UnitAdded(L"Fixtures"));
    EXPECT_EQ(std::vector<HRESULT>{S_OK}, notify.UnitAdded(L"Shop"));
    HandleWaitingMessages();
  }

  // The units leave the host only after both notifications. The longer test takes these steps
  // itself, to look at the panel between them.
  void CloseProject() {
    EXPECT_EQ(std::vector<HRESULT>{S_OK}, notify.ProjectClosing());
    EXPECT_EQ(std::vector<HRESULT>{S_OK}, notify.ProjectClosed());
    host.RemoveUnit(L"Fixtures");
    host.RemoveUnit(L"Shop");
  }

  // The project as the stored run list shows it, with Setup and TearDown around every item.
  void ExpectOpened(const std::vector<std::string>& runList, const std::vector<std::string>& results) {
    EXPECT_EQ(ProjectTree, Tree(panel.unitTree));
    EXPECT_EQ(runList, Rows(panel.runList));
    EXPECT_EQ(results, Rows(panel.resultsList));
    EXPECT_EQ("Setup", testhost::WindowText(panel.startField));
    EXPECT_EQ("TearDown", testhost::WindowText(panel.endField));
  }

  // Leaves out the start and end fields: they keep their text after ProjectClosing and are emptied
  // only by ProjectClosed.
  void ExpectEmptyPanel() {
    EXPECT_EQ(std::vector<std::string>{}, Tree(panel.unitTree));
    EXPECT_EQ(std::vector<std::string>{}, Rows(panel.runList));
    EXPECT_EQ(std::vector<std::string>{}, Rows(panel.resultsList));
    EXPECT_FALSE(IsWindowEnabled(panel.runButton));
  }

  testhost::PlugInLibrary library;  // unloaded after the host has let go of the plug-in
  testhost::Host host;
  // Built from the host, so it has to be declared after it.
  testhost::Notifier notify = host.Notify();
  ComPtr<vuriro::IPTDockForm> form;
  ComPtr<vuriro::IPTContainer> container;
  HWND containerWindow = nullptr;
  testhost::PanelControls panel;
  // The observer is built with this object, so it is declared after it and destroyed before it.
  testsinks::Events events;
  // What the host's runner had on the panel when a test started, inside IPTRunner.Run.
  ComPtr<testsupport::TestStartSink> observer;
  Folder folder;
};

// A run list of four items, the third of a unit the project does not have, and results of an
// earlier run: rows for the fourth and the second item, one for a position that is no run
// item, and one for the first.
void WriteStoredRunList(const std::string& file) {
  // ListCount1 is the number of Proc sections, ListCount2 that of Results sections. RunResult is a
  // position in the run list, counted from 0: 3 is Refund, 1 is Pay and 0 is Browse, while 7 lies
  // beyond the four items and yields no row.
  WriteSections(file, {
                          {"StartProc", "Unit=Fixtures Proc=Setup Count=1 Errors=0 Warnings=0 Result=0"},
                          {"EndProc", "Unit=Fixtures Proc=TearDown Count=1 Errors=0 Warnings=0 Result=0"},
                          {"Zentrel", "ListCount1=4 ListCount2=4"},
                          {"Proc0", "Unit=Shop Proc=Browse Count=1 Errors=0 Warnings=0 Result=7"},
                          {"Proc1", "Unit=Shop Proc=Pay Count=2 Errors=0 Warnings=1 Result=8"},
                          {"Proc2", "Unit=Legacy Proc=Archive Count=1 Errors=3 Warnings=0 Result=9"},
                          {"Proc3", "Unit=Shop Proc=Refund Count=1 Errors=2 Warnings=5 Result=10"},
                          {"Results0", "RunResult=3"},
                          {"Results1", "RunResult=1"},
                          {"Results2", "RunResult=7"},
                          {"Results3", "RunResult=0"},
                      });
}

// The parameter is added here and not in EndToEnd, so that the tests needing just one language can
// use the plain fixture.
class Road : public EndToEnd, public ::testing::WithParamInterface<Syntax> {};

TEST_P(Road, OpenRunCloseReopen) {
  const Syntax& syntax = GetParam();
  const std::string projectFile = folder.Path() + "\\Shop.prj";
  const std::string resultsFile = folder.Path() + "\\Shop.ZRR";
  // The file bears the project's name and lies beside it. It must be there before the project
  // opens, for that is when it is read.
  WriteStoredRunList(resultsFile);
  // Archive shows image 2 because the project has no unit Legacy. The item stays in the list all
  // the same.
  const std::vector<std::string> runList = {"Browse|1|#0", "Pay|2|#0", "Archive|1|#2", "Refund|1|#0"};

  OpenProject(projectFile, folder.Path(), syntax);
  {
    SCOPED_TRACE("after open");
    // The rows keep the stored order, and the outcome follows from the stored counts. Refund has 2
    // errors and fails, its 5 warnings notwithstanding; Pay has 1 warning and no error; Browse has
    // neither.
    ExpectOpened(runList, {"Refund|Failed|#7", "Pay|Passed with Warnings|#8", "Browse|Passed|#6"});
    EXPECT_EQ(0, testhost::ProgressPosition(panel.progressBar));
    EXPECT_TRUE(IsWindowEnabled(panel.runButton));
    EXPECT_EQ(std::vector<bool>{false}, notify.Modified());
  }

  // Inside every run of a wrapper: how far the bar stands and which row shows as running.
  std::vector<std::string> duringRuns;
  // Called as each test starts, while the click on Run is still being handled. It notes position,
  // maximum and the image of each row, such as "0/4 1 0 2 0". The function writes to a local
  // variable of this test, so no test may start once the body has ended.
  observer = ComPtr<testsupport::TestStartSink>(new testsupport::TestStartSink(events, [&] {
    std::string seen = std::to_string(testhost::ProgressPosition(panel.progressBar)) + "/" +
                       std::to_string(testhost::ProgressMaximum(panel.progressBar));
    for (int image : Images(panel.runList)) seen += " " + std::to_string(image);
    duringRuns.push_back(seen);
  }));
  ASSERT_EQ(S_OK, host.Manager()->RegisterSink(vuriro::IID_IPTTestEvents, observer->Unknown()));
  // The three runs get 21, 22 and 23; the skipped item uses up no number.
  host.SetNextTestId(21);
  const size_t recordsBefore = host.LogRecords().size();
  // Drops the calls made while opening, so that the journal below holds those of the run alone.
  host.ClearJournal();
  ASSERT_TRUE(testhost::ClickAndWait(panel.runButton));
  {
    SCOPED_TRACE("after Run");
    // Image 1 marks the running row. The bar counts items, not calls: Pay with its count of 2 is
    // one step of four, and the skipped Archive is one as well, which is why the position goes
    // from 1 to 3.
    EXPECT_EQ((std::vector<std::string>{"0/4 1 0 2 0", "1/4 0 1 2 0", "3/4 0 0 2 1"}), duringRuns);
    // The run replaces the stored rows, and the new ones stand in the order of running.
    EXPECT_EQ((std::vector<std::string>{"Browse|Passed|#6", "Pay|Passed with Warnings|#8", "Refund|Failed|#7"}),
              Rows(panel.resultsList));
    EXPECT_EQ(runList, Rows(panel.runList));
    EXPECT_EQ(0, testhost::ProgressPosition(panel.progressBar));
    EXPECT_EQ(ProjectTree, Tree(panel.unitTree)) << "no node of the temporary unit stays";
    EXPECT_EQ((std::vector<std::wstring>{L"Fixtures", L"Shop"}), host.UnitNames());
    EXPECT_EQ(std::vector<bool>{true}, notify.Modified());

    std::vector<std::string> records;
    const auto log = host.LogRecords();
    for (size_t i = recordsBefore; i < log.size(); ++i) {
      records.push_back(std::to_string(log[i].id) + " " + ToAnsi(log[i].mainProcedure) + " " +
                        std::to_string(log[i].errors) + "/" + std::to_string(log[i].warnings));
    }
    // Pay logs one warning and its wrapper calls it twice, hence 0/2. The name is that of the
    // routine and not of the wrapper, because the plug-in writes it into the log table after each
    // run.
    EXPECT_EQ((std::vector<std::string>{"21 Browse 0/0", "22 Pay 0/2", "23 Refund 1/1"}), records);

    // The host calls that carry the road, in order; the item of the missing unit is looked up
    // and skipped.
    std::vector<std::string> calls;
    for (const testhost::JournalEntry& entry : host.Journal()) {
      // A call is taken if its name begins with one of these. None of them may be the beginning of
      // another, or a call would be listed twice.
      for (const char* prefix :
           {"IPTUnits.Add", "IPTUnits.ItemByName", "IPTUnits.Remove", "IPTRunner.", "IPTLogTable.Locate",
            "IPTLogTable.Edit", "IPTLogTable.Post", "IPTLogField.", "IPTManager.ShowPanel"}) {
        if (entry.operation.rfind(prefix, 0) == 0) calls.push_back(entry.Text());
      }
    }
    // One temporary unit serves all the wrappers: it is added once before the first item and
    // removed once after the last.
    std::vector<std::string> expected = {"IPTUnits.Add"};
    // The null stands for Archive: its unit is looked up and not found, so no run and no log entry
    // follow.
    const std::pair<const char*, int> ran[] = {{"Browse", 21}, {"Pay", 22}, {nullptr, 0}, {"Refund", 23}};
    for (const auto& [routine, id] : ran) {
      if (!routine) {
        expected.push_back("IPTUnits.ItemByName(Legacy)");
        continue;
      }
      expected.insert(
          expected.end(),
          {"IPTUnits.ItemByName(Shop)", "IPTRunner.Run(Unit1, Zentrel5253)", "IPTLogField.GetValue(CurrentTest.IDTest)",
           "IPTLogTable.Locate(Tests, N, I4:" + std::to_string(id) + ")", "IPTLogTable.Edit(Tests)",
           "IPTLogField.SetValue(Tests.MainProcedure, BSTR:" + std::string(routine) + ")", "IPTLogTable.Post(Tests)",
           "IPTManager.ShowPanel(Zentrel)"});
    }
    expected.push_back("IPTUnits.Remove(Unit1)");
    EXPECT_EQ(expected, calls);

    // The second wrapper, that of Pay with its count of 2, as the temporary unit received it.
    const std::string addLine = "IPTScriptEditor.AddLine(Unit1, ";
    std::vector<std::string> lines;
    for (const std::string& call : host.Calls("IPTScriptEditor.AddLine")) {
      // Cuts off the start of the call and the closing bracket, so "IPTScriptEditor.AddLine(Unit1,
      // Pay;)" leaves "Pay;".
      lines.push_back(call.substr(addLine.size(), call.size() - addLine.size() - 1));
    }
    // The wrappers of Browse and Refund have six lines: unit reference, header, Setup, the call,
    // TearDown and the end. That of Pay has a second call and so seven, at positions 6 to 12. The
    // check is fatal because the iterators below rely on the size.
    ASSERT_EQ(6u + 7u + 6u, lines.size());
    EXPECT_EQ(syntax.payWrapper, std::vector<std::string>(lines.begin() + 6, lines.begin() + 13));
  }

  // This first notification already writes the file and empties the lists.
  EXPECT_EQ(std::vector<HRESULT>{S_OK}, notify.ProjectClosing());
  {
    SCOPED_TRACE("after ProjectClosing");
    EXPECT_EQ("Unit=Fixtures Proc=Setup Count=1 Errors=0 Warnings=0 Result=0", Section(resultsFile, "StartProc"));
    EXPECT_EQ("Unit=Fixtures Proc=TearDown Count=1 Errors=0 Warnings=0 Result=0", Section(resultsFile, "EndProc"));
    EXPECT_EQ("ListCount1=4 ListCount2=3", Section(resultsFile, "Zentrel"));
    EXPECT_EQ("Unit=Shop Proc=Browse Count=1 Errors=0 Warnings=0 Result=21", Section(resultsFile, "Proc0"));
    // Errors, Warnings and Result now come from the run: two warnings, and 22 as the test's number
    // in the log.
    EXPECT_EQ("Unit=Shop Proc=Pay Count=2 Errors=0 Warnings=2 Result=22", Section(resultsFile, "Proc1"));
    // Archive did not run, so it keeps the values it was loaded with.
    EXPECT_EQ("Unit=Legacy Proc=Archive Count=1 Errors=3 Warnings=0 Result=9", Section(resultsFile, "Proc2"));
    EXPECT_EQ("Unit=Shop Proc=Refund Count=1 Errors=1 Warnings=1 Result=23", Section(resultsFile, "Proc3"));
    EXPECT_EQ("RunResult=0", Section(resultsFile, "Results0"));
    EXPECT_EQ("RunResult=1", Section(resultsFile, "Results1"));
    // The third result points at position 3, not 2, since the skipped Archive still takes up
    // position 2 in the run list.
    EXPECT_EQ("RunResult=3", Section(resultsFile, "Results2"));
    EXPECT_EQ("RunResult=0", Section(resultsFile, "Results3")) << "a row beyond ListCount2 stays as it was";
    ExpectEmptyPanel();
    EXPECT_EQ("Setup", testhost::WindowText(panel.startField)) << "closing keeps the start and end routines";
    EXPECT_EQ("TearDown", testhost::WindowText(panel.endField));
  }
  EXPECT_EQ(std::vector<HRESULT>{S_OK}, notify.ProjectClosed());
  host.RemoveUnit(L"Fixtures");
  host.RemoveUnit(L"Shop");
  {
    SCOPED_TRACE("after ProjectClosed");
    ExpectEmptyPanel();
    EXPECT_EQ("", testhost::WindowText(panel.startField));
    EXPECT_EQ("", testhost::WindowText(panel.endField));
  }

  OpenProject(projectFile, folder.Path(), syntax);
  {
    SCOPED_TRACE("after reopening");
    // Read back in the order of the last run, not in that of the first file.
    ExpectOpened(runList, {"Browse|Passed|#6", "Pay|Passed with Warnings|#8", "Refund|Failed|#7"});
    EXPECT_EQ(std::vector<bool>{true}, notify.Modified()) << "the modified flag is never cleared";
  }
}

INSTANTIATE_TEST_SUITE_P(EverySyntax, Road, ::testing::ValuesIn(Syntaxes),
                         [](const ::testing::TestParamInfo<Syntax>& info) {
                           // The name becomes part of the test's name, which allows no blanks or
                           // signs and must differ for each parameter.
                           return "Language" + std::to_string(info.param.language);
                         });

// The project's folder went away while it was open: closing reports the refused write and the
// panel keeps everything the user had.
TEST_F(EndToEnd, ClosingIntoAFolderThatIsGoneFailsAndKeepsThePanel) {
  const std::string gone = folder.Path() + "\\gone";
  ASSERT_TRUE(CreateDirectoryA(gone.c_str(), nullptr));
  const std::string resultsFile = gone + "\\Shop.ZRR";
  // Only some of the keys are given and there is no EndProc section. Refund's single error is
  // enough to show it as failed.
  WriteSections(resultsFile, {
                                 {"StartProc", "Unit=Fixtures Proc=Setup Count=1"},
                                 {"Zentrel", "ListCount1=2 ListCount2=1"},
                                 {"Proc0", "Unit=Shop Proc=Browse Count=1"},
                                 {"Proc1", "Unit=Shop Proc=Refund Count=3 Errors=1"},
                                 {"Results0", "RunResult=1"},
                             });
  OpenProject(gone + "\\Shop.prj", gone, Syntaxes[0]);
  ASSERT_EQ((std::vector<std::string>{"Browse|1|#0", "Refund|3|#0"}), Rows(panel.runList));
  // Lets the system give up its cached copy before the file is deleted behind its back.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, resultsFile.c_str());
  ASSERT_TRUE(DeleteFileA(resultsFile.c_str()));
  ASSERT_TRUE(RemoveDirectoryA(gone.c_str()));
  // Clears what an earlier call may have left on this thread, so that the message read below can
  // only come from the closing.
  SetErrorInfo(0, nullptr);

  EXPECT_EQ(std::vector<HRESULT>{E_UNEXPECTED}, notify.ProjectClosing());
  EXPECT_EQ("Unable to write to " + resultsFile, testsinks::TakeErrorDescription());
  // The failed write must not have made the folder anew.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(gone.c_str()));
  EXPECT_EQ(ProjectTree, Tree(panel.unitTree));
  EXPECT_EQ((std::vector<std::string>{"Browse|1|#0", "Refund|3|#0"}), Rows(panel.runList));
  EXPECT_EQ(std::vector<std::string>{"Refund|Failed|#7"}, Rows(panel.resultsList));
  EXPECT_EQ("Setup", testhost::WindowText(panel.startField));
  EXPECT_TRUE(IsWindowEnabled(panel.runButton));

  // ProjectClosed succeeds and empties the panel even though the results could not be saved.
  EXPECT_EQ(std::vector<HRESULT>{S_OK}, notify.ProjectClosed());
  ExpectEmptyPanel();
}

// A project that has not been saved has no file name, and so no results file: nothing is read
// and nothing is written, not even a file of the bare name ".ZRR" in the Windows folder that
// every such project would share.
TEST_F(EndToEnd, ProjectWithoutAFileNameReadsAndWritesNoResultsFile) {
  char windows[MAX_PATH];
  ASSERT_NE(0u, GetWindowsDirectoryA(windows, MAX_PATH));
  const std::string shared = std::string(windows) + "\\.ZRR";
  // The folder belongs to the whole system, so a file already there is remembered and put back at
  // the end.
  const std::string earlier = FileBytes(shared);
  // A complete run list as bait: a plug-in that read this file would show Browse in both lists and
  // Setup in the start field.
  WriteSections(shared, {
                            {"StartProc", "Unit=Fixtures Proc=Setup Count=1"},
                            {"Zentrel", "ListCount1=1 ListCount2=1"},
                            {"Proc0", "Unit=Shop Proc=Browse Count=1"},
                            {"Results0", "RunResult=0"},
                        });
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, shared.c_str());
  // Taken after the cache was written out, so that any later difference is the plug-in's doing.
  const std::string stored = FileBytes(shared);

  OpenProject("", "", Syntaxes[0]);
  EXPECT_EQ(ProjectTree, Tree(panel.unitTree));
  EXPECT_EQ(std::vector<std::string>{}, Rows(panel.runList));
  EXPECT_EQ(std::vector<std::string>{}, Rows(panel.resultsList));
  EXPECT_EQ("", testhost::WindowText(panel.startField));
  CloseProject();
  EXPECT_EQ(stored, FileBytes(shared));

  // The checks since the file was written are not fatal ones, so a failure among them does not
  // skip putting things back.
  if (earlier == "(no file)") {
    DeleteFileA(shared.c_str());
  } else {
    testsupport::WriteBytes(shared, earlier);
  }
}

}  // namespace
