// The test host's runner: reading wrapper routines and units in the three syntaxes, running
// them and reporting to the sinks inside Run.
#include <functional>

#include "tests/support/TestHostFixture.h"

using classlib::Bstr;
using classlib::ComPtr;
using testsinks::TakeErrorDescription;
using namespace vuriro;

namespace {

// Runs small script units through the test host's runner and checks the status, the result, the
// notifications and the log records. A wrapper unit names the unit it uses on its first line and
// calls routines there; their Log statements reach the registered sinks during the run and end up
// as messages in the record. Sinks write what they hear into the shared events.lines, so Listen
// has to come before the Run whose events matter. The host's journal shows the same traffic from
// the host's side. Syntax holds one scenario written in one script language, so that a single test
// can expect identical outcomes from all three.
struct Syntax {
  int language;
  std::vector<std::wstring> wrapper;  // the worked example: Test1 of Unit1, Count 2, Setup, TearDown
  std::vector<std::wstring> unit1;
  std::vector<std::wstring> unit2;
};

// Setup warns; Test1 logs an error and calls Helper of Unit2, which warns; TearDown logs nothing.
const Syntax Syntaxes[] = {
    {0,
     {L"uses Unit1;", L"procedure Zentrel5253; begin", L"Setup;", L"Test1;", L"Test1;", L"TearDown;", L"end;"},
     {L"uses Unit2;", L"", L"procedure Setup;", L"begin", L"  Log.Warning('setup is slow');", L"end;", L"",
      L"procedure Test1;", L"begin", L"  Log.Error('bad password');", L"  Helper;", L"end;", L"",
      L"procedure TearDown; begin", L"end;"},
     {L"procedure Helper();", L"BEGIN", L"  // the last statement may go without a semicolon",
      L"  Log.Warning('it''s slow')", L"End;"}},
    {1,
     {L"//USEUNIT Unit1", L"function Zentrel5253() {", L"Setup()", L"Test1()", L"Test1()", L"TearDown()", L"}"},
     {L"//USEUNIT Unit2", L"function Setup() {", L"  Log.Warning(\"setup is slow\");", L"}", L"function Test1()", L"{",
      L"  Log.Error('bad password');", L"  Helper();", L"}", L"function TearDown() {", L"}"},
     {L"function Helper() {", L"  Log.Warning(\"it's slow\")", L"}"}},
    {2,
     {L"'USEUNIT Unit1", L"Sub Zentrel5253()", L"Setup", L"Test1", L"Test1", L"TearDown", L"End Sub"},
     {L"'USEUNIT Unit2", L"Sub Setup", L"  Log.Warning \"setup is slow\"", L"End Sub", L"Sub Test1()",
      L"  Log.Error(\"bad password\")", L"  Call Helper", L"End Sub", L"sub TearDown", L"end sub"},
     {L"Sub Helper", L"  ' a comment", L"  log.warning \"it's slow\"", L"End Sub"}},
};

class RunnerTest : public testsinks::HostFixture {
 protected:
  // The project of one syntax with a temporary unit holding the wrapper, as the run engine
  // leaves it; answers the temporary unit's name.
  std::wstring Prepare(const Syntax& syntax) {
    host.SetLanguage(syntax.language);
    // Unit1 and Unit2 must exist before Add is called, because Add takes the lowest free number
    // and the test expects the wrapper in Unit3.
    host.AddUnit(L"Unit1", syntax.unit1);
    host.AddUnit(L"Unit2", syntax.unit2);
    ComPtr<IPTUnit> temporary;
    // EXPECT is used because a function that returns a value can't contain the fatal ASSERT
    // macros.
    EXPECT_EQ(S_OK, Units()->Add(temporary.Out()));
    Write(temporary.Get(), syntax.wrapper);
    Bstr name;
    EXPECT_EQ(S_OK, temporary->Name(name.Out()));
    return name.Wide();
  }

