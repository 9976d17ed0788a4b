// The host's project notifications and the per-project results file: written when the project
// closes, read back when it is opened, checked here with the private-profile functions.
#include "tests/support/NotifyFixture.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "classlib/StdControls.h"
#include "classlib/TreeList.h"
#include "plugin/ResultsFileName.h"

using namespace classlib;
using namespace vuriro;
using namespace notifytest;

namespace {

// Compared as a whole list, so no answer at all or a second one fails a test just as a bad status
// does.
const std::vector<HRESULT> OneSuccess = {S_OK};
// VARIANT_BOOL is a signed 16-bit type, so 0xFFFF becomes -1, the value of VARIANT_TRUE. Exact
// comparison with it rejects a plain 1.
constexpr VARIANT_BOOL AllBitsSet = static_cast<VARIANT_BOOL>(0xFFFF);

// The description of the thread's error information, "(none)" when there is none.
std::string ErrorDescription() {
  // GetErrorInfo takes the error object away from the thread, so a second call without a new error
  // answers "(none)".
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Out()) != S_OK || !info) return "(none)";
  Bstr description;
  info->GetDescription(description.Out());
  return ToAnsi(description);
}

// Every file below a folder, by its name relative to it.
void FilesBelow(const std::string& folder, const std::string& prefix, std::vector<std::string>& files) {
  // Folders are searched in turn and only files are recorded, so an empty folder leaves no trace.
  // For Work\Alpha.ZRR the inner call gets the prefix "Work\" and adds "Work\Alpha.ZRR".
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  // A folder that is missing or cannot be searched adds nothing; there is no handle to close then.
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    // Following these two would lead back to this folder or its parent without end. In a do loop,
    // continue still evaluates the condition, so the search moves on.
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      FilesBelow(folder + "\\" + name, prefix + name + "\\", files);
    } else {
      files.push_back(prefix + name);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

class ProjectNotificationsTest : public NotifyTest {
 protected:
  std::string Stored(const std::string& section, const std::string& key) {
    return Profile(ResultsFile(), section, key);
  }
  std::vector<std::string> Files() {
    std::vector<std::string> files;
    FilesBelow(Folder(), "", files);
    return files;
  }
  // Start and end routines as the window holds them, and the captions of their fields.
  std::vector<std::string> StartAndEnd() {
    TfrmZentrel& form = Form();
    // The routine held and the caption shown are both listed, so a field that disagrees with its
    // routine is seen. "(none)" means no routine object, which differs from an object with an
    // empty name.
    return {form.StartProc() ? form.StartProc()->ProcName : "(none)", form.StaticText1->Caption(),
            form.EndProc() ? form.EndProc()->ProcName : "(none)", form.StaticText2->Caption()};
  }
  // The three lists and the start and end routines, in one picture.
  std::vector<std::string> Window() {
    std::vector<std::string> picture;
    // Empty lists add no entries but the fields always add four, so a cleared window has exactly
    // four. One unit, one run item and one result make seven, the number asserted in later tests.
    for (const std::string& unit : Tree()) picture.push_back("tree " + unit);
    for (const std::string& row : RunList()) picture.push_back("run " + row);
    for (const std::string& row : Results()) picture.push_back("result " + row);
    for (const std::string& part : StartAndEnd()) picture.push_back("field " + part);
    return picture;
  }
};

TEST(ResultsFileNameTest, TheExtensionAfterTheLastFolderBecomesZrr) {
  // Only a dot after the last backslash or colon starts an extension. "D:\Work.1\Alpha" therefore
  // gets .ZRR appended, "Alpha.old.prj" loses just its last part, and in "D:.prj" the name before
  // the dot is empty. An empty project name stays empty and does not become ".ZRR".
  const std::pair<const char*, const char*> cases[] = {
      {"D:\\Work\\Alpha.prj", "D:\\Work\\Alpha.ZRR"},
      {"D:\\Work\\Alpha.old.prj", "D:\\Work\\Alpha.old.ZRR"},
      {"D:\\Work.1\\Alpha", "D:\\Work.1\\Alpha.ZRR"},
      {"D:Alpha", "D:Alpha.ZRR"},
      {"D:.prj", "D:.ZRR"},
      {"Alpha.", "Alpha.ZRR"},
      {"", ""},
  };
  for (const auto& [project, results] : cases) EXPECT_EQ(results, ResultsFileName(project)) << project;
}

TEST_F(ProjectNotificationsTest, ClosingWritesTheResultsFileBesideTheProjectFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"Work\\Alpha.prj", "Work\\Alpha.ZRR"},
      {"Work\\Alpha.old.prj", "Work\\Alpha.old.ZRR"},
      {"Work.1\\Alpha", "Work.1\\Alpha.ZRR"},
  };
  // The private-profile functions make a missing file but not a missing folder.
  CreateDirectoryA((Folder() + "\\Work").c_str(), nullptr);
  CreateDirectoryA((Folder() + "\\Work.1").c_str(), nullptr);
  for (const auto& [project, results] : cases) {
    SCOPED_TRACE(project);
    const std::string file = Folder() + "\\" + results;
    DeleteFileA(file.c_str());
    SetProjectFile(Folder() + "\\" + project);
    EXPECT_EQ(OneSuccess, Host().Notify().ProjectClosing());
    // The whole tree is listed, so a file written under a wrong name or in a wrong folder fails
    // the check as well. The file was deleted before closing, so its presence proves that this
    // close wrote it.
    EXPECT_EQ(std::vector<std::string>{results}, Files());
    // Both counts are written even when the lists are empty.
    EXPECT_EQ("0", Profile(file, "Zentrel", "ListCount1"));
    EXPECT_EQ("0", Profile(file, "Zentrel", "ListCount2"));
    // Removed so that the next case finds only its own file in the listing.
    DeleteFileA(file.c_str());
  }
}

