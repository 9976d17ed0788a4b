// The test host's log: the current test, the table of tests, Locate, Edit, Post and fields.
#include "tests/support/TestHostFixture.h"

using classlib::Bstr;
using classlib::ComPtr;
using classlib::Variant;
using testsinks::TakeErrorDescription;
using namespace vuriro;

namespace {

// Exercises the test host's log through its COM interfaces and checks the outcome against the
// host's own records and call journal. SetUp supplies two script units, and each RunOnce runs one
// procedure and so adds a record. The tests then move, edit and post through the tables, where a
// change stays in a buffer until Post. After an expected failure they take the error text off the
// thread.
class LogTest : public testsinks::HostFixture {
 protected:
  void SetUp() override {
    // Zentrel5253 in Unit2 calls Test1 in Unit1, whose Log.Warning accounts for the one warning
    // expected in a run's record.
    host.AddUnit(L"Unit1", {L"procedure Test1;", L"begin", L"  Log.Warning('w');", L"end;"});
    host.AddUnit(L"Unit2", {L"uses Unit1;", L"procedure Zentrel5253; begin", L"Test1;", L"end;"});
  }

  int RunOnce() {
    int result = -1;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function returning int.
    EXPECT_EQ(S_OK, Run(L"Unit2", L"Zentrel5253", result));
    return result;
  }