  // Runs Zentrel5253 of Unit2: with a failure, the run fails with that description and adds no
  // log record; else it adds one record of those messages.
  void ExpectRun(const std::string& failure, const std::vector<std::wstring>& messages) {
    const size_t records = host.LogRecords().size();
    int result = -1;
    const HRESULT status = Run(L"Unit2", L"Zentrel5253", result);
    if (!failure.empty()) {
      EXPECT_EQ(E_FAIL, status);
      EXPECT_EQ(failure, TakeErrorDescription());
      EXPECT_EQ(records, host.LogRecords().size());
      return;
    }
    ASSERT_EQ(S_OK, status);
    const std::vector<testhost::LogRecord> after = host.LogRecords();
    ASSERT_EQ(records + 1, after.size());
    std::vector<std::wstring> logged;
    for (const testhost::LogMessage& m : after.back().messages) logged.push_back(m.text);
    EXPECT_EQ(messages, logged);
  }
};

// WithParamInterface adds a parameter to the existing fixture, so the test below runs once for
// each entry of Syntaxes and reads it with GetParam.
class WorkedExample : public RunnerTest, public ::testing::WithParamInterface<Syntax> {};

TEST_P(WorkedExample, RunsWithNotificationsInsideRunThenAddsTheLogRecord) {
  const Syntax& syntax = GetParam();
  auto sink = Listen();
  const std::wstring temporary = Prepare(syntax);
  EXPECT_EQ(L"Unit3", temporary);
  // Preparing the units makes interface calls of its own. Dropping them lets the test address the
  // run's entries by fixed index.
  host.ClearJournal();

  int result = -1;
  ASSERT_EQ(S_OK, Run(temporary, L"Zentrel5253", result));
  EXPECT_EQ(0, result);
  // Setup gives one warning, and each of the two Test1 calls gives an error followed by Helper's
  // warning: 1 + 2 * 2 = 5 log events between start and end.
  EXPECT_EQ((std::vector<std::string>{"TestStarted(Zentrel5253)", "WarningAdded", "ErrorAdded", "WarningAdded",
                                      "ErrorAdded", "WarningAdded", "TestEnded"}),
            events.lines);
  // The host's own calls on the sinks come in the same order, inside the Run entry.
  const auto calls = host.Calls();
  // Nine entries are the fetch of the runner, Run itself and the seven notifications. ASSERT stops
  // the test here if there are fewer, before calls[8] is read.
  ASSERT_EQ(9u, calls.size());
  EXPECT_EQ("IPTManager.Runner", calls[0]);
  EXPECT_EQ("IPTRunner.Run(Unit3, Zentrel5253)", calls[1]);
  EXPECT_EQ("IPTTestEvents.TestStarted(Zentrel5253)", calls[2]);
  EXPECT_EQ("IPTLogEvents.WarningAdded", calls[3]);
  EXPECT_EQ("IPTTestEvents.TestEnded", calls[8]);

  const auto records = host.LogRecords();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(1, records[0].id);
  EXPECT_EQ(L"Zentrel5253", records[0].mainProcedure);
  // Two errors from the two Test1 calls; the three warnings are Setup's one and Helper's two.
  EXPECT_EQ(2, records[0].errors);
  EXPECT_EQ(3, records[0].warnings);
  ASSERT_EQ(5u, records[0].messages.size());
  EXPECT_EQ(L"setup is slow", records[0].messages[0].text);
  EXPECT_EQ(L"bad password", records[0].messages[1].text);
  EXPECT_EQ(testhost::LogMessage::Kind::Error, records[0].messages[1].kind);
  // The apostrophe is doubled in the language 0 source and plain inside double quotes in the
  // others, yet the logged text must be the same.
  EXPECT_EQ(L"it's slow", records[0].messages[2].text);
  EXPECT_EQ(std::optional<int>(1), host.CurrentTestId());
  // Unregistered, the sink hears no more.
  manager->UnregisterSink(IID_IPTTestEvents, sink->Unknown());
  // The sink is registered once per interface, so each registration has to be withdrawn
  // separately.
  manager->UnregisterSink(IID_IPTLogEvents, sink->Unknown());
  // Without this the lines of the first run would still be there and the check for silence would
  // fail.
  events.lines.clear();
  ASSERT_EQ(S_OK, Run(temporary, L"Zentrel5253", result));
  EXPECT_TRUE(events.lines.empty());
  // The second run is still recorded and gets the next id, although nobody was listening.
  EXPECT_EQ(std::optional<int>(2), host.CurrentTestId());
}

INSTANTIATE_TEST_SUITE_P(EverySyntax, WorkedExample, ::testing::ValuesIn(Syntaxes),
                         [](const ::testing::TestParamInfo<Syntax>& info) {
                           // GoogleTest wants unique names made of letters, digits and
                           // underscores; the language number differs in every entry.
                           return "Language" + std::to_string(info.param.language);
                         });

// A wrapper without a single call is valid: the run sends its start and end and leaves a record.
TEST_F(RunnerTest, EmptyWrapperStillRuns) {
  host.AddUnit(L"Unit1", {L"procedure Test1;", L"begin", L"end;"});
  host.AddUnit(L"Unit2", {L"uses Unit1;", L"procedure Zentrel5253; begin", L"end;"});
  Listen();
  int result = -1;
  ASSERT_EQ(S_OK, Run(L"Unit2", L"Zentrel5253", result));
  EXPECT_EQ((std::vector<std::string>{"TestStarted(Zentrel5253)", "TestEnded"}), events.lines);
  EXPECT_EQ(1u, host.LogRecords().size());
}

TEST_F(RunnerTest, MalformedWrappersFailWithADescriptionAndSendNothing) {
  struct Case {
    int language;
    std::vector<std::wstring> wrapper;
    std::string description;
  };
  const Case cases[] = {
      {0, {L"procedure Zentrel5253; begin", L"Test1;", L"end;"}, "Unit2 (1): the first line names no unit"},
      {0, {L"", L"uses Unit1;", L"procedure Zentrel5253; begin", L"end;"}, "Unit2 (1): the first line names no unit"},
      {0, {L"uses Unit1;", L"procedure Zentrel5253; begin", L"Test1;"}, "Unit2 (3): \"end;\" expected for Zentrel5253"},
      {0, {L"uses Unit1;", L"procedure Zentrel5253; begin", L"Test1", L"Test1;", L"end;"}, "Unit2 (3): \";\" expected"},
      {0, {L"uses Unit1;", L"procedure Zentrel5253 begin", L"end;"}, "Unit2 (2): \";\" expected but \"begin\" found"},
      {0, {L"uses Unit1;", L"procedure Zentrel5253;", L"Test1;", L"end;"}, "Unit2 (3): \"begin\" expected"},
      {0,
       {L"uses Unit1;", L"procedure Zentrel5253; begin", L"Test1; Test1;", L"end;"},
       "Unit2 (3): end of line expected but \"Test1\" found"},
      {0, {L"uses Unit9;", L"procedure Zentrel5253; begin", L"end;"}, "Unit2 (1): unit \"Unit9\" not found"},
      {0, {L"uses Unit1;", L"procedure Other; begin", L"end;"}, "Routine \"Zentrel5253\" not found in unit \"Unit2\""},
      {0, {L"//USEUNIT Unit1", L"function Zentrel5253() {", L"Test1()", L"}"}, "Unit2 (2): a routine header expected"},
      {1,
       {L"//USEUNIT Unit1", L"function Zentrel5253() {", L"Test1", L"}"},
       "Unit2 (3): \"()\" expected but end of line found"},
      {1, {L"//USEUNIT Unit1", L"function Zentrel5253() {", L"Test1();"}, "Unit2 (3): \"}\" expected for Zentrel5253"},
      {1, {L"//USEUNIT", L"function Zentrel5253() {", L"}"}, "Unit2 (1): USEUNIT must be followed by one unit name"},
      {1,
       {L"//USEUNIT Unit1", L"function zentrel5253() {", L"}"},
       "Routine \"Zentrel5253\" not found in unit \"Unit2\""},
      {1,
       {L"//USEUNIT Unit1", L"function Zentrel5253() {", L"Test1(;", L"}"},
       "Unit2 (3): \")\" expected but \";\" found"},
      {2,
       {L"'USEUNIT Unit1", L"Sub Zentrel5253()", L"Test1;", L"End Sub"},
       "Unit2 (3): end of line expected but \";\" found"},
      {2, {L"'USEUNIT Unit1", L"Sub Zentrel5253()", L"Test1"}, "Unit2 (3): \"End Sub\" expected for Zentrel5253"},
      {2,
       {L"'USEUNIT Unit1", L"Sub Zentrel5253()", L"End Function"},
       "Unit2 (3): \"Sub\" expected but \"Function\" found"},
      {2,
       {L"'USEUNIT Unit1", L"Sub Zentrel5253()", L"Log.Error \"unclosed", L"End Sub"},
       "Unit2 (3): unterminated string"},
      {5, {L"uses Unit1;", L"procedure Zentrel5253; begin", L"end;"}, "Unit1: unknown script language 5"},
  };
  const std::vector<std::wstring> unit1[] = {
      {L"procedure Test1;", L"begin", L"end;"}, {L"function Test1() {", L"}"}, {L"Sub Test1", L"End Sub"}};
  Listen();
  host.AddUnit(L"Unit1");
  host.AddUnit(L"Unit2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    host.SetLanguage(c.language);
    host.SetLines(L"Unit1", unit1[c.language % 3]);
    host.SetLines(L"Unit2", c.wrapper);
    SetErrorInfo(0, nullptr);
    int result = -1;
    EXPECT_EQ(c.description.starts_with("Routine") ? E_INVALIDARG : E_FAIL, Run(L"Unit2", L"Zentrel5253", result));
    EXPECT_EQ(c.description, TakeErrorDescription());
    EXPECT_EQ(0, result);
  }
  EXPECT_TRUE(events.lines.empty());
  EXPECT_TRUE(host.LogRecords().empty());
  EXPECT_FALSE(host.CurrentTestId());
}

// The words of the languages where a wrapper's call line stands: what a routine named like one
// would make of the wrapper.
TEST_F(RunnerTest, WordsOfTheLanguagesChangeWhatTheWrapperRuns) {
  struct Case {
    int language;
    std::vector<std::wstring> calls;     // between the wrapper's header and its last line
    std::vector<std::wstring> messages;  // what the run logged; none when it fails
    std::string failure;                 // the run's error description, empty when it runs
  };
  const Case cases[] = {
      // Exit leaves the routine it stands in, Halt the whole script.
      {0, {L"Setup;", L"Exit;", L"TearDown;"}, {L"setup"}, ""},
      {0, {L"Setup;", L"EXIT();", L"TearDown;"}, {L"setup"}, ""},
      {0, {L"Setup;", L"Leaves;", L"TearDown;"}, {L"setup", L"teardown"}, ""},
      {0, {L"Setup;", L"Halts;", L"TearDown;"}, {L"setup"}, ""},
      {0, {L"Setup;", L"end;", L"TearDown;"}, {}, "Unit2 (5): a routine header expected"},
      {0, {L"Setup;", L"Begin;"}, {}, "Unit2 (4): a statement expected but \"Begin\" found"},
      {0, {L"uses;"}, {}, "Unit2 (3): a statement expected but \"uses\" found"},
      {1, {L"Setup()", L"return()", L"TearDown()"}, {}, "Unit2 (4): a statement expected but \"return\" found"},
      {1, {L"Setup()", L"Exit()", L"TearDown()"}, {L"setup", L"Unknown routine \"Exit\"", L"teardown"}, ""},
      // Rem comments the rest of its line out: the call vanishes.
      {2, {L"Setup", L"Rem", L"REM TearDown"}, {L"setup"}, ""},
      {2, {L"Setup", L"End", L"TearDown"}, {}, "Unit2 (4): \"Sub\" expected but end of line found"},
      {2, {L"Setup", L"Exit"}, {}, "Unit2 (4): a statement expected but \"Exit\" found"},
  };
  const std::vector<std::wstring> unit1[] = {
      {L"procedure Setup; begin", L"Log.Warning('setup');", L"end;", L"procedure TearDown; begin",
       L"Log.Warning('teardown');", L"end;", L"procedure Leaves; begin", L"Exit;", L"Log.Error('after exit');", L"end;",
       L"procedure Halts; begin", L"Halt;", L"Log.Error('after halt');", L"end;"},
      {L"function Setup() {", L"Log.Warning('setup')", L"}", L"function TearDown() {", L"Log.Warning('teardown')",
       L"}"},
      {L"Sub Setup", L"Log.Warning \"setup\"", L"End Sub", L"Sub TearDown", L"Log.Warning \"teardown\"", L"End Sub"}};
  const std::vector<std::wstring> heads[] = {{L"uses Unit1;", L"procedure Zentrel5253; begin"},
                                             {L"//USEUNIT Unit1", L"function Zentrel5253() {"},
                                             {L"'USEUNIT Unit1", L"Sub Zentrel5253()"}};
  const wchar_t* lasts[] = {L"end;", L"}", L"End Sub"};
  Listen();
  host.AddUnit(L"Unit1");
  host.AddUnit(L"Unit2");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.language) + " " + classlib::ToAnsi(c.calls[1 % c.calls.size()]));
    host.SetLanguage(c.language);
    host.SetLines(L"Unit1", unit1[c.language]);
    std::vector<std::wstring> wrapper = heads[c.language];
    wrapper.insert(wrapper.end(), c.calls.begin(), c.calls.end());
    wrapper.push_back(lasts[c.language]);
    host.SetLines(L"Unit2", wrapper);
    ExpectRun(c.failure, c.messages);
  }
}