TEST_F(ProjectNotificationsTest, AProjectWithoutAFileNameHasNoResultsFile) {
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, sizeof windows);
  // The private-profile functions put a name without a path in the Windows folder, so a bare
  // ".ZRR" would land here.
  const std::string bare = std::string(windows) + "\\.ZRR";
  DeleteFileA(bare.c_str());
  AddUnit(L"Orders", UnitLines({{L"Login", 1}}));
  Open({.start = StoredItem{"Orders", "Login"}, .items = {{"Orders", "Login"}}});
  Run();
  ASSERT_EQ(std::vector<std::string>{"Login: Failed"}, Results());

  // The name is cleared only after the run, so there are lists and a result that closing could
  // have written.
  SetProjectFile("");
  EXPECT_EQ(OneSuccess, Host().Notify().ProjectClosing());
  EXPECT_FALSE(FileExists(bare));
  // Closing succeeds and empties the lists though nothing is stored. The end routine, absent from
  // the stored list, is an object with an empty name, hence "field " and not "(none)".
  EXPECT_EQ((std::vector<std::string>{"field Login", "field Login", "field ", "field "}), Window());

  // A file of that bare name, left by anyone, is not read either.
  WriteStoredList(bare, {.items = {{"Orders", "Login"}}, .listCount2 = "1", .results = {"0"}});
  EXPECT_EQ(OneSuccess, Host().Notify().ProjectOpened());
  EXPECT_EQ((std::vector<std::string>{"field (none)", "field ", "field (none)", "field "}), Window());
  DeleteFileA(bare.c_str());
}