  static Variant ValueOf(IPTLogField* field) {
    Variant value;
    EXPECT_EQ(S_OK, field->GetValue(value.Out()));
    return value;
  }
};

TEST_F(LogTest, RunEngineBookkeepingRenamesTheRecordOfTheTestJustRun) {
  // The two runs get the IDs 41 and 42.
  host.SetNextTestId(41);
  RunOnce();
  RunOnce();
  // Drops the entries from the runs, so the list compared at the end holds only the bookkeeping
  // calls.
  host.ClearJournal();

  // What the run engine does after a run: IDTest, then Locate, Edit, the field, Post.
  const Variant id = ValueOf(Field(CurrentTest().Get(), L"IDTest").Get());
  ASSERT_EQ(VT_I4, id.Get().vt);
  EXPECT_EQ(42, id.Get().lVal);
  int found = 0;
  // Moves the table from record 41 to 42; without it, Edit would open the first record. A match is
  // reported as -1, a miss as 0.
  ASSERT_EQ(S_OK, Tests()->Locate(Bstr(L"N").Get(), Variant(LONG{42}).Get(), &found));
  EXPECT_EQ(-1, found);
  ASSERT_EQ(S_OK, Tests()->Edit());
  ASSERT_EQ(S_OK, Field(Tests().Get(), L"MainProcedure")->SetValue(Variant(std::wstring(L"Test1")).Get()));
  ASSERT_EQ(S_OK, Tests()->Post());

  const auto records = host.LogRecords();
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ(41, records[0].id);
  EXPECT_EQ(L"Zentrel5253", records[0].mainProcedure);
  EXPECT_EQ(42, records[1].id);
  EXPECT_EQ(L"Test1", records[1].mainProcedure);
  EXPECT_EQ(1, records[1].warnings);
  EXPECT_EQ(std::optional<int>(42), host.TestsCurrentId());
  // Every Tests() call fetches the log and the table afresh, as the repeated pairs show, so the
  // position set by Locate and the edit state have to be kept by the host and not by one table
  // object.
  EXPECT_EQ(std::vector<std::string>(
                {"IPTManager.Log", "IPTLog.CurrentTest", "IPTLogTable.FieldByName(CurrentTest, IDTest)",
                 "IPTLogField.GetValue(CurrentTest.IDTest)", "IPTManager.Log", "IPTLog.Tests",
                 "IPTLogTable.Locate(Tests, N, I4:42)", "IPTManager.Log", "IPTLog.Tests", "IPTLogTable.Edit(Tests)",
                 "IPTManager.Log", "IPTLog.Tests", "IPTLogTable.FieldByName(Tests, MainProcedure)",
                 "IPTLogField.SetValue(Tests.MainProcedure, BSTR:Test1)", "IPTManager.Log", "IPTLog.Tests",
                 "IPTLogTable.Post(Tests)"}),
            host.Calls());
}

TEST_F(LogTest, TablesKeepTheirCurrentRecordAcrossCallsAndFieldsFollowIt) {
  RunOnce();
  RunOnce();
  RunOnce();
  auto n = Field(Tests().Get(), L"n");  // field names in any case
  // A table with records always has a current one; appending does not move it.
  EXPECT_EQ(1, ValueOf(n.Get()).Get().lVal);
  int found = 0;
  // The text "3" has to match the numeric field N.
  ASSERT_EQ(S_OK, Tests()->Locate(Bstr(L"N").Get(), Variant(std::wstring(L"3")).Get(), &found));
  EXPECT_EQ(-1, found);
  EXPECT_EQ(3, ValueOf(n.Get()).Get().lVal);
  // No match: the current record stays.
  ASSERT_EQ(S_OK, Tests()->Locate(Bstr(L"N").Get(), Variant(LONG{99}).Get(), &found));
  EXPECT_EQ(0, found);
  EXPECT_EQ(3, ValueOf(n.Get()).Get().lVal);
  // All three records carry this name, and the current one is 3. Landing on 1 shows that the
  // search starts at the first record, not at the current one.
  ASSERT_EQ(S_OK, Tests()->Locate(Bstr(L"MainProcedure").Get(), Variant(std::wstring(L"Zentrel5253")).Get(), &found));
  EXPECT_EQ(1, ValueOf(n.Get()).Get().lVal);
  // The current test is still the last run, 3, although the table of tests now stands on 1: the
  // two positions are independent.
  EXPECT_EQ(std::optional<int>(3), host.CurrentTestId());
}

TEST_F(LogTest, ChangesNeedEditAndReachTheRecordOnlyByPost) {
  RunOnce();
  auto name = Field(Tests().Get(), L"MainProcedure");
  const Variant changed(std::wstring(L"Changed"));
  // No Edit has been called yet, so the write is refused; Post is refused below for the same
  // reason.
  EXPECT_EQ(E_FAIL, name->SetValue(changed.Get()));
  EXPECT_EQ("Dataset not in edit or insert mode", TakeErrorDescription());
  EXPECT_EQ(E_FAIL, Tests()->Post());
  EXPECT_EQ("Dataset not in edit or insert mode", TakeErrorDescription());

  ASSERT_EQ(S_OK, Tests()->Edit());
  ASSERT_EQ(S_OK, name->SetValue(changed.Get()));
  EXPECT_EQ(L"Changed", classlib::Bstr(ValueOf(name.Get()).Get().bstrVal).Wide());  // the edit buffer
  EXPECT_EQ(L"Zentrel5253", host.LogRecords()[0].mainProcedure);
  ASSERT_EQ(S_OK, Tests()->Post());
  EXPECT_EQ(L"Changed", host.LogRecords()[0].mainProcedure);
  // The successful Post ended edit mode, so a second one fails.
  EXPECT_EQ(E_FAIL, Tests()->Post());
  TakeErrorDescription();

  // Locate during an edit posts it first, as a data set does.
  host.AddLogRecord(L"Other");
  // Adding "Other" did not move the table, so this edits the first record, which the check below
  // finds as "Again".
  ASSERT_EQ(S_OK, Tests()->Edit());
  ASSERT_EQ(S_OK, name->SetValue(Variant(std::wstring(L"Again")).Get()));
  int found = 0;
  ASSERT_EQ(S_OK, Tests()->Locate(Bstr(L"MainProcedure").Get(), Variant(std::wstring(L"Other")).Get(), &found));
  EXPECT_EQ(L"Again", host.LogRecords()[0].mainProcedure);
  // The implicit post also left edit mode, so the record just located cannot be written without a
  // new Edit.
  EXPECT_EQ(E_FAIL, name->SetValue(changed.Get()));
  TakeErrorDescription();
}

TEST_F(LogTest, EmptyTablesAndUnknownFieldsFail) {
  auto idTest = Field(CurrentTest().Get(), L"IDTest");
  // With no run yet, the field can still be obtained and reads as VT_NULL instead of failing.
  EXPECT_EQ(VT_NULL, ValueOf(idTest.Get()).Get().vt);
  EXPECT_EQ(E_FAIL, Tests()->Edit());
  EXPECT_EQ("Cannot perform this operation on an empty dataset", TakeErrorDescription());
  ComPtr<IPTLogField> none;
  // IDTest belongs to the current test's table; the table of tests has its number under N.
  EXPECT_EQ(E_INVALIDARG, Tests()->FieldByName(Bstr(L"IDTest").Get(), none.Out()));
  EXPECT_EQ("Field 'IDTest' not found", TakeErrorDescription());
  EXPECT_FALSE(none);
  // Starts at 7 so that the 0 below proves the failed Locate wrote its out argument.
  int found = 7;
  EXPECT_EQ(E_INVALIDARG, Tests()->Locate(Bstr(L"Nr").Get(), Variant(LONG{1}).Get(), &found));
  EXPECT_EQ(0, found);
  TakeErrorDescription();
  // The field object made before the first run reads the run's record afterwards.
  RunOnce();
  EXPECT_EQ(1, ValueOf(idTest.Get()).Get().lVal);
}

TEST_F(LogTest, RecordIdsStayUniqueWhenTheNextIdIsTaken) {
  const int seeded = host.AddLogRecord(L"Seeded");
  EXPECT_EQ(1, seeded);
  EXPECT_FALSE(host.CurrentTestId());  // a record added by the host API is not a test run
  // ID 1 is held by the seeded record, so the run must move on to 2.
  host.SetNextTestId(1);
  RunOnce();
  EXPECT_EQ(std::optional<int>(2), host.CurrentTestId());
  host.SetNextTestId(0x7FFFFFFF);
  RunOnce();
  RunOnce();  // the next ID wraps instead of overflowing
  const auto records = host.LogRecords();
  ASSERT_EQ(4u, records.size());
  EXPECT_EQ(0x7FFFFFFF, records[2].id);
  // The ID after 0x7FFFFFFF is the lowest int, -2147483648. The four records are the seeded one
  // and three runs.
  EXPECT_EQ(static_cast<int>(0x80000000u), records[3].id);
}

}  // namespace