TEST_F(RunnerTest, RunFailsForAMissingUnitOrProjectOrAMalformedOtherUnit) {
  host.AddUnit(L"Unit1", {L"procedure Test1;", L"begin", L"  Log.Eror('typo');", L"end;"});
  host.AddUnit(L"Unit2", {L"uses Unit1;", L"procedure Zentrel5253; begin", L"Test1;", L"end;"});
  Listen();
  int result = -1;
  // The wrapper is well formed and the bad statement sits in the unit it uses. Since no event is
  // sent, that unit has to be read before the run starts, not when its routine is reached.
  EXPECT_EQ(E_FAIL, Run(L"Unit2", L"Zentrel5253", result));
  EXPECT_EQ("Unit1 (3): \"Error\" or \"Warning\" expected but \"Eror\" found", TakeErrorDescription());
  // Unit1 is still malformed, yet the missing unit is what gets reported, so the lookup of the
  // named unit comes before the reading of scripts.
  EXPECT_EQ(E_INVALIDARG, Run(L"Unit7", L"Zentrel5253", result));
  EXPECT_EQ("Unit \"Unit7\" not found", TakeErrorDescription());
  host.SetProjectOpen(false);
  // The same call as the first one now reports the closed project instead of the typo, so that
  // check comes earlier still.
  EXPECT_EQ(E_FAIL, Run(L"Unit2", L"Zentrel5253", result));
  EXPECT_EQ("No project is open", TakeErrorDescription());
  EXPECT_TRUE(events.lines.empty());
}