TEST_F(ProjectNotificationsTest, ClosingStoresTheListAndItsResultsAndOpeningBringsThemBack) {
  AddUnit(L"Common", UnitLines({{L"Prepare"}, {L"Finish"}}));
  AddUnit(L"Orders", UnitLines({{L"Login", 2, 3}, {L"Browse", 0, 1}}));
  Open({.start = StoredItem{"Common", "Prepare"},
        .end = StoredItem{"Common", "Finish"},
        .items = {{"Orders", "Login"}, {"Gone", "Ghost"}, {"Orders", "Browse", "0", "0", "4"}}});
  // Image 2 marks the item whose unit the host does not know; the run below passes over it.
  EXPECT_EQ((std::vector<int>{0, 2, 0}), Images(*Form().dxTreeList1));
  // Records logged before the run are counted so that they can be cut off: records[0] and
  // records[1] are then those of this run.
  const size_t earlierRecords = Host().LogRecords().size();
  Run();
  ASSERT_EQ((std::vector<std::string>{"Login: Failed", "Browse: Passed with Warnings"}), Results());
  const std::vector<testhost::LogRecord> all = Host().LogRecords();
  ASSERT_EQ(earlierRecords + 2, all.size());
  const std::vector<testhost::LogRecord> records(all.begin() + static_cast<ptrdiff_t>(earlierRecords), all.end());

  EXPECT_EQ(OneSuccess, Host().Notify().ProjectClosing());
  EXPECT_EQ("3", Stored("Zentrel", "ListCount1"));
  EXPECT_EQ("2", Stored("Zentrel", "ListCount2"));
  // RunResult is the position of the result's item in the run list. Ghost at position 1 was not
  // run, so the second result names position 2.
  EXPECT_EQ("0", Stored("Results0", "RunResult"));
  EXPECT_EQ("2", Stored("Results1", "RunResult"));
  EXPECT_EQ("<none>", Stored("Results2", "RunResult"));
  // In the order of the keys read below. Browse gives one warning a time and has a count of 4, so
  // it stores 4 warnings but a single log record id. Ghost keeps its zeros.
  const std::vector<std::vector<std::string>> items = {
      {"Orders", "Login", "1", "2", "3", std::to_string(records[0].id)},
      {"Gone", "Ghost", "1", "0", "0", "0"},
      {"Orders", "Browse", "4", "0", "4", std::to_string(records[1].id)},
  };
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string section = "Proc" + std::to_string(i);
    std::vector<std::string> stored;
    for (const char* key : {"Unit", "Proc", "Count", "Errors", "Warnings", "Result"})
      stored.push_back(Stored(section, key));
    EXPECT_EQ(items[i], stored) << section;
  }
  EXPECT_EQ("Prepare", Stored("StartProc", "Proc"));
  EXPECT_EQ("Finish", Stored("EndProc", "Proc"));
  // Closing empties the three lists and leaves the start and end routines.
  EXPECT_EQ((std::vector<std::string>{"field Prepare", "field Prepare", "field Finish", "field Finish"}), Window());
  // The start and end routines go only with this second notification, not with the closing before
  // it.
  EXPECT_EQ(OneSuccess, Host().Notify().ProjectClosed());
  EXPECT_EQ((std::vector<std::string>{"field (none)", "field ", "field (none)", "field "}), Window());

  EXPECT_EQ(OneSuccess, Host().Notify().ProjectOpened());
  // No tree row comes back: opening restores the run list, the results and the two fields, but not
  // the unit tree that closing emptied.
  EXPECT_EQ((std::vector<std::string>{"run Login", "run Ghost", "run Browse", "result Login: Failed",
                                      "result Browse: Passed with Warnings", "field Prepare", "field Prepare",
                                      "field Finish", "field Finish"}),
            Window());
  EXPECT_EQ((std::vector<int>{0, 2}), ResultPositions());
  EXPECT_EQ((std::vector<int>{0, 2, 0}), Images(*Form().dxTreeList1));
  EXPECT_EQ((std::vector<int>{7, 8}), Images(*Form().dxTreeList2));
  // The stored Result key returns as the item's TestID, so the item still points to its log
  // record.
  EXPECT_EQ(records[0].id, Item(0).TestID);
  EXPECT_EQ(4, Item(2).Count);
}

