// The host's test notifications reaching the real plug-in object while its runner runs the
// wrappers: the counts since a test's start, handed to the window at the test's end.
#include "tests/support/NotifyFixture.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "classlib/Actions.h"
#include "classlib/StdControls.h"
#include "classlib/TreeList.h"

using namespace classlib;
using namespace vuriro;
using namespace notifytest;

namespace {

class TestNotificationsTest : public NotifyTest {
 protected:
  void SetUp() override {
    NotifyTest::SetUp();
    Host().AddUnit(L"Checks", UnitLines({{L"Clean"}, {L"Warns", 0, 3}, {L"Breaks", 2, 3}}));
  }
  // The run list of routines of "Checks", through the project's results file.
  void OpenList(std::initializer_list<const char*> routines) {
    StoredList list;
    for (const char* routine : routines) list.items.push_back({"Checks", routine});
    Open(list);
    ASSERT_EQ(static_cast<int>(routines.size()), Form().dxTreeList1->Count());
  }
  std::pair<int32_t, int32_t> Counts(int row) { return {Item(row).Errors, Item(row).Warnings}; }
};

TEST_F(TestNotificationsTest, EachTestEndGivesTheItemBeingRunItsCountsAndAResultRow) {
  OpenList({"Clean", "Warns", "Breaks"});
  Run();
  EXPECT_EQ((std::vector<std::string>{"Clean: Passed", "Warns: Passed with Warnings", "Breaks: Failed"}), Results());
  EXPECT_EQ((std::vector<int>{6, 8, 7}), Images(*Form().dxTreeList2));
  EXPECT_EQ((std::vector<int>{0, 1, 2}), ResultPositions());
  EXPECT_EQ((std::pair<int32_t, int32_t>{0, 0}), Counts(0));
  EXPECT_EQ((std::pair<int32_t, int32_t>{0, 3}), Counts(1));
  EXPECT_EQ((std::pair<int32_t, int32_t>{2, 3}), Counts(2));
  EXPECT_EQ(3, Host().CallCount("IPTTestEvents.TestEnded"));
  EXPECT_EQ(2, Host().CallCount("IPTLogEvents.ErrorAdded"));
  EXPECT_EQ(6, Host().CallCount("IPTLogEvents.WarningAdded"));
  for (const testhost::JournalEntry& entry : Host().Journal()) {
    if (entry.operation.rfind("IPTTestEvents.", 0) == 0 || entry.operation.rfind("IPTLogEvents.", 0) == 0) {
      EXPECT_EQ(S_OK, entry.status) << entry.Text();
    }
  }
  EXPECT_TRUE(escaped.empty());
}

TEST_F(TestNotificationsTest, TwoTestEndsInARowHandOverTheSameCountsTwice) {
  OpenList({"Breaks", "Clean"});
  bool again = true;
  probe->onEnded = [&] {
    if (std::exchange(again, false)) {
      EXPECT_EQ(S_OK, TestEvents()->TestEnded());
    }
  };
  Register(IID_IPTTestEvents, probe->Unknown());
  Run();
  EXPECT_EQ((std::vector<std::string>{"Breaks: Failed", "Breaks: Failed", "Clean: Passed"}), Results());
  EXPECT_EQ((std::vector<int>{0, 0, 1}), ResultPositions());
  EXPECT_EQ((std::pair<int32_t, int32_t>{2, 3}), Counts(0));
}

TEST_F(TestNotificationsTest, ErrorsAndWarningsBeforeATestStartAreClearedByIt) {
  OpenList({"Clean"});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(OneSuccess, Host().Notify().ErrorAdded());
  for (int i = 0; i < 2; ++i) EXPECT_EQ(S_OK, LogEvents()->WarningAdded());
  Run();
  EXPECT_EQ(std::vector<std::string>{"Clean: Passed"}, Results());
  EXPECT_EQ((std::pair<int32_t, int32_t>{0, 0}), Counts(0));
}

TEST_F(TestNotificationsTest, ErrorsAfterATestEndAreHandedOverOnlyByAnotherEnd) {
  OpenList({"Warns", "Clean"});
  int ends = 0;
  probe->onEnded = [&] {
    if (++ends != 1) return;
    EXPECT_EQ(S_OK, LogEvents()->ErrorAdded());
    EXPECT_EQ(std::vector<std::string>{"Warns: Passed with Warnings"}, Results());
    EXPECT_EQ(S_OK, TestEvents()->TestEnded());
  };
  Register(IID_IPTTestEvents, probe->Unknown());
  Run();
  EXPECT_EQ((std::vector<std::string>{"Warns: Passed with Warnings", "Warns: Failed", "Clean: Passed"}), Results());
  EXPECT_EQ((std::pair<int32_t, int32_t>{1, 3}), Counts(0));
  EXPECT_EQ((std::pair<int32_t, int32_t>{0, 0}), Counts(1));  // the next start cleared the error
}

// An object that hears of no test start hands over what it counted since it was made, also
// what came while it had no window.
TEST_F(TestNotificationsTest, WithoutAStartTheCountsSinceCreationAreHandedOver) {
  MakePlugIn({IID_IPTProjectEvents, IID_IPTUnitEvents, IID_IPTLogEvents}, true);
  probe->onEnded = [&] { EXPECT_EQ(S_OK, TestEvents()->TestEnded()); };
  Register(IID_IPTTestEvents, probe->Unknown());

  OpenList({"Clean"});
  Run();
  EXPECT_EQ(std::vector<std::string>{"Clean: Passed"}, Results());
  EXPECT_EQ((std::pair<int32_t, int32_t>{0, 0}), Counts(0));

  FreeWindow();
  EXPECT_EQ(OneSuccess, Host().Notify().ErrorAdded());
  EXPECT_EQ(OneSuccess, Host().Notify().ErrorAdded());
  GiveWindow();
  OpenList({"Clean", "Warns"});
  Run();
  EXPECT_EQ((std::vector<std::string>{"Clean: Failed", "Warns: Failed"}), Results());
  EXPECT_EQ((std::pair<int32_t, int32_t>{2, 0}), Counts(0));
  EXPECT_EQ((std::pair<int32_t, int32_t>{2, 3}), Counts(1));
}

TEST_F(TestNotificationsTest, IgnoredPositionsAndLateBoundCallsDuringATestCountNothing) {
  OpenList({"Clean"});
  probe->onStarted = [&] {
    IPTTestEvents& test = *TestEvents();
    for (LONG word : {0L, 1L, -1L, LONG_MAX}) {
      EXPECT_EQ(S_OK, test.Position3());
      EXPECT_EQ(S_OK, test.Position4());
      EXPECT_EQ(S_OK, test.Position5());
      EXPECT_EQ(S_OK, test.Position6());
      EXPECT_EQ(S_OK, test.Position9());
      EXPECT_EQ(S_OK, test.Position10());
      EXPECT_EQ(S_OK, test.Position11(word));
    }
    // IDispatch of the log events knows no member, by name or by number.
    IDispatch& dispatch = *LogEvents();
    for (const wchar_t* name : {L"ErrorAdded", L"WarningAdded"}) {
      LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
      DISPID id = 0;
      EXPECT_EQ(DISP_E_UNKNOWNNAME, dispatch.GetIDsOfNames(IID_NULL, names, 1, 0, &id));
    }
    for (DISPID member : {0, 1, 7, 8}) {
      DISPPARAMS none{};
      EXPECT_TRUE(FAILED(dispatch.Invoke(member, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr)));
    }
  };
  Register(IID_IPTTestEvents, probe->Unknown());
  Run();
  EXPECT_EQ(std::vector<std::string>{"Clean: Passed"}, Results());
  EXPECT_EQ((std::pair<int32_t, int32_t>{0, 0}), Counts(0));
}

// After the host has had the window freed, and before it gives one, every notification
// succeeds and neither asks the host anything nor touches a file.
TEST_F(TestNotificationsTest, NotificationsWithoutAWindowSucceedAndChangeNothing) {
  Host().AddUnit(L"Orders", UnitLines({{L"Login"}}));
  OpenList({"Clean"});
  Run();
  for (const char* moment : {"freed", "not yet given"}) {
    SCOPED_TRACE(moment);
    if (std::string(moment) == "freed") {
      FreeWindow();
    } else {
      MakePlugIn(NotificationIds(), false);
    }
    DeleteFileA(ResultsFile().c_str());
    Host().ClearJournal();
    testhost::Notifier notify = Host().Notify();
    EXPECT_EQ(OneSuccess, notify.ProjectOpened());
    EXPECT_EQ(OneSuccess, notify.UnitAdded(L"Orders"));
    EXPECT_EQ(OneSuccess, notify.UnitCreated(L"Orders"));
    EXPECT_EQ(OneSuccess, notify.UnitRenamed(L"Orders", L"Billing"));
    EXPECT_EQ(OneSuccess, notify.UnitChanged(L"Orders"));
    EXPECT_EQ(OneSuccess, notify.UnitRemoved(L"Orders"));
    EXPECT_EQ(OneSuccess, notify.TestStarted(L"Clean"));
    EXPECT_EQ(OneSuccess, notify.ErrorAdded());
    EXPECT_EQ(OneSuccess, notify.WarningAdded());
    EXPECT_EQ(OneSuccess, notify.TestEnded());
    EXPECT_EQ(OneSuccess, notify.TestEnded());
    EXPECT_EQ(OneSuccess, notify.ProjectClosing());
    EXPECT_EQ(OneSuccess, notify.ProjectClosed());
    EXPECT_EQ(std::vector<bool>{false}, notify.Modified());
    EXPECT_EQ(0, Modified());
    for (const testhost::JournalEntry& entry : Host().Journal()) {
      EXPECT_FALSE(IsHostCall(entry.operation)) << "the plug-in called " << entry.Text();
    }
    EXPECT_FALSE(FileExists(ResultsFile()));
    EXPECT_EQ(nullptr, object->Form());
  }
}

}  // namespace