TEST_F(RunnerTest, CallsResolveAcrossUnitsAndUnknownOrRunawayCallsLogErrors) {
  host.SetLanguage(2);
  host.AddUnit(L"Main", {L"Sub Test1", L"  Helper", L"  Missing", L"  Again", L"End Sub", L"Sub Helper",
                         L"  Log.Warning \"own unit first\"", L"End Sub", L"Sub Again", L"  Call Again()", L"End Sub"});
  host.AddUnit(L"Other", {L"Sub Helper", L"  Log.Error \"not this one\"", L"End Sub"});
  host.AddUnit(L"Run", {L"'USEUNIT Main", L"Sub Zentrel5253()", L"Test1", L"Helper", L"End Sub"});
  Listen();
  int result = -1;
  ASSERT_EQ(S_OK, Run(L"Run", L"zentrel5253", result));
  // Helper is the caller's own unit's, then that of the units it uses, before Other's.
  EXPECT_EQ((std::vector<std::string>{"TestStarted(zentrel5253)", "WarningAdded", "ErrorAdded", "ErrorAdded",
                                      "WarningAdded", "TestEnded"}),
            events.lines);
  const auto records = host.LogRecords();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(L"Unknown routine \"Missing\"", records[0].messages[1].text);
  EXPECT_EQ(L"Calls nested more than 64 deep at Again", records[0].messages[2].text);
  EXPECT_EQ(2, records[0].errors);
}