TEST_F(ProjectNotificationsTest, AResultRowFollowsItsItemWhereverTheUserMovedIt) {
  AddUnit(L"Orders", UnitLines({{L"Login", 2}, {L"Browse"}, {L"Audit", 0, 1}}));
  Open({.items = {{"Orders", "Login"}, {"Orders", "Browse"}, {"Orders", "Audit"}}});
  Run();
  // Audit moves from the last place to the first. The results keep the order of the run, Login,
  // Browse, Audit, so their items now stand at 1, 2 and 0.
  DragRunRow(2, 0);
  ASSERT_EQ((std::vector<std::string>{"Audit", "Login", "Browse"}), RunList());
  EXPECT_EQ((std::vector<int>{1, 2, 0}), ResultPositions());

  EXPECT_EQ(OneSuccess, Host().Notify().ProjectClosing());
  EXPECT_EQ("1", Stored("Results0", "RunResult"));
  EXPECT_EQ("2", Stored("Results1", "RunResult"));
  EXPECT_EQ("0", Stored("Results2", "RunResult"));
  EXPECT_EQ("Audit", Stored("Proc0", "Proc"));

  EXPECT_EQ(OneSuccess, Host().Notify().ProjectOpened());
  EXPECT_EQ((std::vector<std::string>{"Audit", "Login", "Browse"}), RunList());
  // Sections are read in number order, so the rows return in the order of the run although the
  // list has another.
  EXPECT_EQ((std::vector<std::string>{"Login: Failed", "Browse: Passed", "Audit: Passed with Warnings"}), Results());
  EXPECT_EQ((std::vector<int>{1, 2, 0}), ResultPositions());
}

TEST_F(ProjectNotificationsTest, ResultSectionsOfALongerEarlierCloseStayAndAreNotRead) {
  AddUnit(L"Orders", UnitLines({{L"Login"}, {L"Browse"}}));
  // Five result sections are stored for two items. Login also carries a stored error, which the
  // run must replace for it to read as passed at the end.
  Open({.items = {{"Orders", "Login", "1"}, {"Orders", "Browse"}},
        .listCount2 = "5",
        .results = {"0", "1", "0", "1", "0"}});
  EXPECT_EQ(5u, Results().size());
  Run();
  EXPECT_EQ(OneSuccess, Host().Notify().ProjectClosing());
  EXPECT_EQ("2", Stored("Zentrel", "ListCount2"));
  std::vector<std::string> runResults;
  for (int i = 0; i < 6; ++i) runResults.push_back(Stored("Results" + std::to_string(i), "RunResult"));
  // The close wrote sections 0 and 1 only; the 0, 1, 0 in sections 2 to 4 are from the earlier
  // file. ListCount2, now 2, is what keeps them from being read.
  EXPECT_EQ((std::vector<std::string>{"0", "1", "0", "1", "0", "<none>"}), runResults);

  EXPECT_EQ(OneSuccess, Host().Notify().ProjectOpened());
  EXPECT_EQ((std::vector<std::string>{"Login: Passed", "Browse: Passed"}), Results());
}

// A result row goes with its run item, so closing finds a run-list position for every row.
TEST_F(ProjectNotificationsTest, AResultRowGoesWithItsRunItem) {
  AddUnit(L"Orders", UnitLines({{L"Login"}}));
  // Two of the three results name Ghost at position 0, so deleting that one item must take both
  // rows, the first and the last.
  Open({.items = {{"Gone", "Ghost"}, {"Orders", "Login"}}, .listCount2 = "3", .results = {"0", "1", "0"}});
  ASSERT_EQ((std::vector<std::string>{"Ghost: Passed", "Login: Passed", "Ghost: Passed"}), Results());
  Form().dxTreeList1->Items(0)->Delete();
  EXPECT_EQ(std::vector<std::string>{"Login: Passed"}, Results());
  // Login moved up from 1 to 0 and its result follows, which is also what the file must hold.
  EXPECT_EQ(std::vector<int>{0}, ResultPositions());

  EXPECT_EQ(OneSuccess, Host().Notify().ProjectClosing());
  EXPECT_EQ("1", Stored("Zentrel", "ListCount1"));
  EXPECT_EQ("1", Stored("Zentrel", "ListCount2"));
  EXPECT_EQ("0", Stored("Results0", "RunResult"));
  EXPECT_EQ("Login", Stored("Proc0", "Proc"));
}

// The index in results is the number of the section, and an entry without a value stands for a
// section that lacks the key. positions lists the items that the surviving rows belong to.
struct ReadCase {
  const char* what;
  int items;  // of Login (1 error stored), Browse (2 warnings) and Audit
  std::optional<std::string> listCount2;
  std::vector<std::optional<std::string>> results;
  std::vector<int> positions;
};