namespace {

// The host may free the window from inside a call of its run (a user closing the host during a
// test): the run runs no further item and cleans up, on a window that is no longer the
// plug-in's, which is freed as soon as the run has ended.
TEST_F(TestNotificationsTest, AWindowFreedDuringItsRunIsFreedOnlyOnceTheRunHasEnded) {
  OpenList({"Clean", "Breaks", "Warns"});
  bool freed = false;
  probe->onStarted = [&] {
    if (!std::exchange(freed, true)) {
      EXPECT_EQ(S_OK, object->DockForm()->DestroyForm());
    }
  };
  Register(IID_IPTTestEvents, probe->Unknown());
  auto references = [&] {
    object->AddRef();
    return object->Release();
  };
  const ULONG before = references();
  Host().ClearJournal();
  TfrmZentrel& form = Form();
  {
    // As a call of the window's own that is still under way: the window lives until it returns.
    const classlib::Form::InUse outer(form);
    try {
      form.ActRun->Execute();
    } catch (const classlib::Exception& e) {
      ADD_FAILURE() << "the run failed: " << e.Message();
    }
    EXPECT_TRUE(freed);
    EXPECT_EQ(nullptr, object->Form());
    EXPECT_TRUE(form.Released());
    EXPECT_FALSE(form.Running());
    EXPECT_EQ(0, form.dxfProgressBar1->Position());
    EXPECT_EQ(before, references());
  }
  // The run ended: the window is freed at once and gives back its reference to the plug-in object.
  EXPECT_EQ(before - 1, references());
  // The first item's run is the last; the clean-up follows in its order: the temporary unit is
  // removed, the unit tree rebuilt from the project. No panel is shown for a freed window.
  EXPECT_EQ(1, Host().CallCount("IPTRunner.Run"));
  std::vector<std::string> afterRun;
  bool ran = false;
  for (const testhost::JournalEntry& entry : Host().Journal()) {
    if (!IsHostCall(entry.operation)) continue;
    if (ran) afterRun.push_back(entry.Text());
    ran = ran || entry.operation == "IPTRunner.Run";
  }
  const std::vector<std::string> cleanUp = {"IPTManager.Project", "IPTProject.Units", "IPTUnits.Remove(Unit1)",
                                            "IPTManager.Project", "IPTProject.Units", "IPTUnits.Count"};
  ASSERT_GE(afterRun.size(), cleanUp.size());
  const auto removal = std::search(afterRun.begin(), afterRun.end(), cleanUp.begin(), cleanUp.end());
  EXPECT_NE(afterRun.end(), removal) << ::testing::PrintToString(afterRun);
  EXPECT_EQ(0, std::count(afterRun.begin(), afterRun.end(), "IPTManager.ShowPanel(Zentrel)"));
  EXPECT_EQ(0, std::count_if(afterRun.begin(), afterRun.end(),
                             [](const std::string& call) { return call.starts_with("IPTUnits.ItemByName"); }))
      << "no further item is looked up";
  EXPECT_EQ((std::vector<std::wstring>{L"Checks"}), Host().UnitNames());
  EXPECT_TRUE(escaped.empty());
}

}  // namespace