TEST_F(RunnerTest, ARunThatBranchesWithoutEndStopsAfterItsCallBudget) {
  // Each call makes two more, so the number of calls doubles with every level. The depth limit of
  // 64 alone would leave far too many to finish, which is why the total is bounded too.
  host.AddUnit(L"Unit1", {L"procedure Twice;", L"begin", L"  Twice;", L"  Twice;", L"end;"});
  host.AddUnit(L"Unit2", {L"uses Unit1;", L"procedure Zentrel5253; begin", L"Twice;", L"end;"});
  Listen();
  int result = -1;
  ASSERT_EQ(S_OK, Run(L"Unit2", L"Zentrel5253", result));
  const auto records = host.LogRecords();
  ASSERT_EQ(1u, records.size());
  // Each branch that reaches the depth limit logs once; the budget ends the run with one more.
  ASSERT_FALSE(records[0].messages.empty());
  // The budget message must be the last one: nothing more may be logged once the run has been
  // stopped.
  EXPECT_EQ(L"More than 100000 calls: the run stops at Twice", records[0].messages.back().text);
  // Every message is an error, as these scripts log nothing themselves.
  EXPECT_EQ(records[0].errors, static_cast<int>(records[0].messages.size()));
  // A stopped run still closes with TestEnded and returns S_OK, so listeners see a complete test.
  EXPECT_EQ("TestEnded", events.lines.back());
}