TEST_F(ProjectNotificationsTest, AResultThatNamesNoRunItemIsSkipped) {
  const std::vector<StoredItem> stored = {
      {"Orders", "Login", "1"}, {"Orders", "Browse", "0", "2"}, {"Orders", "Audit"}};
  // In the first case -1 and 3 are outside the three items and are skipped. "abc" and the absent
  // value read as 0, while "$1" and "0x2" read as hexadecimal 1 and 2. The count of 8 also takes
  // in a section past the seven given, which reads as 0 and adds the last row.
  const ReadCase cases[] = {
      {"out of range, unreadable, missing",
       3,
       "8",
       {"-1", "3", "abc", std::nullopt, "2", "$1", "0x2"},
       {0, 0, 2, 1, 2, 0}},
      {"an empty run list", 0, "2", {"0", "0"}, {}},
      {"no ListCount2", 3, std::nullopt, {"0"}, {}},
      {"a negative ListCount2", 3, "-2", {"0"}, {}},
      {"an unreadable ListCount2", 3, "two", {"0"}, {}},
      {"a ListCount2 above the bound", 1, "100001", {}, std::vector<int>(100000, 0)},
  };
  AddUnit(L"Orders", UnitLines({{L"Login"}, {L"Browse"}, {L"Audit"}}));
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The first c.items entries are used, so a case with 0 items leaves every result without a
    // target.
    Open({.items = std::vector<StoredItem>(stored.begin(), stored.begin() + c.items),
          .listCount2 = c.listCount2,
          .results = c.results});
    EXPECT_EQ(c.positions, ResultPositions());
  }
  Open({.items = stored, .listCount2 = "3", .results = {"0", "1", "2"}});
  // The row's text follows from the counts stored with its item: 1 error makes Login failed, and 2
  // warnings without an error make Browse pass with warnings.
  EXPECT_EQ((std::vector<std::string>{"Login: Failed", "Browse: Passed with Warnings", "Audit: Passed"}), Results());
}

TEST_F(ProjectNotificationsTest, AResultsFileThatCannotBeWrittenLeavesTheWindowAsItWas) {
  AddUnit(L"Orders", UnitLines({{L"Login", 1}}));
  Open({.start = StoredItem{"Orders", "Login"}, .items = {{"Orders", "Login"}}});
  Run();
  const std::vector<std::string> before = Window();
  ASSERT_EQ((std::vector<std::string>{"tree Orders(Login)", "run Login", "result Login: Failed", "field Login",
                                      "field Login", "field ", "field "}),
            before);

  // A read-only results file: the system refuses to write into it, and so does the plug-in.
  std::ifstream readBack(ResultsFile(), std::ios::binary);
  // The bytes are kept to show later that the refused close did not write even a part of the file.
  const std::string stored((std::istreambuf_iterator<char>(readBack)), std::istreambuf_iterator<char>());
  // Closed before the attempt, so that an open handle cannot be the cause of the refusal.
  readBack.close();
  ASSERT_TRUE(SetFileAttributesA(ResultsFile().c_str(), FILE_ATTRIBUTE_READONLY));
  // Clears what an earlier call may have left, so the description read below belongs to this call.
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(E_UNEXPECTED, ProjectEvents()->ProjectClosing());
  EXPECT_EQ("Unable to write to " + ResultsFile(), ErrorDescription());
  EXPECT_EQ(before, Window());
  std::ifstream again(ResultsFile(), std::ios::binary);
  EXPECT_EQ(stored, std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()));
  again.close();
  // The plug-in must not drop the attribute to force its way through.
  EXPECT_EQ(DWORD(FILE_ATTRIBUTE_READONLY), GetFileAttributesA(ResultsFile().c_str()) & FILE_ATTRIBUTE_READONLY);
  // DeleteFile refuses a read-only file, so the attribute is taken off again once the checks are
  // done.
  SetFileAttributesA(ResultsFile().c_str(), FILE_ATTRIBUTE_NORMAL);

  // The second way to fail: the folder does not exist, and closing must neither create it nor
  // empty the window.
  SetProjectFile(Folder() + "\\Missing\\Alpha.prj");
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(E_UNEXPECTED, ProjectEvents()->ProjectClosing());
  EXPECT_EQ("Unable to write to " + Folder() + "\\Missing\\Alpha.ZRR", ErrorDescription());
  EXPECT_EQ(before, Window());
  EXPECT_FALSE(FileExists(Folder() + "\\Missing"));
}

