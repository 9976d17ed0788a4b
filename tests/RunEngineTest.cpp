// The run engine against the test host: Run pressed as a user presses it, the host's runner
// reading the wrapper routines the engine writes, the journal showing every host call, and a
// failure injected into each call of a run in turn.
#include <windows.h>
#include <commctrl.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "classlib/Dialogs.h"
#include "classlib/IniFile.h"
#include "classlib/Menus.h"
#include "tests/support/ClasslibSupport.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/RunListFileBuilder.h"
#include "tests/support/WindowDriver.h"

using namespace classlib;
using namespace enginetest;
using namespace windriver;

namespace {

using Lines = std::vector<std::string>;
using UnitList = std::vector<std::pair<std::wstring, std::vector<std::wstring>>>;

// ---- scripts of the test host's three syntaxes ---------------------------------------------

std::wstring LogLine(int code, bool error) {
  const std::wstring call = error ? L"Log.Error" : L"Log.Warning";
  if (code == 0) return call + L"('logged');";
  if (code == 1) return call + L"(\"logged\");";
  return call + L" \"logged\"";
}

// A routine that logs its errors first, then its warnings.
std::vector<std::wstring> Routine(int code, const std::wstring& name, int errors = 0, int warnings = 0) {
  std::vector<std::wstring> lines;
  lines.push_back(code == 0   ? L"procedure " + name + L"; begin"
                  : code == 1 ? L"function " + name + L"() {"
                              : L"Sub " + name);
  for (int i = 0; i < errors; ++i) lines.push_back(LogLine(code, true));
  for (int i = 0; i < warnings; ++i) lines.push_back(LogLine(code, false));
  lines.push_back(code == 0 ? L"end;" : code == 1 ? L"}" : L"End Sub");
  return lines;
}

std::vector<std::wstring> Concat(std::initializer_list<std::vector<std::wstring>> parts) {
  std::vector<std::wstring> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Unit1 holds the start and end routines and Test1, which logs nothing; Check in Unit2 logs an
// error and a warning; Warn in Unit3 two warnings.
UnitList ThreeUnits(int code) {
  return {{L"Unit1", Concat({Routine(code, L"Setup"), Routine(code, L"TearDown"), Routine(code, L"Test1")})},
          {L"Unit2", Routine(code, L"Check", 1, 1)},
          {L"Unit3", Routine(code, L"Warn", 0, 2)}};
}

const std::vector<std::string> ThreeUnitNames{"Unit1", "Unit2", "Unit3"};

std::vector<std::string> Ansi(const std::vector<std::wstring>& lines) {
  std::vector<std::string> out;
  for (const std::wstring& line : lines) out.push_back(ToAnsi(line));
  return out;
}

// ---- the journal as the operations of a run make it ----------------------------------------

bool IsNotification(const std::string& entry) {
  return entry.rfind("IPTTestEvents.", 0) == 0 || entry.rfind("IPTLogEvents.", 0) == 0;
}

// The host calls one run makes, as the run engine's table of host operations orders them.
class ExpectedCalls {
 public:
  std::vector<std::string> calls;

  void Start() { Units("IPTUnits.Add"); }
  void Item(const std::string& unit) { Units("IPTUnits.ItemByName(" + unit + ")"); }
  // Emptying a unit of `lines` lines, one DeleteLine per line.
  void Empty(const std::string& temp, size_t lines) {
    for (size_t i = 0; i < lines; ++i) {
      Add({"IPTManager.ScriptEditor", "IPTScriptEditor.LineCount(" + temp + ")", "IPTManager.ScriptEditor",
           "IPTScriptEditor.DeleteLine(" + temp + ")"});
    }
    Add({"IPTManager.ScriptEditor", "IPTScriptEditor.LineCount(" + temp + ")"});
  }
  // The first, header and last lines are each made after the language code is read.
  void Wrapper(const std::string& temp, const Lines& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i < 2 || i + 1 == lines.size()) Add({"IPTManager.Project", "IPTProject.Language"});
      Add({"IPTManager.ScriptEditor", "IPTScriptEditor.AddLine(" + temp + ", " + lines[i] + ")"});
    }
  }
  void Run(const std::string& temp) {
    Add({"IPTUnit.Name(" + temp + ")", "IPTManager.Runner", "IPTRunner.Run(" + temp + ", Zentrel5253)"});
  }
  void Bookkeeping(int testID, const std::string& procName) {
    Add({"IPTManager.Log", "IPTLog.CurrentTest", "IPTLogTable.FieldByName(CurrentTest, IDTest)",
         "IPTLogField.GetValue(CurrentTest.IDTest)"});
    Add({"IPTManager.Log", "IPTLog.Tests", "IPTLogTable.Locate(Tests, N, I4:" + std::to_string(testID) + ")"});
    Add({"IPTManager.Log", "IPTLog.Tests", "IPTLogTable.Edit(Tests)"});
    Add({"IPTManager.Log", "IPTLog.Tests", "IPTLogTable.FieldByName(Tests, MainProcedure)",
         "IPTLogField.SetValue(Tests.MainProcedure, BSTR:" + procName + ")"});
    Add({"IPTManager.Log", "IPTLog.Tests", "IPTLogTable.Post(Tests)"});
  }
  void ShowPanel() { Add({"IPTManager.ShowPanel(Zentrel)"}); }
  void Remove(const std::string& temp) { Units("IPTUnits.Remove(" + temp + ")"); }

 private:
  void Add(std::initializer_list<std::string> entries) { calls.insert(calls.end(), entries); }
  void Units(const std::string& call) { Add({"IPTManager.Project", "IPTProject.Units", call}); }
};

// What the window showed while the host ran a wrapper.
struct Sample {
  int position = -1;
  LRESULT shownPosition = -1;
  int maximum = -1;
  std::vector<int> runImages;
  bool running = false;
  int treeLock = 0;
  std::string temp;
  Lines tempLines;
};

class RunEngineTest : public HostedWindowTest {
 protected:
  std::vector<Sample> samples;

  void SampleAtEachStart() {
    sink.onStarted = [this] { samples.push_back(Take()); };
  }

  Sample Take() {
    Sample s;
    s.position = form->dxfProgressBar1->Position();
    s.shownPosition = SendMessageA(form->dxfProgressBar1->Handle(), PBM_GETPOS, 0, 0);
    s.maximum = form->dxfProgressBar1->Max();
    s.runImages = Images(*form->dxTreeList1);
    s.running = form->Running();
    s.treeLock = form->UnitTree->Model().UpdateLockCount();
    s.temp = RunningUnit();
    s.tempLines = Ansi(host.Lines(ToWide(s.temp)));
    return s;
  }

  // The unit the host is running now: the first argument of the last IPTRunner.Run.
  std::string RunningUnit() const {
    const std::vector<testhost::JournalEntry> journal = host.Journal();
    for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
      if (it->operation == "IPTRunner.Run") return it->arguments.substr(0, it->arguments.find(", "));
    }
    return {};
  }

  std::vector<std::string> HostCalls(size_t from = 0) const {
    std::vector<std::string> calls;
    for (const std::string& entry : JournalFrom(from))
      if (!IsNotification(entry)) calls.push_back(entry);
    return calls;
  }

  std::vector<std::string> UnitNames() const { return Ansi(host.UnitNames()); }
};