TEST_F(RunnerTest, JScriptNamesMatchWithCase) {
  host.SetLanguage(1);
  // The lower-case routine stands first and logs, so a comparison that ignored case would pick it
  // and add "wrong one" to the messages.
  host.AddUnit(L"Unit1", {L"function test1() {", L"  Log.Error(\"wrong one\")", L"}", L"function Test1() {", L"}"});
  host.AddUnit(L"Unit2", {L"//USEUNIT Unit1", L"function Zentrel5253() {", L"Test1()", L"TEST1()", L"}"});
  Listen();
  int result = -1;
  ASSERT_EQ(S_OK, Run(L"Unit2", L"Zentrel5253", result));
  const auto records = host.LogRecords();
  ASSERT_EQ(1u, records.size());
  ASSERT_EQ(1u, records[0].messages.size());
  // TEST1 matches neither spelling and gives the only message; the call to Test1 finds the empty
  // function and logs nothing.
  EXPECT_EQ(L"Unknown routine \"TEST1\"", records[0].messages[0].text);
}

TEST_F(RunnerTest, ResultComesFromTheScriptElseFromTheHostAndOneMeansNoRecord) {
  host.AddUnit(L"Unit1", {L"procedure Fails;", L"begin", L"  Runner.Result(1);", L"end;", L"procedure Odd;", L"begin",
                          L"  Runner.Result(-3)", L"end;"});
  host.AddUnit(L"Unit2", {L"uses Unit1;", L"procedure Zentrel5253; begin", L"Fails;", L"end;"});
  host.AddUnit(L"Unit3", {L"uses Unit1;", L"procedure Zentrel5253; begin", L"Odd;", L"end;"});
  host.AddUnit(L"Unit4", {L"uses Unit1;", L"procedure Zentrel5253; begin", L"end;"});
  Listen();
  struct Case {
    const wchar_t* unit;
    int hostResult;
    int expected;
    size_t records;
  };
  const Case cases[] = {{L"Unit4", 0, 0, 1}, {L"Unit2", 0, 1, 1}, {L"Unit3", 0, -3, 2},
                        {L"Unit4", 5, 5, 3}, {L"Unit4", 1, 1, 3}, {L"Unit3", 1, -3, 4}};
  for (const Case& c : cases) {
    host.SetRunResult(c.hostResult);
    int result = 99;
    ASSERT_EQ(S_OK, Run(c.unit, L"Zentrel5253", result));
    EXPECT_EQ(c.expected, result);
    EXPECT_EQ(c.records, host.LogRecords().size());
  }
  // Every run notified, whatever its result.
  EXPECT_EQ(12u, events.lines.size());
  EXPECT_EQ(std::optional<int>(4), host.CurrentTestId());
}