TEST_F(ProjectNotificationsTest, AFailingProjectOrFileNameEndsTheHandlerBeforeAnythingChanges) {
  AddUnit(L"Orders", UnitLines({{L"Login", 1}}));
  Open({.start = StoredItem{"Orders", "Login"}, .items = {{"Orders", "Login"}}, .listCount2 = "1", .results = {"0"}});
  // Removed after it was read, so that a file found below could only come from a failing close.
  DeleteFileA(ResultsFile().c_str());
  const std::vector<std::string> before = Window();
  ASSERT_EQ(7u, before.size());
  // These are the two host calls that lead to the file name. Either one failing must stop both
  // handlers before they clear or write anything.
  for (const char* operation : {"IPTManager.Project", "IPTProject.FileName"}) {
    for (bool opening : {true, false}) {
      SCOPED_TRACE(std::string(operation) + (opening ? " opening" : " closing"));
      Host().FailCall(operation, 1, E_ACCESSDENIED, L"project locked");
      const HRESULT status = opening ? ProjectEvents()->ProjectOpened() : ProjectEvents()->ProjectClosing();
      // The host's own status and text come back unchanged, unlike a failed write, which gives
      // E_UNEXPECTED and a message of the plug-in.
      EXPECT_EQ(E_ACCESSDENIED, status);
      EXPECT_EQ("project locked", ErrorDescription());
      EXPECT_EQ(before, Window());
      EXPECT_FALSE(FileExists(ResultsFile()));
    }
  }
}

TEST_F(ProjectNotificationsTest, OpeningWithNothingToReadEmptiesTheWindow) {
  AddUnit(L"Orders", UnitLines({{L"Login"}}));
  // A null content means that no file is written at all. The last case has usable sections, but
  // without [Zentrel] none of them is read.
  const std::pair<const char*, const char*> cases[] = {
      {"no file", nullptr},
      {"a section without keys", "[Zentrel]\r\n"},
      {"other sections only", "[Proc0]\r\nUnit=Orders\r\nProc=Login\r\n[StartProc]\r\nProc=Login\r\n"},
  };
  for (const auto& [what, content] : cases) {
    SCOPED_TRACE(what);
    // Each case starts from a filled window, since an empty one could not show that opening clears
    // it.
    Open({.start = StoredItem{"Orders", "Login"}, .items = {{"Orders", "Login"}}, .listCount2 = "1", .results = {"0"}});
    ASSERT_EQ(7u, Window().size());
    DeleteFileA(ResultsFile().c_str());
    if (content) testsupport::WriteBytes(ResultsFile(), content);
    EXPECT_EQ(OneSuccess, Host().Notify().ProjectOpened());
    // The unit tree stays, as opening does not touch it; the lists and both routines go.
    EXPECT_EQ((std::vector<std::string>{"tree Orders(Login)", "field (none)", "field ", "field (none)", "field "}),
              Window());
    // Emptying a filled run list counts as a change, unlike reading into an empty one.
    EXPECT_EQ(AllBitsSet, Modified());
  }
}

TEST_F(ProjectNotificationsTest, AFailingCheckEndsOpeningAndKeepsWhatWasRead) {
  AddUnit(L"Orders", UnitLines({{L"Login"}}));
  WriteStoredList(ResultsFile(),
                  {.items = {{"Gone", "A"}, {"Gone", "B"}, {"Gone", "C"}}, .listCount2 = "1", .results = {"1"}});
  // The second lookup fails: A is checked and gets image 2, B's check ends the opening, and C is
  // not reached and keeps image 0. The list and the result are already there, so all reading comes
  // before the first check.
  Host().FailCall("IPTUnits.ItemByName", 2, E_FAIL, L"lookup refused");
  EXPECT_EQ(E_FAIL, ProjectEvents()->ProjectOpened());
  EXPECT_EQ("lookup refused", ErrorDescription());
  EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), RunList());
  EXPECT_EQ((std::vector<int>{2, 0, 0}), Images(*Form().dxTreeList1));
  EXPECT_EQ(std::vector<std::string>{"B: Passed"}, Results());
}