// ---- a whole run ---------------------------------------------------------------------------

struct LanguageCase {
  int code;
  std::vector<Lines> wrappers;  // what the temporary unit holds while each item runs
};

const LanguageCase languageCases[] = {
    {0,
     {{"uses Unit1;", "procedure Zentrel5253; begin", "Setup;", "Test1;", "Test1;", "TearDown;", "end;"},
      {"uses Unit2;", "procedure Zentrel5253; begin", "Setup;", "Check;", "TearDown;", "end;"},
      {"uses Unit3;", "procedure Zentrel5253; begin", "Setup;", "Warn;", "TearDown;", "end;"}}},
    {1,
     {{"//USEUNIT Unit1", "function Zentrel5253() {", "Setup()", "Test1()", "Test1()", "TearDown()", "}"},
      {"//USEUNIT Unit2", "function Zentrel5253() {", "Setup()", "Check()", "TearDown()", "}"},
      {"//USEUNIT Unit3", "function Zentrel5253() {", "Setup()", "Warn()", "TearDown()", "}"}}},
    {2,
     {{"'USEUNIT Unit1", "Sub Zentrel5253()", "Setup", "Test1", "Test1", "TearDown", "End Sub"},
      {"'USEUNIT Unit2", "Sub Zentrel5253()", "Setup", "Check", "TearDown", "End Sub"},
      {"'USEUNIT Unit3", "Sub Zentrel5253()", "Setup", "Warn", "TearDown", "End Sub"}}},
};

TEST_F(RunEngineTest, ThreeItemsInThreeUnitsRunInListOrderInEachSyntax) {
  for (const LanguageCase& c : languageCases) {
    SCOPED_TRACE("language " + std::to_string(c.code));
    host.SetLanguage(c.code);
    SetUnits(ThreeUnits(c.code));
    form->actDeleteAll->Execute();
    LoadRunList({{"Unit1", "Test1", 2}, {"Unit2", "Check", 1}, {"Unit3", "Warn", 1}}, "Setup", "TearDown", "Unit1",
                "Unit1");
    samples.clear();
    SampleAtEachStart();
    const size_t recordsBefore = host.LogRecords().size();
    const size_t panelsBefore = host.ShownPanels().size();
    host.ClearJournal();
    ClickRun();

    EXPECT_EQ(std::vector<std::string>{}, shownErrors);
    EXPECT_EQ(std::vector<std::string>{}, sink.raised);
    ASSERT_EQ(3u, samples.size());
    const std::string temp = samples[0].temp;
    EXPECT_EQ("Unit4", temp);  // the host's new unit, named by the host
    const std::vector<std::vector<int>> images{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE("item " + std::to_string(i));
      EXPECT_EQ(i, samples[i].position);
      EXPECT_EQ(i, samples[i].shownPosition);
      EXPECT_EQ(3, samples[i].maximum);
      EXPECT_EQ(c.wrappers[i], samples[i].tempLines);
      EXPECT_EQ(temp, samples[i].temp);
      EXPECT_EQ(images[i], samples[i].runImages);
      EXPECT_TRUE(samples[i].running);
      EXPECT_GT(samples[i].treeLock, 0);
    }

    // The log records are the items' own, renamed after their routines.
    const std::vector<testhost::LogRecord> records = host.LogRecords();
    ASSERT_EQ(recordsBefore + 3, records.size());
    const std::vector<std::string> procs{"Test1", "Check", "Warn"};
    const int errors[] = {0, 1, 0}, warnings[] = {0, 1, 2};
    for (int i = 0; i < 3; ++i) {
      const testhost::LogRecord& record = records[recordsBefore + i];
      TProcToRun& item = TfrmZentrel::ItemOf(*form->dxTreeList1->Items(i));
      EXPECT_EQ(ToWide(procs[i]), record.mainProcedure);
      EXPECT_EQ(record.id, item.TestID);
      EXPECT_EQ(errors[i], item.Errors);
      EXPECT_EQ(warnings[i], item.Warnings);
      EXPECT_TRUE(item.Queued);
    }

    // Result rows by the status rule, each leading to its item.
    EXPECT_EQ(procs, Texts(*form->dxTreeList2, 0));
    EXPECT_EQ((std::vector<std::string>{"Passed", "Failed", "Passed with Warnings"}), Texts(*form->dxTreeList2, 1));
    EXPECT_EQ((std::vector<int>{6, 7, 8}), Images(*form->dxTreeList2));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(form->dxTreeList1->Items(i)->Data(), form->dxTreeList2->Items(i)->Data());

    // The journal: the operations of the run in their order, then the unit tree's rebuild.
    ExpectedCalls expected;
    expected.Start();
    size_t linesBefore = 0;
    const std::string units[] = {"Unit1", "Unit2", "Unit3"};
    for (int i = 0; i < 3; ++i) {
      expected.Item(units[i]);
      expected.Empty(temp, linesBefore);
      expected.Wrapper(temp, c.wrappers[i]);
      expected.Run(temp);
      expected.Bookkeeping(records[recordsBefore + i].id, procs[i]);
      expected.ShowPanel();
      linesBefore = c.wrappers[i].size();
    }
    expected.Remove(temp);
    std::vector<std::string> calls = HostCalls();
    ASSERT_GE(calls.size(), expected.calls.size());
    const std::vector<std::string> rebuild(calls.begin() + static_cast<long>(expected.calls.size()), calls.end());
    calls.resize(expected.calls.size());
    EXPECT_EQ(expected.calls, calls);
    ASSERT_FALSE(rebuild.empty());
    for (const std::string& call : rebuild) {
      EXPECT_TRUE(call.rfind("IPTManager.", 0) == 0 || call.rfind("IPTProject.", 0) == 0 || call == "IPTUnits.Count" ||
                  call.rfind("IPTUnits.Items(", 0) == 0 || call.rfind("IPTUnit.Name(", 0) == 0 ||
                  call.rfind("IPTScriptEditor.RoutineNames(", 0) == 0)
          << call;
    }
    // The host's notifications came inside each Run, in the order the routines logged.
    std::vector<std::string> notifications;
    for (const std::string& entry : JournalFrom(0))
      if (IsNotification(entry)) notifications.push_back(entry);
    EXPECT_EQ((std::vector<std::string>{"IPTTestEvents.TestStarted(Zentrel5253)", "IPTTestEvents.TestEnded",
                                        "IPTTestEvents.TestStarted(Zentrel5253)", "IPTLogEvents.ErrorAdded",
                                        "IPTLogEvents.WarningAdded", "IPTTestEvents.TestEnded",
                                        "IPTTestEvents.TestStarted(Zentrel5253)", "IPTLogEvents.WarningAdded",
                                        "IPTLogEvents.WarningAdded", "IPTTestEvents.TestEnded"}),
              notifications);
    EXPECT_EQ(3u, host.ShownPanels().size() - panelsBefore);

    // After the run: the temporary unit is gone from the project and from the tree.
    EXPECT_EQ(ThreeUnitNames, UnitNames());
    EXPECT_EQ(ThreeUnitNames, TreeUnits());
    EXPECT_EQ(0, form->dxfProgressBar1->Position());
    EXPECT_EQ(0, SendMessageA(form->dxfProgressBar1->Handle(), PBM_GETPOS, 0, 0));
    EXPECT_EQ((std::vector<int>{0, 0, 0}), Images(*form->dxTreeList1));
    EXPECT_FALSE(form->Running());
    EXPECT_EQ(0, form->UnitTree->Model().UpdateLockCount());
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(std::vector<std::string>{}, HeldObjects());
  }
}