TEST_F(RunnerTest, SinkFailuresAndSinksWithoutTheInterfaceAreJournaledNotFatal) {
  host.AddUnit(L"Unit1", {L"procedure Test1;", L"begin", L"  Log.Error('x');", L"end;"});
  host.AddUnit(L"Unit2", {L"uses Unit1;", L"procedure Zentrel5253; begin", L"Test1;", L"end;"});
  ComPtr<testsinks::Sink> failing = Listen();
  // The sink still hears the event and notes it; only the status it returns is a failure.
  failing->testEndedStatus = E_FAIL;
  ComPtr<testsinks::Sink> deaf(new testsinks::Sink(events));
  // Registration succeeds all the same, and the refusal comes to light only when the host tries to
  // notify the sink.
  deaf->refuseTestEvents = true;
  ASSERT_EQ(S_OK, manager->RegisterSink(IID_IPTTestEvents, deaf->Unknown()));
  host.ClearJournal();
  int result = -1;
  ASSERT_EQ(S_OK, Run(L"Unit2", L"Zentrel5253", result));
  // Both sinks write to the same events, so each line appearing once shows that the refusing sink
  // was never reached.
  EXPECT_EQ((std::vector<std::string>{"TestStarted(Zentrel5253)", "ErrorAdded", "TestEnded"}), events.lines);
  std::vector<std::pair<std::string, HRESULT>> sinkCalls;
  for (const auto& entry : host.Journal()) {
    // Journal entries carry the status of the call, which the plain text list from Calls doesn't
    // show.
    if (entry.operation.starts_with("IPTTestEvents.")) sinkCalls.emplace_back(entry.Text(), entry.status);
  }
  // For each notification the sinks are called in order of registration, and a failure from one
  // doesn't keep the other from its turn.
  EXPECT_EQ((std::vector<std::pair<std::string, HRESULT>>{{"IPTTestEvents.TestStarted(Zentrel5253)", S_OK},
                                                          {"IPTTestEvents.TestStarted(Zentrel5253)", E_NOINTERFACE},
                                                          {"IPTTestEvents.TestEnded", E_FAIL},
                                                          {"IPTTestEvents.TestEnded", E_NOINTERFACE}}),
            sinkCalls);
  EXPECT_EQ(1u, host.LogRecords().size());
}

TEST_F(RunnerTest, SinksMayCallTheHostAndUnregisterWhileNotified) {
  // A sink that unregisters itself at the test's start hears nothing more of that run.
  class Leaving : public testsinks::Sink {
   public:
    // The manager is kept as a plain pointer without a reference, so it must outlive the sink;
    // here the fixture's own pointer holds it.
    Leaving(testsinks::Events& events, IPTManager* manager) : Sink(events), manager_(manager) {}
    HRESULT STDMETHODCALLTYPE TestStarted(BSTR name) override {
      Sink::TestStarted(name);
      int count = 0;
      ComPtr<IPTProject> project;
      // These calls go back into the host while it is in the middle of notifying. Their answers
      // don't matter, only that the run gets through them.
      manager_->Project(project.Out());
      ComPtr<IPTUnits> units;
      project->Units(units.Out());
      units->Count(&count);
      // Only the log registration is withdrawn. That is why the error logged by Test1 is not
      // heard, while TestEnded still arrives.
      manager_->UnregisterSink(IID_IPTLogEvents, Unknown());
      return S_OK;
    }

   private:
    IPTManager* manager_;
  };
  host.AddUnit(L"Unit1", {L"procedure Test1;", L"begin", L"  Log.Error('x');", L"end;"});
  host.AddUnit(L"Unit2", {L"uses Unit1;", L"procedure Zentrel5253; begin", L"Test1;", L"end;"});
  ComPtr<Leaving> sink(new Leaving(events, manager.Get()));
  ASSERT_EQ(S_OK, manager->RegisterSink(IID_IPTTestEvents, sink->Unknown()));
  ASSERT_EQ(S_OK, manager->RegisterSink(IID_IPTLogEvents, sink->Unknown()));
  int result = -1;
  ASSERT_EQ(S_OK, Run(L"Unit2", L"Zentrel5253", result));
  EXPECT_EQ((std::vector<std::string>{"TestStarted(Zentrel5253)", "TestEnded"}), events.lines);
  // Two registrations were made and one was withdrawn during the run, so one is left.
  EXPECT_EQ(1u, host.Sinks().size());
}