// Follows the flag through one window's life: clear before and after the first read, set by a run,
// and clear again once the window is freed, when there is no flag to ask.
TEST_F(ProjectNotificationsTest, ModifiedAnswersTheWindowsFlagAndFalseWithoutAWindow) {
  EXPECT_EQ(0, Modified());
  AddUnit(L"Orders", UnitLines({{L"Login"}}));
  Open({.items = {{"Orders", "Login"}}, .listCount2 = "1", .results = {"0"}});
  EXPECT_EQ(0, Modified()) << "reading into an empty run list changes nothing";
  Run();
  EXPECT_EQ(AllBitsSet, Modified());
  EXPECT_EQ(std::vector<bool>{true}, Host().Notify().Modified());
  FreeWindow();
  EXPECT_EQ(0, Modified());
  EXPECT_EQ(std::vector<bool>{false}, Host().Notify().Modified());
}

TEST_F(ProjectNotificationsTest, PositionsFiveAndSixChangeNothing) {
  AddUnit(L"Orders", UnitLines({{L"Login"}}));
  Open({.items = {{"Orders", "Login"}}, .listCount2 = "1", .results = {"0"}});
  const std::vector<std::string> before = Window();
  Host().ClearJournal();
  // The complement makes the arguments differ from one another, and the three words cover zero,
  // all bits set and the largest positive value.
  for (LONG word : {0L, -1L, 0x7FFFFFFFL}) {
    EXPECT_EQ(S_OK, ProjectEvents()->Position5(word, ~word));
    EXPECT_EQ(S_OK, ProjectEvents()->Position6(word, ~word, word));
  }
  EXPECT_EQ(before, Window());
  // The journal was cleared just before, so an empty one shows that neither method called back
  // into the host.
  EXPECT_TRUE(Host().Journal().empty());
  EXPECT_EQ(0, Modified());
}

// The host may report the project's life while a test of a run is going: the counts of that
// test belong to an item that has gone with its row, never to one read anew.
TEST_F(ProjectNotificationsTest, AProjectNotificationDuringATestLeavesItsCountsToNoOtherItem) {
  AddUnit(L"Orders", UnitLines({{L"Breaks", 2, 3}, {L"Clean"}}));
  Register(IID_IPTTestEvents, probe->Unknown());
  // Pointers to the interface's methods let one loop body send each of the three; the calling
  // convention is part of their type.
  const std::pair<const char*, HRESULT (STDMETHODCALLTYPE IPTProjectEvents::*)()> notifications[] = {
      {"opened", &IPTProjectEvents::ProjectOpened},
      {"closing", &IPTProjectEvents::ProjectClosing},
      {"closed", &IPTProjectEvents::ProjectClosed},
  };
  for (const auto& [what, notification] : notifications) {
    SCOPED_TRACE(what);
    Open({.items = {{"Orders", "Breaks"}, {"Orders", "Clean"}}});
    bool first = true;
    // The notification goes out once, from inside the first test to start; exchange clears the
    // flag before the call, so later starts do nothing. The init-capture copies the structured
    // binding, which C++17 does not let a lambda capture directly.
    probe->onStarted = [&, notification = notification] {
      if (std::exchange(first, false)) {
        EXPECT_EQ(S_OK, (ProjectEvents()->*notification)());
      }
    };
    Run();
    EXPECT_TRUE(Results().empty());
    // After closing there are no rows to check. After opening the rows were read anew, and the 2
    // errors and 3 warnings of Breaks must not show up in them.
    for (int row = 0; row < Form().dxTreeList1->Count(); ++row) {
      EXPECT_EQ(0, Item(row).Errors) << Item(row).ProcName;
      EXPECT_EQ(0, Item(row).Warnings) << Item(row).ProcName;
      EXPECT_EQ(0, Item(row).TestID) << Item(row).ProcName;
    }
    EXPECT_TRUE(escaped.empty());
    // The callback refers to first, a local of this turn, so it must be dropped before the turn
    // ends.
    probe->onStarted = nullptr;
  }
}

}  // namespace