struct CountCase {
  int32_t count;
  const char* start;  // the start and end routines' names, as the run-list file gives them
};

TEST_F(RunEngineTest, ACountOfZeroOrLessWritesNoCallLineAndTheWrapperStillRuns) {
  SetUnits({{L"Unit1", Routine(0, L"Test1")}});
  const CountCase cases[] = {{0, ""}, {-5, ""}, {INT32_MIN, ""}};
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.count);
    form->actDeleteAll->Execute();
    LoadRunList({{"Unit1", "Test1", c.count}}, c.start, c.start);
    samples.clear();
    SampleAtEachStart();
    ClickRun();
    EXPECT_EQ(std::vector<std::string>{}, shownErrors);
    ASSERT_EQ(1u, samples.size());
    EXPECT_EQ((Lines{"uses Unit1;", "procedure Zentrel5253; begin", "end;"}), samples[0].tempLines);
    EXPECT_EQ(std::vector<std::string>{"Passed"}, Texts(*form->dxTreeList2, 1));
  }
}

// A start or end routine whose name is only blanks or control characters is called nowhere; an
// end routine is called also without a start routine, and a start routine without an end one.
TEST_F(RunEngineTest, BlankStartAndEndRoutinesGetNoLineAndEachGoesWithoutTheOther) {
  SetUnits(ThreeUnits(0));
  struct Case {
    std::string start, end;
    Lines wrapper;
  };
  const Case cases[] = {
      {"   ", "", {"uses Unit1;", "procedure Zentrel5253; begin", "Test1;", "end;"}},
      {std::string("\x01\x1f\t", 3), "\r\n ", {"uses Unit1;", "procedure Zentrel5253; begin", "Test1;", "end;"}},
      {"", "TearDown", {"uses Unit1;", "procedure Zentrel5253; begin", "Test1;", "TearDown;", "end;"}},
      {" \x02", "TearDown", {"uses Unit1;", "procedure Zentrel5253; begin", "Test1;", "TearDown;", "end;"}},
      {"Setup", "\x10", {"uses Unit1;", "procedure Zentrel5253; begin", "Setup;", "Test1;", "end;"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("start \"" + c.start + "\", end \"" + c.end + "\"");
    form->actDeleteAll->Execute();
    LoadRunList({{"Unit1", "Test1"}}, "Setup", "TearDown", "Unit1", "Unit1");
    ASSERT_TRUE(form->StartProc() && form->EndProc());
    // As a dropped routine of the host's list may be named: its lines are not trimmed.
    form->StartProc()->ProcName = c.start;
    form->EndProc()->ProcName = c.end;
    samples.clear();
    SampleAtEachStart();
    ClickRun();
    EXPECT_EQ(std::vector<std::string>{}, shownErrors);
    ASSERT_EQ(1u, samples.size());
    EXPECT_EQ(c.wrapper, samples[0].tempLines);
  }
}

// Every result but 1 means the log holds the run's record: 0 is not the only one.
TEST_F(RunEngineTest, RunnerResultsOtherThanOneKeepTheLogBookkeeping) {
  SetUnits(ThreeUnits(0));
  LoadRunList({{"Unit1", "Test1", 1, 42}});
  for (int result : {2, -1, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(result);
    host.SetRunResult(result);
    host.ClearJournal();
    ClickRun();
    EXPECT_EQ(std::vector<std::string>{}, shownErrors);
    const std::vector<testhost::LogRecord> records = host.LogRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().id, TfrmZentrel::ItemOf(*form->dxTreeList1->Items(0)).TestID);
    EXPECT_EQ(L"Test1", records.back().mainProcedure);
    EXPECT_EQ(1, host.CallCount("IPTLogTable.Post"));
  }
}

// The row double-clicked leads to its own record, wherever it stands.
TEST_F(RunEngineTest, ADoubleClickOnALaterResultRowFindsThatRowsRecord) {
  SetUnits(ThreeUnits(0));
  LoadRunList({{"Unit1", "Test1"}, {"Unit2", "Check"}, {"Unit3", "Warn"}});
  host.SetNextTestId(70);
  ClickRun();
  ASSERT_EQ(3, form->dxTreeList2->Count());
  std::vector<int32_t> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(TfrmZentrel::ItemOf(*form->dxTreeList1->Items(i)).TestID);
  EXPECT_EQ((std::vector<int32_t>{70, 71, 72}), ids);
  const HWND results = form->dxTreeList2->ViewWindow();
  for (int row : {1, 2, 0}) {
    SCOPED_TRACE(row);
    host.ClearJournal();
    DoubleClick(results, CellPoint(results, row, 0));
    Pump();
    EXPECT_EQ(std::vector<std::string>{}, shownErrors);
    EXPECT_EQ((std::vector<std::string>{"IPTManager.Log", "IPTLog.Tests",
                                        "IPTLogTable.Locate(Tests, N, I4:" + std::to_string(ids[row]) + ")",
                                        "IPTManager.ShowPanel(Test Log)"}),
              HostCalls());
    EXPECT_EQ(std::optional<int>(ids[row]), host.TestsCurrentId());
  }
}

TEST_F(RunEngineTest, ItemsWhoseUnitLeftTheProjectAreSkippedSilently) {
  SetUnits(ThreeUnits(0));
  LoadRunList({{"Unit1", "Test1"}, {"Gone", "Lost"}, {"Unit3", "Warn"}});
  form->dxTreeList1->Items(1)->SetImageIndex(2);
  form->dxTreeList1->Items(1)->SetSelectedIndex(2);
  SampleAtEachStart();
  ClickRun();
  EXPECT_EQ(std::vector<std::string>{}, shownErrors);
  ASSERT_EQ(2u, samples.size());
  EXPECT_EQ(0, samples[0].position);
  EXPECT_EQ(2, samples[1].position);  // the skipped item counts as taken
  // The temporary unit was emptied for the third item only: of the first item's four lines.
  EXPECT_EQ(4, host.CallCount("IPTScriptEditor.DeleteLine"));
  EXPECT_EQ(1 + 5, host.CallCount("IPTScriptEditor.LineCount"));
  const std::vector<std::string> items = host.Calls("IPTUnits.ItemByName");
  EXPECT_EQ((std::vector<std::string>{"IPTUnits.ItemByName(Unit1)", "IPTUnits.ItemByName(Gone)",
                                      "IPTUnits.ItemByName(Unit3)"}),
            items);
  const std::vector<std::string> calls = HostCalls();
  for (size_t i = 0; i + 1 < calls.size(); ++i) {
    if (calls[i] == "IPTUnits.ItemByName(Gone)") {
      EXPECT_EQ("IPTManager.Project", calls[i + 1]);  // straight on to the next item
      EXPECT_EQ("IPTUnits.ItemByName(Unit3)", calls[i + 3]);
    }
  }
  EXPECT_EQ((std::vector<std::string>{"Test1", "Warn"}), Texts(*form->dxTreeList2, 0));
  EXPECT_EQ((std::vector<int>{0, 2, 0}), Images(*form->dxTreeList1));
  EXPECT_EQ(2, host.CallCount("IPTManager.ShowPanel"));

  // A run of skipped items only still makes and removes the temporary unit and rebuilds the tree.
  form->actDeleteAll->Execute();
  LoadRunList({{"Gone", "Lost"}, {"Away", "Lost"}});
  host.ClearJournal();
  samples.clear();
  ClickRun();
  EXPECT_EQ(std::vector<std::string>{}, shownErrors);
  EXPECT_TRUE(samples.empty());
  EXPECT_EQ(1, host.CallCount("IPTUnits.Add"));
  EXPECT_EQ(1, host.CallCount("IPTUnits.Remove"));
  EXPECT_EQ(1, host.CallCount("IPTUnits.Count"));
  EXPECT_EQ(0, host.CallCount("IPTScriptEditor.AddLine"));
  EXPECT_EQ(0, host.CallCount("IPTRunner.Run"));
  EXPECT_EQ(0, form->dxTreeList2->Count());
  EXPECT_EQ(ThreeUnitNames, TreeUnits());
  EXPECT_EQ(0, form->dxfProgressBar1->Position());
}

TEST_F(RunEngineTest, RunnerResultOneLeavesTheLogAloneAndADoubleClickFindsTheEarlierRecord) {
  SetUnits(ThreeUnits(0));
  LoadRunList({{"Unit1", "Test1", 1, 42}});
  host.SetRunResult(1);
  const size_t recordsBefore = host.LogRecords().size();
  ClickRun();
  EXPECT_EQ(std::vector<std::string>{}, shownErrors);
  EXPECT_EQ(0, host.CallCount("IPTManager.Log"));
  EXPECT_EQ(recordsBefore, host.LogRecords().size());
  TProcToRun& item = TfrmZentrel::ItemOf(*form->dxTreeList1->Items(0));
  EXPECT_EQ(42, item.TestID);
  ASSERT_EQ(1, form->dxTreeList2->Count());
  EXPECT_EQ(1, host.CallCount("IPTManager.ShowPanel"));

  // Without a focused result row a double-click does nothing.
  host.ClearJournal();
  const HWND results = form->dxTreeList2->ViewWindow();
  ASSERT_EQ(nullptr, form->dxTreeList2->FocusedNode());
  DoubleClick(results, BelowLastRow(results));
  Pump();
  EXPECT_EQ(std::vector<std::string>{}, HostCalls());
  DoubleClick(results, CellPoint(results, 0, 0));
  Pump();
  EXPECT_EQ(std::vector<std::string>{}, shownErrors);
  EXPECT_EQ((std::vector<std::string>{"IPTManager.Log", "IPTLog.Tests", "IPTLogTable.Locate(Tests, N, I4:42)",
                                      "IPTManager.ShowPanel(Test Log)"}),
            HostCalls());
}

TEST_F(RunEngineTest, EveryReportedTestEndIsAResultAndNoneComesOutsideARun) {
  SetUnits(ThreeUnits(0));
  LoadRunList({{"Unit2", "Check"}, {"Unit2", "Check"}});
  // Outside a run a test end changes nothing, not even the modified flag.
  host.Notify().TestStarted(L"Elsewhere");
  host.Notify().ErrorAdded();
  host.Notify().TestEnded();
  EXPECT_EQ(0, form->dxTreeList2->Count());
  EXPECT_FALSE(form->Modified());

  // The host reports an end early while the first item runs, then the real one: two rows, each
  // with the counts of its own report.
  bool first = true;
  sink.onStarted = [&] {
    if (!std::exchange(first, false)) return;
    host.Notify().WarningAdded();
    host.Notify().TestEnded();
  };
  ClickRun();
  EXPECT_EQ(std::vector<std::string>{}, shownErrors);
  EXPECT_EQ((std::vector<std::string>{"Passed with Warnings", "Failed", "Failed"}), Texts(*form->dxTreeList2, 1));
  EXPECT_EQ((std::vector<std::string>{"Check", "Check", "Check"}), Texts(*form->dxTreeList2, 0));
  const TProcToRun& item = TfrmZentrel::ItemOf(*form->dxTreeList1->Items(0));
  EXPECT_EQ(1, item.Errors);
  EXPECT_EQ(2, item.Warnings);
  EXPECT_TRUE(form->Modified());

  // The same routine twice runs twice; a second Run begins with an empty results list.
  sink.onStarted = nullptr;
  host.ClearJournal();
  ClickRun();
  EXPECT_EQ((std::vector<std::string>{"Failed", "Failed"}), Texts(*form->dxTreeList2, 1));
  EXPECT_EQ(2, host.CallCount("IPTRunner.Run"));
}

// ---- names that would change what the script does ------------------------------------------

struct NameCase {
  const char* what;
  RunItemSpec second;  // the item after a good one
  const char* start;
  const char* end;
  const char* message;
};

TEST_F(RunEngineTest, OnlyPlainIdentifiersReachTheScript) {
  SetUnits({{L"Unit1", Concat({Routine(0, L"Setup"), Routine(0, L"Test1"), Routine(0, L"_x9")})},
            {L"Bad Unit", {}},
            {L"Unit;2", {}}});
  const NameCase cases[] = {
      {"statement in a routine name", {"Unit1", "Test1; Evil"}, "", "", "Invalid routine name: Test1; Evil"},
      {"call syntax", {"Unit1", "Test1()"}, "", "", "Invalid routine name: Test1()"},
      {"leading digit", {"Unit1", "9Lives"}, "", "", "Invalid routine name: 9Lives"},
      {"letter outside A to Z", {"Unit1", "T\xe9st"}, "", "", "Invalid routine name: T\xe9st"},
      {"empty routine", {"Unit1", ""}, "", "", "Invalid routine name: "},
      {"blank in a unit name", {"Bad Unit", "Test1"}, "", "", "Invalid unit name: Bad Unit"},
      {"separator in a unit name", {"Unit;2", "Test1"}, "", "", "Invalid unit name: Unit;2"},
      {"start routine", {"Unit1", "Test1"}, "Set up", "", "Invalid routine name: Set up"},
      {"end routine", {"Unit1", "Test1"}, "Setup", "End'x", "Invalid routine name: End'x"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    form->actDeleteAll->Execute();
    // The first item runs as the second would with good names; the fields apply to both.
    const bool fieldCase = *c.start || *c.end;
    LoadRunList({fieldCase ? RunItemSpec{"Unit1", "Test1"} : RunItemSpec{"Unit1", "_x9"}, c.second}, c.start, c.end);
    if (fieldCase) {
      // A bad start or end routine stops the first item already.
      host.ClearJournal();
      shownErrors.clear();
      ClickRun();
      EXPECT_EQ(std::vector<std::string>{c.message}, shownErrors);
      EXPECT_EQ(0, host.CallCount("IPTScriptEditor.AddLine"));
      EXPECT_EQ(0, host.CallCount("IPTScriptEditor.LineCount"));
    } else {
      host.ClearJournal();
      shownErrors.clear();
      ClickRun();
      EXPECT_EQ(std::vector<std::string>{c.message}, shownErrors);
      // The first item ran; of the second no line was touched.
      EXPECT_EQ(std::vector<std::string>{"Passed"}, Texts(*form->dxTreeList2, 1));
      EXPECT_EQ(4, host.CallCount("IPTScriptEditor.AddLine"));
      EXPECT_EQ(1, host.CallCount("IPTScriptEditor.LineCount"));
      EXPECT_EQ(0, host.CallCount("IPTScriptEditor.DeleteLine"));
      EXPECT_EQ(1, host.CallCount("IPTRunner.Run"));
    }
    EXPECT_EQ(1, host.CallCount("IPTUnits.Remove"));
    EXPECT_EQ((std::vector<std::string>{"Unit1", "Bad Unit", "Unit;2"}), UnitNames());
    EXPECT_FALSE(form->Running());
    EXPECT_EQ(0, form->UnitTree->Model().UpdateLockCount());
    EXPECT_EQ((std::vector<int>{0, 0}), Images(*form->dxTreeList1));
  }
}

// Plain identifiers that are words of the project's syntax: as a call they would close, open or
// leave the wrapper (code 0's Exit and Halt skip the end routine), or comment the call out
// (code 2's Rem); as the unit only code 0's first line is code.
struct WordCase {
  int code;
  RunItemSpec item;
  const char* start;
  const char* end;
  const char* refused;  // the message, or none when the item runs
};

TEST_F(RunEngineTest, WordsOfTheProjectsSyntaxAreRefusedAsNames) {
  const wchar_t* otherUnit[] = {L"Exit", L"function", L"Sub"};  // names that are no words there
  const WordCase cases[] = {
      {0, {"Unit1", "end"}, "", "", "Invalid routine name: end"},
      {0, {"Unit1", "Begin"}, "", "", "Invalid routine name: Begin"},
      {0, {"Unit1", "Exit"}, "Setup", "TearDown", "Invalid routine name: Exit"},
      {0, {"Unit1", "HALT"}, "Setup", "TearDown", "Invalid routine name: HALT"},
      {0, {"Unit1", "Test1"}, "uses", "TearDown", "Invalid routine name: uses"},
      {0, {"Unit1", "Test1"}, "Setup", "exit", "Invalid routine name: exit"},
      {0, {"begin", "Test1"}, "", "", "Invalid unit name: begin"},
      {0, {"Exit", "Test1"}, "Setup", "TearDown", nullptr},
      {1, {"Unit1", "return"}, "", "", "Invalid routine name: return"},
      {1, {"Unit1", "Test1"}, "function", "", "Invalid routine name: function"},
      {1, {"Unit1", "Return"}, "Setup", "TearDown", nullptr},
      {1, {"function", "Test1"}, "", "", nullptr},
      {2, {"Unit1", "Rem"}, "Setup", "TearDown", "Invalid routine name: Rem"},
      {2, {"Unit1", "end"}, "", "", "Invalid routine name: end"},
      {2, {"Unit1", "Test1"}, "", "Exit", "Invalid routine name: Exit"},
      {2, {"Unit1", "Halt"}, "Setup", "TearDown", nullptr},
      {2, {"Sub", "Test1"}, "", "", nullptr},
      // The wrapper's own name, as each syntax compares names.
      {0, {"Unit1", "zentrel5253"}, "", "", "Invalid routine name: zentrel5253"},
      {1, {"Unit1", "Test1"}, "Zentrel5253", "", "Invalid routine name: Zentrel5253"},
      {2, {"Unit1", "Test1"}, "", "ZENTREL5253", "Invalid routine name: ZENTREL5253"},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.item.unitName + "." + c.item.procName + " " + c.start + " " + c.end);
    host.SetLanguage(c.code);
    // Return and Halt are plain names in codes 1 and 2; they warn, so that a run shows them called.
    const std::vector<std::wstring> extra = c.code == 1   ? Routine(1, L"Return", 0, 1)
                                            : c.code == 2 ? Routine(2, L"Halt", 0, 1)
                                                          : std::vector<std::wstring>{};
    UnitList units{{L"Unit1", Concat({Routine(c.code, L"Setup"), Routine(c.code, L"TearDown", 1),
                                      Routine(c.code, L"Test1"), extra})},
                   {otherUnit[c.code], Routine(c.code, L"Test1")}};
    if (c.code == 0) units.push_back({L"begin", {}});
    SetUnits(units);
    form->actDeleteAll->Execute();
    LoadRunList({c.item}, c.start, c.end);
    host.ClearJournal();
    shownErrors.clear();
    ClickRun();
    if (c.refused) {
      EXPECT_EQ(std::vector<std::string>{c.refused}, shownErrors);
      EXPECT_EQ(0, host.CallCount("IPTScriptEditor.AddLine"));
      EXPECT_EQ(0, host.CallCount("IPTRunner.Run"));
      EXPECT_EQ(0, form->dxTreeList2->Count());
    } else {
      EXPECT_EQ(std::vector<std::string>{}, shownErrors);
      EXPECT_EQ(1, host.CallCount("IPTRunner.Run"));
      // The end routine logs an error, the routines Return and Halt a warning each.
      const bool ended = *c.end != 0;
      const bool warned = c.item.procName != "Test1";
      EXPECT_EQ(std::vector<std::string>{ended    ? "Failed"
                                         : warned ? "Passed with Warnings"
                                                  : "Passed"},
                Texts(*form->dxTreeList2, 1));
      const TProcToRun& item = TfrmZentrel::ItemOf(*form->dxTreeList1->Items(0));
      EXPECT_EQ(ended ? 1 : 0, item.Errors);
      EXPECT_EQ(warned ? 1 : 0, item.Warnings);
    }
    EXPECT_EQ(1, host.CallCount("IPTUnits.Remove"));
    EXPECT_FALSE(form->Running());
    EXPECT_EQ(0, form->UnitTree->Model().UpdateLockCount());
  }
}

TEST_F(RunEngineTest, ALanguageCodeWithoutASyntaxEndsTheRunBeforeAnyLine) {
  SetUnits({{L"Unit1", Routine(0, L"Test1")}});
  LoadRunList({{"Unit1", "Test1"}});
  for (int code : {3, -1, 1000}) {
    SCOPED_TRACE(code);
    host.SetLanguage(code);
    host.ClearJournal();
    shownErrors.clear();
    ClickRun();
    EXPECT_EQ(std::vector<std::string>{"Unsupported script language: " + std::to_string(code)}, shownErrors);
    EXPECT_EQ(0, host.CallCount("IPTScriptEditor.AddLine"));
    EXPECT_EQ(0, host.CallCount("IPTRunner.Run"));
    EXPECT_EQ(1, host.CallCount("IPTUnits.Remove"));
    EXPECT_EQ(std::vector<std::string>{"Unit1"}, UnitNames());
    EXPECT_FALSE(form->Running());
    EXPECT_EQ(0, form->UnitTree->Model().UpdateLockCount());
  }
}

// ---- the window while the host runs a wrapper ----------------------------------------------

// Items whose rows go while the host runs a wrapper are not run and not reached again: nothing
// more is done for them, so their log records keep the wrapper's name and their test ends add no
// result; the items still queued run on. New items read meanwhile (as when the host reports an
// opened project during a run: the run list is emptied and read from a file) are not queued, nor
// taken for the freed running item, one of which may well take its memory.
TEST_F(RunEngineTest, ItemsFreedWhileARunGoesAreNeitherRunNorReachedAgain) {
  SetUnits(ThreeUnits(0));
  IniFile file("C:\\no such folder\\results.ZRR");
  file.WriteInteger("Zentrel", "ListCount1", 1);
  file.WriteString("Proc0", "Unit", "Unit1");
  file.WriteString("Proc0", "Proc", "Test1");
  file.WriteInteger("Proc0", "Result", 71);
  TreeList& runList = *form->dxTreeList1;
  const std::vector<RunItemSpec> three{{"Unit1", "Test1"}, {"Unit2", "Check"}, {"Unit3", "Warn"}};
  const std::vector<RunItemSpec> two{{"Unit1", "Test1"}, {"Unit2", "Check"}};
  const struct {
    const char* what;
    std::vector<RunItemSpec> items;
    std::function<void()> free;  // at the first test's start
    bool readAgain;              // then the results emptied and the file read into the run list
    Lines queued;                // the units of the items that ran
    int bookkept;                // items whose log record was completed
    Lines records;               // the main procedures of the run's log records
    Lines results;
    Lines rows;  // the run list after the run
    std::vector<int> images;
    int currentRow;  // the row of the item the run ended with, when it is still there
  } cases[] = {
      // As the host's project notifications empty the run list.
      {"the run list emptied, three items queued",
       three,
       [&] { runList.Clear(); },
       false,
       {"Unit1"},
       0,
       {"Zentrel5253"},
       {},
       {},
       {},
       -1},
      // The rows of a queued item and of the running one.
      {"the rows of the running item and of a queued one deleted",
       three,
       [&] {
         runList.Items(2)->Delete();
         runList.Items(0)->Delete();
       },
       false,
       {"Unit1", "Unit2"},
       1,
       {"Zentrel5253", "Check"},
       {"Check"},
       {"Check"},
       {0},
       0},
      {"the running row deleted, then the file read",
       two,
       [&] { runList.Items(0)->Delete(); },
       true,
       {"Unit1", "Unit2"},
       1,
       {"Zentrel5253", "Check"},
       {"Check"},
       {"Check", "Test1"},
       {0, 0},
       0},
      {"the run list emptied, then the file read",
       two,
       [&] { runList.Clear(); },
       true,
       {"Unit1"},
       0,
       {"Zentrel5253"},
       {},
       {"Test1"},
       {0},
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    form->actDeleteAll->Execute();
    LoadRunList(c.items);
    int started = 0;
    sink.onStarted = [&] {
      if (started++ > 0) return;
      c.free();
      if (!c.readAgain) return;
      form->dxTreeList2->Clear();
      form->LoadFromIni(file);
    };
    const size_t recordsBefore = host.LogRecords().size();
    const size_t panelsBefore = host.ShownPanels().size();
    host.ClearJournal();
    shownErrors.clear();
    ClickRun();

    EXPECT_EQ(std::vector<std::string>{}, shownErrors);
    EXPECT_EQ(std::vector<std::string>{}, sink.raised);
    EXPECT_EQ(static_cast<int>(c.queued.size()), started);
    Lines itemCalls;
    for (const std::string& unit : c.queued) itemCalls.push_back("IPTUnits.ItemByName(" + unit + ")");
    EXPECT_EQ(itemCalls, host.Calls("IPTUnits.ItemByName"));
    EXPECT_EQ(static_cast<int>(c.queued.size()), host.CallCount("IPTRunner.Run"));
    // Five calls to the log per item kept (ExpectedCalls::Bookkeeping), none for a freed one.
    EXPECT_EQ(5 * c.bookkept, host.CallCount("IPTManager.Log"));
    EXPECT_EQ(c.bookkept, host.CallCount("IPTLog.CurrentTest"));
    const std::vector<testhost::LogRecord> records = host.LogRecords();
    Lines procedures;
    for (size_t i = recordsBefore; i < records.size(); ++i) procedures.push_back(ToAnsi(records[i].mainProcedure));
    EXPECT_EQ(c.records, procedures);
    // Showing the panel depends on the window alone.
    const std::vector<std::wstring> panels = host.ShownPanels();
    EXPECT_EQ(std::vector<std::wstring>(c.queued.size(), L"Zentrel"),
              std::vector<std::wstring>(panels.begin() + static_cast<std::ptrdiff_t>(panelsBefore), panels.end()));
    EXPECT_EQ(c.results, Texts(*form->dxTreeList2, 0));
    EXPECT_EQ(c.rows, Texts(runList, 0));
    EXPECT_EQ(c.images, Images(runList));
    if (c.readAgain) {
      EXPECT_EQ(71, TfrmZentrel::ItemOf(*runList.Items(runList.Count() - 1)).TestID);
    }
    EXPECT_EQ(1, host.CallCount("IPTUnits.Remove"));
    EXPECT_EQ(ThreeUnitNames, UnitNames());
    EXPECT_EQ(c.currentRow < 0 ? nullptr : &TfrmZentrel::ItemOf(*runList.Items(c.currentRow)), form->Current());
    EXPECT_FALSE(form->Running());
  }
}

// Delete, Delete All and Load do nothing while a run goes, whichever way the user asks for
// them: the run list and its start routine stay, no open dialog shows, and the run goes on with
// the items it queued. Run pressed again does nothing either; Reload Units and drops still work.
TEST_F(RunEngineTest, WhileARunGoesDeleteDeleteAllAndLoadDoNothing) {
  const HWND runList = form->dxTreeList1->ViewWindow();
  const HWND tree = form->UnitTree->ViewWindow();
  std::vector<std::string> treeDuringRun;
  int reloads = -1, lockAfterReload = -1, loads = 0;
  const struct {
    const char* what;
    const char* answer;  // the text of the file the open dialog answers with; none: Cancel
    int acts;            // at how many of the run's test starts the user acts
    std::function<void()> act;
    Lines rowsDuringRun;  // and after it
    std::function<void()> after;
  } cases[] = {
      // The entries picked by their place in the menu, Run pressed again, a routine dropped, the
      // units reloaded through the action.
      {"menu entries by place, Run again, a drop, Reload through its action",
       nullptr,
       1,
       [&] {
         SendMessageA(form->BitBtn1->Handle(), BM_CLICK, 0, 0);
         int choice = 0;  // the entry of the run list's menu the user picks
         const PopupMenu::Tracker oldTracker =
             PopupMenu::SetTracker([&](HMENU menu, POINT, HWND) { return GetMenuItemID(menu, choice); });
         for (int entry : {0, 1, 2}) {  // Delete, Delete All, Load
           choice = entry;
           RightClick(runList, CellPoint(runList, 0, 0));
           Pump();
         }
         PopupMenu::SetTracker(oldTracker);
         Drag(tree, TreeItemPoint(tree, FindTreeItem(tree, {"Unit3", "Warn"})), runList, CellPoint(runList, 0, 0));
         form->ActReload->Execute();
         treeDuringRun = TreeUnits();
       },
       {"Test1", "Check", "Warn"},  // the row dropped during the run was not queued
       [&] {
         EXPECT_EQ((std::vector<std::string>{"Unit1", "Unit2", "Unit3", "Unit4"}), treeDuringRun);
       }},
      // The entries chosen by their captions in the menu the right click opens, the file chosen
      // in the open dialog, the units reloaded through the unit tree's menu.
      {"menu entries by caption, a file chosen, Reload through the tree's menu",
       "[Zentrel]\r\nListCount1=0\r\n",
       1,
       [&] {
         windriver::UseMenu(windriver::RowSpot(*form->dxTreeList1, *form->dxTreeList1->Items(1)), "&Delete");
         windriver::UseMenu(windriver::RowSpot(*form->dxTreeList1, *form->dxTreeList1->Items(0)), "Delete &All");
         windriver::UseMenu(windriver::BelowRows(*form->dxTreeList1), "&Load Zentrel");
         const int countsBefore = host.CallCount("IPTUnits.Count");
         windriver::UseMenu(windriver::Middle(tree), "Re&load Units");
         reloads = host.CallCount("IPTUnits.Count") - countsBefore;
         lockAfterReload = form->UnitTree->Model().UpdateLockCount();
       },
       {"Test1", "Check"},
       [&] {
         EXPECT_EQ(1, reloads);
         EXPECT_EQ(1, lockAfterReload);  // the run's own hold on the tree's repaint stays
       }},
      // The Load action itself, at every test start.
      {"the Load action at every test start",
       "[Zentrel]\r\nListCount1=1\r\n[Proc0]\r\nUnit=Unit3\r\nProc=Warn\r\nCount=1\r\nErrors=0\r\nWarnings=0\r\nResult="
       "0\r\n",
       2,
       [&] { loads += form->ActLoad->Execute() ? 1 : 0; },
       {"Test1", "Check"},
       [&] { EXPECT_EQ(2, loads) << "Load stays enabled during a run"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUnits(ThreeUnits(0));
    form->actDeleteAll->Execute();
    form->dxTreeList2->Clear();
    LoadRunList({{"Unit1", "Test1"}, {"Unit2", "Check"}}, "Setup", {}, "Unit1");
    std::optional<testsupport::TemporaryFile> file;
    if (c.answer) file.emplace(c.answer);
    testsupport::DialogAnswer dialog(file ? std::optional<std::string>(file->Name()) : std::nullopt);
    int started = 0;
    Lines rowsDuringRun;
    sink.onStarted = [&] {
      EXPECT_TRUE(form->Running());
      if (started++ >= c.acts) return;
      c.act();
      rowsDuringRun = Texts(*form->dxTreeList1, 0);
    };
    const size_t recordsBefore = host.LogRecords().size();
    shownErrors.clear();
    host.ClearJournal();
    ClickRun();

    EXPECT_EQ(std::vector<std::string>{}, shownErrors);
    EXPECT_EQ(std::vector<std::string>{}, sink.raised);
    EXPECT_EQ(0u, dialog.requests.size()) << "the open dialog was shown";
    EXPECT_EQ(2, started);
    EXPECT_EQ(c.rowsDuringRun, rowsDuringRun);
    EXPECT_EQ(1, host.CallCount("IPTUnits.Add")) << "one run";
    EXPECT_EQ((std::vector<std::string>{"IPTUnits.ItemByName(Unit1)", "IPTUnits.ItemByName(Unit2)"}),
              host.Calls("IPTUnits.ItemByName"));
    EXPECT_EQ(recordsBefore + 2, host.LogRecords().size()) << "both items ran";
    EXPECT_EQ((std::vector<std::string>{"Test1", "Check"}), Texts(*form->dxTreeList2, 0));
    EXPECT_EQ(c.rowsDuringRun, Texts(*form->dxTreeList1, 0));
    EXPECT_EQ("Setup", form->StaticText1->Caption());
    EXPECT_EQ(ThreeUnitNames, TreeUnits());
    EXPECT_EQ(0, form->UnitTree->Model().UpdateLockCount());
    EXPECT_FALSE(form->Running());
    c.after();
  }
}

// ---- a failure in every host call of a run -------------------------------------------------

enum class Phase { MakingTheUnit, Items, Removing, Rebuilding };

struct Injected {
  std::string operation;  // a host operation, or "Caption" of the plug-in object
  int n;                  // its n-th call in the run
};

class RunFailureTest : public RunEngineTest {
 protected:
  const std::vector<std::string> base{"Unit1", "Unit2"};
  const std::vector<RunItemSpec> list{{"Unit1", "Test1", 2}, {"Unit2", "Check", 1}};
  std::string temp;
  std::vector<testhost::JournalEntry> baseline;    // host calls of a run without failures
  std::vector<std::pair<size_t, size_t>> running;  // per item: the calls while its row shows 1
  size_t removal = 0;                              // the call that removes the temporary unit

  void SetUp() override {
    RunEngineTest::SetUp();
    SetUnits({{L"Unit1", Concat({Routine(0, L"Setup"), Routine(0, L"TearDown"), Routine(0, L"Test1", 0, 1)})},
              {L"Unit2", Routine(0, L"Check", 1)}});
    LoadRunList(list, "Setup", "TearDown");
    host.ClearJournal();
    ClickRun();
    ASSERT_EQ(std::vector<std::string>{}, shownErrors);
    for (const testhost::JournalEntry& e : host.Journal())
      if (!IsNotification(e.Text())) baseline.push_back(e);
    size_t name = 0;
    for (size_t i = 0; i < baseline.size(); ++i) {
      if (baseline[i].operation == "IPTUnit.Name" && baseline[i + 1].operation == "IPTManager.Runner") {
        name = i;
        temp = baseline[i].arguments;
      }
      if (baseline[i].operation == "IPTManager.ShowPanel") running.emplace_back(name, i - 1);
      if (baseline[i].operation == "IPTUnits.Remove") removal = i;
    }
    ASSERT_EQ(2u, running.size());
    ASSERT_EQ("Unit3", temp);
    ASSERT_EQ("IPTUnits.Add", baseline[2].operation);
  }

  Phase PhaseOf(size_t call) const {
    if (call <= 2) return Phase::MakingTheUnit;
    if (call + 2 < removal) return Phase::Items;
    if (call <= removal) return Phase::Removing;
    return Phase::Rebuilding;
  }

  // Runs with the faults set and checks what the failed run left, then that the next run starts
  // afresh with new items. The failure comes at host call `at` of the run without failures, or
  // just after it when the failing call is not the host's.
  void FailedRun(Phase phase, size_t at, bool afterIt, const std::string& message) {
    shownErrors.clear();
    host.ClearJournal();
    samples.clear();
    SampleAtEachStart();
    ClickRun(false);  // the table runs many times: paint once at the end
    host.ClearFaults();
    std::vector<std::string> calls, after;
    for (const testhost::JournalEntry& e : host.Journal()) {
      if (IsNotification(e.Text())) continue;
      if (calls.size() > at) after.push_back(e.Text());
      calls.push_back(e.operation);
      EXPECT_EQ(!afterIt && calls.size() == at + 1, FAILED(e.status)) << e.Text();
    }
    // Up to the failure the run made the calls of the run without failures.
    ASSERT_GT(calls.size(), at);
    for (size_t i = 0; i <= at; ++i) ASSERT_EQ(baseline[i].operation, calls[i]) << "call " << i;

    EXPECT_EQ(std::vector<std::string>{message}, shownErrors);
    EXPECT_EQ(std::vector<std::string>{}, sink.raised);
    EXPECT_FALSE(form->Running());
    EXPECT_EQ(0, form->UnitTree->Model().UpdateLockCount());
    EXPECT_EQ(std::vector<std::string>{}, HeldObjects());
    std::vector<int> images{0, 0};
    for (size_t item = 0; item < running.size(); ++item) {
      const auto [from, to] = running[item];
      if (at >= from && at <= to && !(afterIt && at == to)) images[item] = 1;
    }
    EXPECT_EQ(images, Images(*form->dxTreeList1));

    switch (phase) {
      case Phase::MakingTheUnit:
        EXPECT_EQ(std::vector<std::string>{}, after);  // nothing taken, removed or rebuilt
        EXPECT_EQ(base, UnitNames());
        EXPECT_EQ(0, form->dxfProgressBar1->Position());
        break;
      case Phase::Items: {
        const std::vector<std::string> removal{"IPTManager.Project", "IPTProject.Units",
                                               "IPTUnits.Remove(" + temp + ")"};
        ASSERT_GT(after.size(), removal.size());
        EXPECT_EQ(removal, std::vector<std::string>(after.begin(), after.begin() + 3));
        EXPECT_EQ(1, std::count(after.begin(), after.end(), "IPTUnits.Count"));  // the tree's rebuild
        for (const std::string& c : after) EXPECT_EQ(std::string::npos, c.find("ItemByName")) << c;
        EXPECT_EQ(base, UnitNames());
        EXPECT_EQ(base, TreeUnits());
        EXPECT_EQ(0, form->dxfProgressBar1->Position());
        break;
      }
      case Phase::Removing:
        EXPECT_EQ(std::vector<std::string>{}, after);  // no rebuild after a failed removal
        EXPECT_EQ((std::vector<std::string>{"Unit1", "Unit2", temp}), UnitNames());
        EXPECT_EQ(1, form->dxfProgressBar1->Position());  // where the last item left it
        host.RemoveUnit(ToWide(temp));
        break;
      case Phase::Rebuilding:
        EXPECT_EQ(std::vector<std::string>{}, after);
        EXPECT_EQ(base, UnitNames());
        EXPECT_EQ(1, form->dxfProgressBar1->Position());
        break;
    }

    // A later run holds nothing of the failed one: with the first item freed, it runs the
    // second item once.
    form->dxTreeList1->Items(0)->Delete();
    shownErrors.clear();
    host.ClearJournal();
    ClickRun(false);  // the table runs many times: paint once at the end
    EXPECT_EQ(std::vector<std::string>{}, shownErrors);
    EXPECT_EQ(std::vector<std::string>{"IPTUnits.ItemByName(Unit2)"}, host.Calls("IPTUnits.ItemByName"));
    EXPECT_EQ(std::vector<std::string>{"Failed"}, Texts(*form->dxTreeList2, 1));
    EXPECT_EQ(base, UnitNames());
    EXPECT_EQ(0, form->dxfProgressBar1->Position());
    form->actDeleteAll->Execute();
    LoadRunList(list, "Setup", "TearDown");
  }
};

TEST_F(RunFailureTest, EachHostCallOfARunFailingInTurnEndsTheRunCleanly) {
  for (size_t call = 0; call < baseline.size(); ++call) {
    const std::string& operation = baseline[call].operation;
    int n = 0;
    for (size_t i = 0; i <= call; ++i) n += baseline[i].operation == operation;
    const std::string message = "Injected failure at call " + std::to_string(call);
    SCOPED_TRACE(std::to_string(call) + ": " + baseline[call].Text() + ", call " + std::to_string(n) + " of its kind");
    host.FailCall(operation, n, E_FAIL, ToWide(message));
    FailedRun(PhaseOf(call), call, false, message);
    if (HasFatalFailure()) return;
  }
}

TEST_F(RunFailureTest, ThePlugInsCaptionFailingEndsTheRunToo) {
  // The caption is asked for after each item's log bookkeeping.
  std::vector<size_t> posts;
  for (size_t i = 0; i < baseline.size(); ++i)
    if (baseline[i].operation == "IPTLogTable.Post") posts.push_back(i);
  ASSERT_EQ(2u, posts.size());
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    dockForm.Fail("Caption", n, E_FAIL, L"No caption");
    FailedRun(Phase::Items, posts[n - 1], true, "No caption");
  }
}

struct CleanupCase {
  Injected first;    // ends the run
  Injected cleanup;  // fails while the run is cleaned up
  Phase phase;
  int position;  // the progress bar's, when the run failed
};

TEST_F(RunFailureTest, AFailingCleanUpStepSkipsTheStepsAfterItAndItsErrorIsTheOneShown) {
  const CleanupCase cases[] = {
      {{"IPTLogTable.Locate", 1}, {"IPTUnits.Remove", 1}, Phase::Removing, 0},
      {{"IPTRunner.Run", 2}, {"IPTUnits.Count", 1}, Phase::Rebuilding, 1},
      {{"IPTScriptEditor.AddLine", 3}, {"IPTScriptEditor.RoutineNames", 2}, Phase::Rebuilding, 0},
  };
  for (const CleanupCase& c : cases) {
    SCOPED_TRACE(c.first.operation + " then " + c.cleanup.operation);
    host.FailCall(c.first.operation, c.first.n, E_FAIL, L"The run failed");
    host.FailCall(c.cleanup.operation, c.cleanup.n, E_FAIL, L"The clean-up failed");
    shownErrors.clear();
    host.ClearJournal();
    ClickRun();
    host.ClearFaults();
    EXPECT_EQ(std::vector<std::string>{"The clean-up failed"}, shownErrors);
    EXPECT_FALSE(form->Running());
    EXPECT_EQ(0, form->UnitTree->Model().UpdateLockCount());
    EXPECT_EQ(c.position, form->dxfProgressBar1->Position());
    const std::vector<std::string> calls = HostCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(c.cleanup.operation, calls.back().substr(0, calls.back().find('(')));
    if (c.phase == Phase::Removing) {
      EXPECT_EQ(0, host.CallCount("IPTUnits.Count"));
      host.RemoveUnit(ToWide(temp));
    } else {
      EXPECT_EQ(base, UnitNames());
    }
    EXPECT_EQ(std::vector<std::string>{}, HeldObjects());
  }
}

}  // namespace