TEST_F(RunnerTest, NotifierDeliversOddOrdersAroundRuns) {
  host.AddUnit(L"Unit1", {L"procedure Test1;", L"begin", L"end;"});
  host.AddUnit(L"Unit2", {L"uses Unit1;", L"procedure Zentrel5253; begin", L"Test1;", L"end;"});
  Listen();
  // The notifier sends events by hand with no run behind them, even an end without a start.
  auto notify = host.Notify();
  notify.TestEnded();
  notify.ErrorAdded();
  notify.WarningAdded();
  int result = -1;
  ASSERT_EQ(S_OK, Run(L"Unit2", L"Zentrel5253", result));
  notify.TestStarted(L"Other");
  notify.TestEnded();
  // Lines marked "outside" arrived while no Run was in progress; the two from the real run carry
  // no mark, even though loose events came before and after it.
  EXPECT_EQ((std::vector<std::string>{"TestEnded outside", "ErrorAdded outside", "WarningAdded outside",
                                      "TestStarted(Zentrel5253)", "TestEnded", "TestStarted(Other) outside",
                                      "TestEnded outside"}),
            events.lines);
  // Only runs add log records.
  EXPECT_EQ(1u, host.LogRecords().size());
}

// The host keeps what it read of each unit: a run after any change of a unit's lines, or of the
// project's language, must run the new text, and lines that do not read fail every run.
TEST_F(RunnerTest, ARunAfterEachChangeOfTheLinesOrTheLanguageRunsTheNewText) {
  host.AddUnit(L"Unit1", {L"procedure Test1;", L"begin", L"Log.Warning('one');", L"end;"});
  host.AddUnit(L"Unit2", {L"uses Unit1;", L"procedure Zentrel5253; begin", L"Test1;", L"end;"});
  const auto addLine = [this](const wchar_t* unit, const wchar_t* line) {
    int index = -1;
    ASSERT_EQ(S_OK, Editor()->AddLine(Unit(unit).Get(), Bstr(line).Get(), &index));
  };
  const auto deleteLine = [this](const wchar_t* unit) { ASSERT_EQ(S_OK, Editor()->DeleteLine(Unit(unit).Get())); };
  struct Step {
    const char* change;
    std::function<void()> apply;
    std::vector<std::wstring> messages;  // what the run logged
    std::string failure;                 // the run's error description, empty when it runs
  };
  const Step steps[] = {
      {"none", [] {}, {L"one"}, ""},
      {"the same again", [] {}, {L"one"}, ""},
      {"lines set",
       [&] {
         host.SetLines(L"Unit1", {L"procedure Test1;", L"begin", L"Log.Warning('two');", L"end;"});
       },
       {L"two"},
       ""},
      {"last line deleted", [&] { deleteLine(L"Unit1"); }, {}, "Unit1 (3): \"end;\" expected for Test1"},
      {"nothing, the lines still do not read", [] {}, {}, "Unit1 (3): \"end;\" expected for Test1"},
      {"line added", [&] { addLine(L"Unit1", L"end;"); }, {L"two"}, ""},
      {"a routine added line by line",
       [&] {
         for (const wchar_t* line : {L"procedure Test2;", L"begin", L"Log.Error('three');", L"end;"})
           addLine(L"Unit1", line);
       },
       {L"two"},
       ""},
      {"the wrapper's call deleted and written anew",
       [&] {
         deleteLine(L"Unit2");
         deleteLine(L"Unit2");
         addLine(L"Unit2", L"Test2;");
         addLine(L"Unit2", L"end;");
       },
       {L"three"},
       ""},
      {"language changed", [&] { host.SetLanguage(2); }, {}, "Unit1 (1): a routine header expected"},
      {"lines of the new language set",
       [&] {
         host.SetLines(L"Unit1", {L"Sub Test2", L"Log.Warning \"four\"", L"End Sub"});
         host.SetLines(L"Unit2", {L"'USEUNIT Unit1", L"Sub Zentrel5253()", L"Test2", L"End Sub"});
       },
       {L"four"},
       ""},
      {"language changed back", [&] { host.SetLanguage(0); }, {}, "Unit1 (1): a routine header expected"},
      {"and again to the lines' own", [&] { host.SetLanguage(2); }, {L"four"}, ""},
      {"unit removed and another of its name added",
       [&] {
         host.RemoveUnit(L"Unit1");
         host.AddUnit(L"Unit1", {L"Sub Test2", L"Log.Error \"five\"", L"End Sub"});
       },
       {L"five"},
       ""},
  };
  Listen();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    step.apply();
    ExpectRun(step.failure, step.messages);
  }
}

}  // namespace
