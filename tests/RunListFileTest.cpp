// Saving and loading run-list files the way the user does: Load and Save chosen from the run
// list's menu, the file dialogs answered, and the files written and read back with the
// private-profile functions or as plain bytes, never with the window's own INI object.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ClasslibSupport.h"
#include "tests/support/RunListFileBuilder.h"
#include "tests/support/WindowHelpers.h"
#include "tests/support/WindowFixture.h"

using namespace classlib;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using testsupport::Profile;
using testsupport::Section;
using testsupport::WriteBytes;

// Binary mode keeps CR LF pairs as they are, so two reads compare byte for byte. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The profile functions fill a buffer with zero-terminated strings back to back. "a=1", zero,
// "b=2", zero has length 8: the first string starts at 0, the second at 0 + 3 + 1 = 4, and the
// next step reaches 8 and ends the loop. An empty string ends it too, which is what a length of 0
// or a list's closing zero comes down to.
Lines SplitAtZeros(const std::vector<char>& buffer, DWORD length) {
  Lines parts;
  for (DWORD at = 0; at < length && buffer[at];) {
    parts.emplace_back(&buffer[at]);
    at += static_cast<DWORD>(parts.back().size()) + 1;
  }
  return parts;
}

// The file's section names, sorted: their order carries no meaning.
Lines SectionNames(const std::string& file) {
  // 65536 characters hold the sections and names these tests write. The function cuts a longer
  // answer short without failing, so a test with a much larger file would compare only part of it.
  std::vector<char> buffer(1 << 16);
  const DWORD length = GetPrivateProfileSectionNamesA(buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
  Lines names = SplitAtZeros(buffer, length);
  std::sort(names.begin(), names.end());
  return names;
}

// A section's "key=value" lines in file order.
Lines SectionLines(const std::string& file, const std::string& section) {
  // The lines are not sorted here, unlike the section names: comparing them with ItemLines also
  // checks the order in which the keys were written.
  std::vector<char> buffer(1 << 16);
  const DWORD length =
      GetPrivateProfileSectionA(section.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
  return SplitAtZeros(buffer, length);
}

// The six keys of a run item as the writer puts them.
Lines ItemLines(const std::string& unit, const std::string& proc, int count, int errors, int warnings, int result) {
  // The key Result carries what the item holds as TestID, so the last number here is the last one
  // in Describe's text.
  return {"Unit=" + unit,
          "Proc=" + proc,
          "Count=" + std::to_string(count),
          "Errors=" + std::to_string(errors),
          "Warnings=" + std::to_string(warnings),
          "Result=" + std::to_string(result)};
}

// "Unit|Proc|Count|Errors|Warnings|TestID", or "none".
std::string Describe(const TProcToRun* item) {
  // A null item and an empty one stay distinct: null gives "none", while an item without texts or
  // counts gives "||0|0|0|0". Tests use this to tell a deleted start routine from one that was
  // loaded from a missing section.
  if (!item) return "none";
  return item->UnitName + "|" + item->ProcName + "|" + std::to_string(item->Count) + "|" +
         std::to_string(item->Errors) + "|" + std::to_string(item->Warnings) + "|" + std::to_string(item->TestID);
}

// Plays the plug-in object's part in a run: hands each test's counts to the window when the
// host reports its end.
class RunReporter : public testsupport::CheckedTestStartSink {
 public:
  explicit RunReporter(TfrmZentrel& form) { handOver = testsupport::HandOverTo(form); }
};

class RunListFileTest : public WindowTest {
 protected:
  // The folder name joins the test's name and the process id, so test processes running side by
  // side do not share files. It is emptied first because an earlier process with the same id may
  // have left one behind. The project directory set at the end is what the file dialogs are
  // expected to start in.
  void SetUp() override {
    WindowTest::SetUp();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() /
              ("zentrel-runlist-" + std::string(test->name()) + "-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    host.SetProject(L"C:\\Projects\\Orders\\Orders.mds", L"C:\\Projects\\Orders\\", 0);
  }
  void TearDown() override {
    // The window goes first and its folder after it. The error_code overload of remove_all does
    // not throw for a file that cannot be deleted, so a leftover does not turn a passed test into
    // a failed one.
    WindowTest::TearDown();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  // What the test folder holds, sorted.
  Lines Listing() const {
    Lines names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Right-clicks the run list below its rows and chooses the entry of that caption; answers
  // the entries the menu showed.
  std::vector<testsupport::MenuEntry> ChooseInRunList(const std::string& caption) {
    // The choice has to exist before the click, because the menu is opened and answered while the
    // messages below are being sent.
    testsupport::MenuChoice choice(caption);
    const HWND view = form->dxTreeList1->ViewWindow();
    RECT client{};
    GetClientRect(view, &client);
    // Mouse button messages carry client coordinates, so the point is taken from the client
    // rectangle: 10 pixels from the left and 4 above the bottom edge.
    const LPARAM at = MAKELPARAM(10, client.bottom - 4);
    SendMessageA(view, WM_RBUTTONDOWN, MK_RBUTTON, at);
    SendMessageA(view, WM_RBUTTONUP, 0, at);
    Pump();  // the chosen entry's command comes through the message queue
    EXPECT_EQ(1u, choice.shown.size()) << "the run list's menu did not open";
    // A menu that did not open has already failed the check above; the empty list keeps back()
    // from being called on an empty vector.
    return choice.shown.empty() ? std::vector<testsupport::MenuEntry>{} : choice.shown.back();
  }

  // Load or Save from the run list's menu, the dialog answering with the name or, with none,
  // Cancel; answers what the dialogs were asked.
  std::vector<DialogRequest> Load(std::optional<std::string> answer) {
    // The answer is in place before the menu is used, since the dialog is asked while
    // ChooseInRunList pumps the messages. An empty result means that no dialog came up, which the
    // tests of failed project queries rely on.
    testsupport::DialogAnswer dialog(std::move(answer));
    ChooseInRunList("&Load Zentrel");
    return dialog.requests;
  }
  // Works like Load. If the entry is disabled or the project query fails, the dialog is not
  // reached and the result is empty.
  std::vector<DialogRequest> Save(std::optional<std::string> answer) {
    testsupport::DialogAnswer dialog(std::move(answer));
    ChooseInRunList("&Save Zentrel");
    return dialog.requests;
  }

  // Delete from the start or end field's menu, as a right click on the field opens it.
  void DeleteFromField(StaticText& field) {
    testsupport::MenuChoice choice("&Delete");
    RECT r{};
    // WM_CONTEXTMENU carries screen coordinates, unlike the button messages sent to the run list,
    // so the window rectangle is used without conversion.
    GetWindowRect(field.Handle(), &r);
    SendMessageA(field.Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(field.Handle()),
                 MAKELPARAM(r.left + 5, r.top + 5));
    Pump();
    // A fatal check here leaves only this helper; the calling test goes on. A test that depends on
    // the deletion has to look at the field or its item itself.
    ASSERT_EQ(1u, choice.shown.size());
  }

  // The run list as its items hold it; checks on the way that every row shows its item, owns
  // it and has the idle image.
  Lines RunList() const {
    // Reads the items and not just the visible cells, and compares the two on the way. A row
    // without an item is reported and skipped, so the result then is shorter than the list and the
    // caller's comparison fails as well.
    Lines rows;
    for (int i = 0; i < form->dxTreeList1->Count(); ++i) {
      TreeListNode& row = *form->dxTreeList1->Items(i);
      const auto* item = static_cast<TProcToRun*>(row.Data());
      if (!item) {
        ADD_FAILURE() << "row " << i << " has no item";
        continue;
      }
      // Row and item point at each other: Data leads to the item and Node back to the row. A load
      // that rebuilt one without the other would break this.
      EXPECT_EQ(&row, item->Node) << "row " << i;
      EXPECT_EQ(item->ProcName, row.Text(0)) << "row " << i;
      EXPECT_EQ(item->Count, row.Value(1)) << "row " << i;
      EXPECT_EQ(0, row.ImageIndex()) << "row " << i;
      EXPECT_EQ(0, row.SelectedIndex()) << "row " << i;
      EXPECT_FALSE(item->Queued) << "row " << i;
      rows.push_back(Describe(item));
    }
    return rows;
  }

  // Everything of the window that Load and Save may change.
  Lines WindowState() const {
    // Taken before and after an operation, two of these lists compare equal only if the items,
    // both fields, the number of results, the modified flag and the row actions are unchanged.
    // Results are compared by number and not by content. The row checks of RunList run each time
    // too.
    Lines state = RunList();
    state.push_back("start " + Describe(form->StartProc()) + " shown " + form->StaticText1->Caption());
    state.push_back("end " + Describe(form->EndProc()) + " shown " + form->StaticText2->Caption());
    state.push_back("results " + std::to_string(form->dxTreeList2->Count()));
    state.push_back(std::string("modified ") + (form->Modified() ? "yes" : "no"));
    for (Action* a : testsupport::RowActions(*form))
      state.push_back(a->Name() + (a->Enabled() ? " enabled" : " disabled"));
    return state;
  }

  // The row actions follow the run list: enabled with rows, disabled without. Reload, Load and
  // Clear Results do not depend on rows and have to be enabled either way.
  void ExpectRowActions(bool enabled) const {
    for (Action* a : testsupport::RowActions(*form)) EXPECT_EQ(enabled, a->Enabled()) << a->Name();
    for (Action* a : {form->ActReload, form->ActLoad, form->actClearResults}) EXPECT_TRUE(a->Enabled()) << a->Name();
  }

  // The journal keeps growing over a test, so it has to be cleared just before the operation whose
  // requests are to be counted.
  int CaptionRequests() const {
    return static_cast<int>(std::count(dockForm->journal.begin(), dockForm->journal.end(), "Caption"));
  }

  // A file of two items with start and end routines, loaded into the window.
  std::string LoadTwoItems() {
    // The two items differ in all their numbers, so mixed-up rows or keys show in a comparison.
    // The path is returned for tests that load the same file again. The count check is not fatal:
    // the calling test continues after a failure.
    const std::string file = Path("Two.ZRL");
    WriteBytes(file, Section("StartProc", ItemLines("Setup", "Prepare", 1, 0, 0, 0)) +
                         Section("EndProc", ItemLines("Setup", "Finish", 1, 0, 0, 0)) +
                         Section("Zentrel", {"ListCount1=2"}) +
                         Section("Proc0", ItemLines("Orders", "CreateOrder", 2, 1, 0, 11)) +
                         Section("Proc1", ItemLines("Orders", "DeleteOrder", 1, 0, 3, 12)));
    Load(file);
    EXPECT_EQ(2, form->dxTreeList1->Count());
    return file;
  }

  fs::path folder_;
};

TEST_F(RunListFileTest, SavingAndLoadingGiveBackTheRunListInOrderWithItsRoutinesAndLastRuns) {
  // Written by hand: sections out of order, names in other letter case, numbers in the forms
  // the reader takes.
  const std::string source = Path("Source.ZRL");
  // The rows must come out by section number, Proc0 to Proc3, although the file lists 2, 0, 3 and
  // 1. Section and key names match whatever their letter case. The numbers include both ends of
  // the 32-bit range, a negative count and hexadecimal forms: $10 is 16, 0X7fffffff is 2147483647
  // and -0 is 0.
  WriteBytes(
      source,
      Section("Proc2", {"Unit=Billing", "Proc=Invoice", "Count=100000000", "Errors=2147483647", "Warnings=0",
                        "Result=-2147483648"}) +
          Section("zentrel", {"listcount1=4"}) +
          Section("Proc0", {"Unit=Orders", "Proc=CreateOrder", "Count=3", "Errors=2", "Warnings=1", "Result=41"}) +
          Section("PROC3",
                  {"UNIT=Billing", "PROC=CreateOrder", "COUNT=$10", "ERRORS=0x0", "WARNINGS=-0", "RESULT=0X7fffffff"}) +
          Section("EndProc", {"Unit=Setup", "Proc=CloseApp", "Count=2", "Errors=1", "Warnings=2", "Result=3"}) +
          Section("Proc1", {"Unit=Orders", "Proc=Delete Order", "Count=-5", "Errors=0", "Warnings=4", "Result=-7"}) +
          Section("StartProc", {"Unit=Setup", "Proc=OpenApp", "Count=1", "Errors=0", "Warnings=0", "Result=0"}));
  Load(source);
  const Lines expectedRows{"Orders|CreateOrder|3|2|1|41", "Orders|Delete Order|-5|0|4|-7",
                           "Billing|Invoice|100000000|2147483647|0|-2147483648",
                           "Billing|CreateOrder|16|0|0|2147483647"};
  EXPECT_EQ(expectedRows, RunList());
  EXPECT_EQ("Setup|OpenApp|1|0|0|0", Describe(form->StartProc()));
  EXPECT_EQ("Setup|CloseApp|2|1|2|3", Describe(form->EndProc()));
  EXPECT_EQ("OpenApp", form->StaticText1->Caption());
  EXPECT_EQ("CloseApp", form->StaticText2->Caption());
  ExpectRowActions(true);

  const std::string saved = Path("Saved.ZRL");
  // Recorded after the load, so it already holds the loaded rows, fields and flag; the save must
  // not alter them.
  const Lines before = WindowState();
  Save(saved);
  EXPECT_EQ(Lines{}, shownErrors);
  EXPECT_EQ(before, WindowState()) << "a save leaves the window as it was";

  // The writer uses its own spelling: "zentrel" and "PROC3" of the source are "Zentrel" and
  // "Proc3" here.
  EXPECT_EQ((Lines{"EndProc", "Proc0", "Proc1", "Proc2", "Proc3", "StartProc", "Zentrel"}), SectionNames(saved));
  EXPECT_EQ(Lines{"ListCount1=4"}, SectionLines(saved, "Zentrel"));
  EXPECT_EQ(ItemLines("Setup", "OpenApp", 1, 0, 0, 0), SectionLines(saved, "StartProc"));
  EXPECT_EQ(ItemLines("Setup", "CloseApp", 2, 1, 2, 3), SectionLines(saved, "EndProc"));
  EXPECT_EQ(ItemLines("Orders", "CreateOrder", 3, 2, 1, 41), SectionLines(saved, "Proc0"));
  EXPECT_EQ(ItemLines("Orders", "Delete Order", -5, 0, 4, -7), SectionLines(saved, "Proc1"));
  EXPECT_EQ(ItemLines("Billing", "Invoice", 100000000, INT_MAX, 0, INT_MIN), SectionLines(saved, "Proc2"));
  // Numbers go out in decimal whatever form they came in: the count read from $10 is written as
  // 16.
  EXPECT_EQ(ItemLines("Billing", "CreateOrder", 16, 0, 0, INT_MAX), SectionLines(saved, "Proc3"));

  // The second load reads what the writer produced, so this closes the circle: the same rows from
  // a hand-written file and from a saved one.
  Load(saved);
  EXPECT_EQ(Lines{}, shownErrors);
  EXPECT_EQ(expectedRows, RunList());
  EXPECT_EQ("Setup|OpenApp|1|0|0|0", Describe(form->StartProc()));
  EXPECT_EQ("Setup|CloseApp|2|1|2|3", Describe(form->EndProc()));
}

TEST_F(RunListFileTest, TheCountsAndLogIdsOfARunAreWhatTheNextSaveWritesAndLoadBrings) {
  // One call of CreateOrder logs one error and one warning, one call of DeleteOrder logs one
  // warning. The counts expected further down are these multiplied by the item's Count.
  host.AddUnit(L"Orders", {L"procedure Prepare;", L"begin", L"end;", L"procedure CreateOrder;", L"begin",
                           L"  Log.Error('out of stock');", L"  Log.Warning('slow answer');", L"end;",
                           L"procedure DeleteOrder;", L"begin", L"  Log.Warning('nothing to delete');", L"end;"});
  const std::string file = Path("Run.ZRL");
  // The numbers stored for Proc2 are deliberately wrong for the coming run: 9 errors must become
  // 0, so a run replaces old counts and does not add to them. Proc1 names a unit the project
  // lacks, and its 5, 6 and 77 must survive.
  WriteBytes(file, Section("StartProc", ItemLines("Orders", "Prepare", 1, 0, 0, 0)) +
                       Section("Zentrel", {"ListCount1=3"}) +
                       Section("Proc0", ItemLines("Orders", "CreateOrder", 2, 0, 0, 0)) +
                       Section("Proc1", ItemLines("Gone", "Missing", 1, 5, 6, 77)) +
                       Section("Proc2", ItemLines("Orders", "DeleteOrder", 3, 9, 9, 9)));
  Load(file);
  ASSERT_EQ(3, form->dxTreeList1->Count());
  // The reader does not check units against the project: the item of a missing unit is idle.
  EXPECT_EQ(0, form->dxTreeList1->Items(1)->ImageIndex());

  // The same reporter is registered for test events and log events, and before the run starts,
  // since it hands the counts over when a test ends.
  ComPtr<RunReporter> reporter(new RunReporter(*form));
  ComPtr<vuriro::IPTManager> manager = host.Manager();
  ASSERT_EQ(S_OK, manager->RegisterSink(vuriro::IID_IPTTestEvents, reporter->Unknown()));
  ASSERT_EQ(S_OK, manager->RegisterSink(vuriro::IID_IPTLogEvents, reporter->Unknown()));
  host.SetNextTestId(500);
  form->ActRun->Execute();
  // Unregistered ahead of the fatal check below, which would leave the test at once and the
  // reporter still registered.
  manager->UnregisterSink(vuriro::IID_IPTTestEvents, reporter->Unknown());
  manager->UnregisterSink(vuriro::IID_IPTLogEvents, reporter->Unknown());
  // Two results for three rows: the item of the missing unit was not run.
  ASSERT_EQ(2, form->dxTreeList2->Count());

  const std::string saved = Path("AfterRun.ZRL");
  Save(saved);
  EXPECT_EQ(Lines{}, shownErrors);
  // Count 2 with one error and one warning per call gives 2 and 2, and the first test takes log id
  // 500. DeleteOrder, with Count 3, gives 0 errors and 3 warnings under id 501. The missing item
  // in between uses up no id.
  EXPECT_EQ(ItemLines("Orders", "CreateOrder", 2, 2, 2, 500), SectionLines(saved, "Proc0"));
  EXPECT_EQ(ItemLines("Gone", "Missing", 1, 5, 6, 77), SectionLines(saved, "Proc1"));
  EXPECT_EQ(ItemLines("Orders", "DeleteOrder", 3, 0, 3, 501), SectionLines(saved, "Proc2"));

  Load(saved);
  EXPECT_EQ((Lines{"Orders|CreateOrder|2|2|2|500", "Gone|Missing|1|5|6|77", "Orders|DeleteOrder|3|0|3|501"}),
            RunList());
  EXPECT_EQ(0, form->dxTreeList2->Count()) << "a load leaves the results list empty";
}

TEST_F(RunListFileTest, IntegersAreReadAsDecimalOrHexadecimalAndAnythingElseGivesZero) {
  struct Case {
    const char* stored;
    int32_t read;
  };
  // A number must fill the whole value apart from blanks around it: 12abc and $1G give 0, not 12
  // or 1. Leading zeros do not mean octal, so 0010 is 10. Hexadecimal is taken as a 32-bit
  // pattern, so $FFFFFFFF is -1, while $100000000 needs a 33rd bit and gives 0. Decimal must fit
  // the signed range: 2147483648 is one too many and gives 0 instead of wrapping round.
  const std::vector<Case> cases{
      {"16", 16},
      {"$10", 16},
      {"0x10", 16},
      {"0X10", 16},
      {"$ff", 255},
      {"0xAbC", 0xABC},
      {"-3", -3},
      {"+7", 7},
      {"0010", 10},
      {"  42  ", 42},
      {"abc", 0},
      {"", 0},
      {"12abc", 0},
      {"1 2", 0},
      {"-", 0},
      {"$", 0},
      {"0x", 0},
      {"$1G", 0},
      {"x10", 0},
      {"1.5", 0},
      {"$FFFFFFFF", -1},
      {"0x80000000", INT_MIN},
      {"$100000000", 0},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"2147483648", 0},
      {"-2147483649", 0},
      {"99999999999999999999", 0},
  };
  // Each case in all four integer keys of one item, and a section without them.
  std::string text = Section("Zentrel", {"ListCount1=" + std::to_string(cases.size() + 1)});
  Lines expected;
  // The index appears in the section and in the Proc text, so a row that lands in the wrong place
  // fails even where two cases read as the same number.
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string v = cases[i].stored;
    text += Section("Proc" + std::to_string(i), {"Unit=U", "Proc=P" + std::to_string(i), "Count=" + v, "Errors=" + v,
                                                 "Warnings=" + v, "Result=" + v});
    const std::string r = std::to_string(cases[i].read);
    expected.push_back("U|P" + std::to_string(i) + "|" + r + "|" + r + "|" + r + "|" + r);
  }
  // The extra section takes the index after the last case, which is why the list count is one more
  // than the number of cases. Its absent keys must read as 0, just like unreadable ones.
  text += Section("Proc" + std::to_string(cases.size()), {"Unit=U", "Proc=NoNumbers"});
  expected.push_back("U|NoNumbers|0|0|0|0");
  const std::string file = Path("Numbers.ZRL");
  WriteBytes(file, text);
  Load(file);
  const Lines rows = RunList();
  // Fatal, because the loop below indexes both lists by case.
  ASSERT_EQ(expected.size(), rows.size());
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(expected[i], rows[i]) << "stored as \"" << cases[i].stored << "\"";
  EXPECT_EQ(expected.back(), rows.back());
}

TEST_F(RunListFileTest, TheListCountDecidesTheRowsAndMissingSectionsGiveEmptyItems) {
  struct Case {
    std::optional<std::string> listCount;  // none: no such key
    int rows;
  };
  // Every empty case follows one with rows, which the load has to take away.
  const std::vector<Case> cases{{"$3", 3}, {std::nullopt, 0}, {"3", 3},   {"0", 0}, {"1", 1},
                                {"-2", 0}, {"0x2", 2},        {"abc", 0}, {"3", 3}, {"", 0}};
  // The same file name is used for each round, so the reader must see the new content and not what
  // it read the round before.
  const std::string file = Path("Count.ZRL");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listCount.value_or("(missing)"));
    // Without a list count the section still exists with another key, so the missing key itself is
    // tested and not a missing section. Proc1 is left out on purpose: with a count of 3 its row
    // still appears, with an empty item.
    WriteBytes(file, Section("Zentrel", c.listCount ? Lines{"ListCount1=" + *c.listCount} : Lines{"Other=1"}) +
                         Section("Proc0", ItemLines("Orders", "CreateOrder", 4, 0, 0, 0)) +
                         Section("Proc2", {"Unit=Orders"}));  // a row without Proc or Count
    Load(file);
    Lines expected{"Orders|CreateOrder|4|0|0|0", "||0|0|0|0", "Orders||0|0|0|0"};
    // The expectation is written for three rows and cut to the case's number: 0x2 keeps the first
    // two, abc and -2 keep none. A case of more than three rows would need a longer list, as
    // resize would fill up with empty strings.
    expected.resize(static_cast<size_t>(c.rows));
    EXPECT_EQ(expected, RunList());
    ExpectRowActions(c.rows > 0);
  }
  EXPECT_EQ(Lines{}, shownErrors);
}

TEST_F(RunListFileTest, AFileThatIsMissingOrCannotBeReadEmptiesBothListsAndBlanksTheStartAndEndFields) {
  const std::string missing = Path("Nothing here.ZRL");
  const std::string folder = Path("A folder.ZRL");
  // A folder bearing the file's name exists but cannot be opened as a file, which is a different
  // failure from a name that is not there.
  fs::create_directory(folder);
  for (const std::string& file : {missing, folder}) {
    SCOPED_TRACE(file);
    // Repeated in each round, as the load under test has emptied the window. Results are added as
    // well, so that empty lists and blank fields afterwards are the work of the load.
    LoadTwoItems();
    form->AddResult(TfrmZentrel::ItemOf(*form->dxTreeList1->Items(0)));
    form->AddResult(TfrmZentrel::ItemOf(*form->dxTreeList1->Items(1)));
    ASSERT_EQ("Prepare", form->StaticText1->Caption());

    Load(file);
    EXPECT_EQ(Lines{}, shownErrors);
    EXPECT_EQ(0, form->dxTreeList1->Count());
    EXPECT_EQ(0, form->dxTreeList2->Count());
    // Loading leaves an empty item in place of the old routine and not a null one, which Describe
    // would show as "none".
    EXPECT_EQ("||0|0|0|0", Describe(form->StartProc()));
    EXPECT_EQ("||0|0|0|0", Describe(form->EndProc()));
    EXPECT_EQ("", form->StaticText1->Caption());
    EXPECT_EQ("", form->StaticText2->Caption());
    ExpectRowActions(false);
  }
  EXPECT_FALSE(fs::exists(missing)) << "reading creates no file";
}

TEST_F(RunListFileTest, TextsAreCutAt2047CharactersAndComeBackSoFromTheirNextSave) {
  // Proc has 3000 characters and keeps its first 2047. Unit has 2046 + 3 = 2049 and must end in X,
  // the 2047th character, which pins the cut to the exact place.
  const std::string longName(3000, 'p');
  const std::string longUnit = std::string(2046, 'u') + "XYZ";
  const std::string file = Path("Long.ZRL");
  WriteBytes(file, Section("Zentrel", {"ListCount1=1"}) + Section("Proc0", {"Unit=" + longUnit, "Proc=" + longName}) +
                       Section("StartProc", {"Proc=" + longName}));
  Load(file);
  ASSERT_EQ(1, form->dxTreeList1->Count());
  const TProcToRun& item = TfrmZentrel::ItemOf(*form->dxTreeList1->Items(0));
  EXPECT_EQ(std::string(2047, 'p'), item.ProcName);
  EXPECT_EQ(std::string(2046, 'u') + "X", item.UnitName);
  EXPECT_EQ(std::string(2047, 'p'), form->dxTreeList1->Items(0)->Text(0));
  EXPECT_EQ(std::string(2047, 'p'), form->StaticText1->Caption());

  const std::string saved = Path("Cut.ZRL");
  // The shortened texts are now the item's own, so the save writes 2047 characters and the rest is
  // gone from the new file.
  Save(saved);
  EXPECT_EQ(std::string(2047, 'p'), Profile(saved, "Proc0", "Proc"));
  EXPECT_EQ(std::string(2046, 'u') + "X", Profile(saved, "Proc0", "Unit"));
}

TEST_F(RunListFileTest, AFileThatClaimsMoreRowsThanTheLimitGivesItsFirst100000) {
  const std::string file = Path("Huge.ZRL");
  // One claim is the largest 32-bit number, the other just one above the limit. The second round
  // also has to clear the 100000 rows of the first.
  for (const char* claim : {"2147483647", "100001"}) {
    SCOPED_TRACE(claim);
    WriteBytes(file, Section("Zentrel", {std::string("ListCount1=") + claim}) +
                         Section("Proc0", ItemLines("U", "First", 1, 0, 0, 0)) +
                         Section("Proc99999", ItemLines("U", "Last", 2, 0, 0, 0)) +
                         Section("Proc100000", ItemLines("U", "Beyond", 3, 0, 0, 0)));
    Load(file);
    // Sections count from 0, so Proc99999 belongs to the 100000th and last row, and Proc100000
    // must not appear. Row 50000 has no section and gets an empty item.
    ASSERT_EQ(100000, form->dxTreeList1->Count());
    EXPECT_EQ("U|First|1|0|0|0", Describe(&TfrmZentrel::ItemOf(*form->dxTreeList1->Items(0))));
    EXPECT_EQ("||0|0|0|0", Describe(&TfrmZentrel::ItemOf(*form->dxTreeList1->Items(50000))));
    EXPECT_EQ("U|Last|2|0|0|0", Describe(&TfrmZentrel::ItemOf(*form->dxTreeList1->Items(99999))));
  }
  EXPECT_EQ(Lines{}, shownErrors);
}

TEST_F(RunListFileTest, LoadingOverAThousandRowsWithTheirResultsTakesNoLayoutPerRow) {
  std::string text = Section("Zentrel", {"ListCount1=1000"});
  for (int i = 0; i < 1000; ++i)
    text += Section("Proc" + std::to_string(i), ItemLines("U", "P" + std::to_string(i), 1, 0, 0, 0));
  const std::string file = Path("Thousand.ZRL");
  WriteBytes(file, text);
  Load(file);
  ASSERT_EQ(1000, form->dxTreeList1->Count());
  {
    // The update object lives for this block alone: it spans the thousand additions and is gone
    // before the counts are read and the timed load begins.
    const TreeListUpdate update(*form->dxTreeList2);
    for (int i = 0; i < 1000; ++i) form->AddResult(TfrmZentrel::ItemOf(*form->dxTreeList1->Items(i)));
  }
  ASSERT_EQ(1000, form->dxTreeList2->Count());

  // Times one load that takes away 1000 rows and 1000 results and adds 1000 rows. The difference
  // of two unsigned tick counts stays right even if the counter wraps round in between.
  const DWORD start = GetTickCount();
  Load(file);
  const DWORD elapsed = GetTickCount() - start;
  EXPECT_EQ(1000, form->dxTreeList1->Count());
  EXPECT_EQ(0, form->dxTreeList2->Count());
  // A layout of the list view for every row that comes or goes took about 14 s here.
  EXPECT_LT(elapsed, 3000u);
  // Asks the list view controls themselves, so a tree list whose own count is right while its
  // control was not brought up to date fails here.
  EXPECT_EQ(1000, static_cast<int>(SendMessageA(form->dxTreeList1->ViewWindow(), LVM_GETITEMCOUNT, 0, 0)));
  EXPECT_EQ(0, static_cast<int>(SendMessageA(form->dxTreeList2->ViewWindow(), LVM_GETITEMCOUNT, 0, 0)));
}

TEST_F(RunListFileTest, SavingTwoItemsOverFiveReplacesTheSectionsItWritesAndKeepsTheRest) {
  LoadTwoItems();
  // With the start routine gone there is nothing to write for StartProc, yet the target file has
  // such a section. That makes the save erase it and not merely skip it.
  DeleteFromField(*form->StaticText1);
  ASSERT_EQ(nullptr, form->StartProc());

  const std::string file = Path("Five.ZRL");
  // The Stale and Extra keys and ListCount2 are ones the writer does not write. They show whether
  // a section is replaced as a whole or only updated key by key.
  std::string text = Section("StartProc", ItemLines("Old", "OldStart", 1, 0, 0, 0)) +
                     Section("EndProc", {"Unit=Old", "Proc=OldEnd", "Stale=1"}) +
                     Section("Zentrel", {"ListCount1=5", "ListCount2=5", "Extra=1"}) +
                     Section("Results0", {"RunResult=4"}) + Section("Other", {"Key=Value"});
  for (int i = 0; i < 5; ++i) {
    // Old3, for example, gets Count 4, Errors 3, Warnings 3 and Result 103, so each old section
    // can be told from the others.
    Lines lines = ItemLines("Old", "Old" + std::to_string(i), i + 1, i, i, 100 + i);
    if (i == 0) lines.push_back("Stale=1");
    text += Section("Proc" + std::to_string(i), lines);
  }
  WriteBytes(file, text);

  Save(file);
  EXPECT_EQ(Lines{}, shownErrors);
  // ListCount2 and Extra are gone: the section was erased before the new count was written.
  EXPECT_EQ(Lines{"ListCount1=2"}, SectionLines(file, "Zentrel"));
  EXPECT_EQ(ItemLines("Orders", "CreateOrder", 2, 1, 0, 11), SectionLines(file, "Proc0"));
  EXPECT_EQ(ItemLines("Orders", "DeleteOrder", 1, 0, 3, 12), SectionLines(file, "Proc1"));
  // The sections beyond the new count stay in the file untouched. They do no harm to the next
  // load, which stops after the two rows that ListCount1 gives.
  for (int i = 2; i < 5; ++i)
    EXPECT_EQ(ItemLines("Old", "Old" + std::to_string(i), i + 1, i, i, 100 + i),
              SectionLines(file, "Proc" + std::to_string(i)));
  EXPECT_EQ(ItemLines("Setup", "Finish", 1, 0, 0, 0), SectionLines(file, "EndProc"));
  // The start routine was deleted: an old one must not come back with the next load.
  EXPECT_EQ("<none>", Profile(file, "StartProc", "Proc"));
  EXPECT_EQ(Lines{"RunResult=4"}, SectionLines(file, "Results0"));
  EXPECT_EQ(Lines{"Key=Value"}, SectionLines(file, "Other"));

  // Reads the mixed file back: two rows although five Proc sections are there, a blank start field
  // and the new end routine.
  Load(file);
  EXPECT_EQ((Lines{"Orders|CreateOrder|2|1|0|11", "Orders|DeleteOrder|1|0|3|12"}), RunList());
  EXPECT_EQ("", form->StaticText1->Caption());
  EXPECT_EQ("Finish", form->StaticText2->Caption());
}

TEST_F(RunListFileTest, WithoutStartAndEndRoutinesANewFileGetsNoSuchSections) {
  LoadTwoItems();
  // Deleting leaves both routines null, and the writer makes no section for a null one.
  DeleteFromField(*form->StaticText1);
  DeleteFromField(*form->StaticText2);
  const std::string file = Path("Plain.ZRL");
  Save(file);
  EXPECT_EQ((Lines{"Proc0", "Proc1", "Zentrel"}), SectionNames(file));
  Load(file);
  EXPECT_EQ(2, form->dxTreeList1->Count());
  EXPECT_EQ("", form->StaticText1->Caption());
  EXPECT_EQ("", form->StaticText2->Caption());
  // After the load the start routine is an empty item and no longer null, since the reader makes
  // one even where the section is missing.
  EXPECT_EQ("||0|0|0|0", Describe(form->StartProc()));
}

TEST_F(RunListFileTest, ARefusedSaveReportsTheFileAndLeavesTheFileAndTheWindowAsTheyWere) {
  LoadTwoItems();
  const std::string earlier = Section("Zentrel", {"ListCount1=1"}) + Section("Proc0", ItemLines("A", "B", 1, 0, 0, 0));
  struct Case {
    const char* what;
    std::string file;
    std::function<void()> prepare;
  };
  // Declared ahead of the cases because their lambdas capture it by reference. It holds a handle
  // only from the second case's preparation to the end of that round.
  HANDLE held = INVALID_HANDLE_VALUE;
  const std::string heldFile = Path("Held.ZRL");
  const std::string folderFile = Path("Folder.ZRL");
  const std::string readOnlyFile = Path("ReadOnly.ZRL");
  const std::vector<Case> cases{
      {"a folder that does not exist", Path("No such folder\\List.ZRL"), [] {}},
      {"a file another program holds open", heldFile,
       [&] {
         WriteBytes(heldFile, earlier);
         // Sharing for reading alone lets the test still read the bytes while an attempt to open
         // the file for writing fails.
         held = CreateFileA(heldFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
         // Leaves the lambda and not the test, so the round would go on after a failure here.
         ASSERT_NE(INVALID_HANDLE_VALUE, held);
       }},
      {"the name of a folder", folderFile, [&] { fs::create_directory(folderFile); }},
      {"a read-only file", readOnlyFile,
       [&] {
         WriteBytes(readOnlyFile, earlier);
         ASSERT_TRUE(SetFileAttributesA(readOnlyFile.c_str(), FILE_ATTRIBUTE_READONLY));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Has to run before the snapshots below, or the files it creates would count as left behind by
    // the save.
    c.prepare();
    // False for the missing folder and for the name that is a folder; there are no bytes to
    // compare then, and the listing and the window are what is checked.
    const bool existed = fs::is_regular_file(c.file);
    const std::string bytes = existed ? ReadBytes(c.file) : "";
    const Lines listing = Listing();
    const Lines window = WindowState();
    shownErrors.clear();

    Save(c.file);
    // One message with the full path, in the same words whatever the cause of the refusal.
    EXPECT_EQ(Lines{"Unable to write to " + c.file}, shownErrors);
    shownErrors.clear();  // seen: the fixture checks that nothing else was shown
    EXPECT_EQ(window, WindowState());
    EXPECT_EQ(listing, Listing()) << "no file is left behind";
    if (existed) {
      EXPECT_EQ(bytes, ReadBytes(c.file));
    }
    // An open handle would keep TearDown from deleting the file. The exchange resets the variable,
    // so the rounds after this one do not close the handle again.
    if (held != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(held, INVALID_HANDLE_VALUE));
    if (c.file == readOnlyFile) {
      // The refused save must not have taken the attribute off. The test then removes it itself,
      // because Windows refuses a plain delete of a read-only file.
      EXPECT_EQ(DWORD(FILE_ATTRIBUTE_READONLY), GetFileAttributesA(c.file.c_str()) & FILE_ATTRIBUTE_READONLY);
      SetFileAttributesA(c.file.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }
}

TEST_F(RunListFileTest, TheCaptionIsAskedAsOftenAsTheWriterAndTheReaderNeedIt) {
  LoadTwoItems();
  const std::string file = Path("Caption.ZRL");
  // LoadTwoItems has asked for the caption already, so the journal is cleared to count the save
  // alone.
  dockForm->journal.clear();
  Save(file);  // no caption section yet: at the start and before the list count
  EXPECT_EQ(2, CaptionRequests());
  dockForm->journal.clear();
  Save(file);  // once more to erase the section the first save wrote
  EXPECT_EQ(3, CaptionRequests());
  dockForm->journal.clear();
  Load(file);
  EXPECT_EQ(1, CaptionRequests());
  EXPECT_EQ(Lines{}, shownErrors);
}

TEST_F(RunListFileTest, AFailedCaptionRequestEndsTheSaveWithTheFileAsItWas) {
  LoadTwoItems();
  const std::string file = Path("Caption.ZRL");
  // The caption section is there from the start, so a save makes all three requests: at its
  // beginning, for erasing that section and before the list count. Failing the first, second and
  // third in turn covers each of these points.
  const std::string earlier = Section("Zentrel", {"ListCount1=1"}) + Section("StartProc", {"Proc=Old"}) +
                              Section("Proc0", ItemLines("A", "B", 1, 0, 0, 0));
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE("caption request " + std::to_string(n));
    // Written anew each round, so that every failure meets the same bytes.
    WriteBytes(file, earlier);
    const Lines window = WindowState();
    shownErrors.clear();
    dockForm->Fail("Caption", n, E_FAIL, L"Caption refused");
    Save(file);
    EXPECT_EQ(Lines{"Caption refused"}, shownErrors);
    shownErrors.clear();  // seen: the fixture checks that nothing else was shown
    // Compared as raw bytes: even when the third request fails, late in the save, no part of the
    // new content may have reached the file.
    EXPECT_EQ(earlier, ReadBytes(file));
    EXPECT_EQ(window, WindowState());
  }
}

TEST_F(RunListFileTest, AFailedCaptionRequestInTheReaderComesAfterTheStartAndEndRoutines) {
  const std::string file = LoadTwoItems();
  // The load in LoadTwoItems has made its own request before this, so the 1 stands for the next
  // one, made by the load below.
  dockForm->Fail("Caption", 1, E_FAIL, L"Caption refused");
  Load(file);
  EXPECT_EQ(Lines{"Caption refused"}, shownErrors);
  shownErrors.clear();  // seen: the fixture checks that nothing else was shown
  // The old rows are already gone when the request fails and no new ones follow, so the list is
  // empty and the row actions are disabled, while both fields show the file's routines.
  EXPECT_EQ(0, form->dxTreeList1->Count());
  EXPECT_EQ("Prepare", form->StaticText1->Caption());
  EXPECT_EQ("Finish", form->StaticText2->Caption());
  ExpectRowActions(false);
}

TEST_F(RunListFileTest, TheDialogsStartInTheProjectFolderWithTheirTitlesFilterAndExtension) {
  LoadTwoItems();
  struct Asked {
    DialogRequest request;
    Lines hostCalls;
  };
  std::vector<Asked> asked;
  const std::string file = Path("Asked.ZRL");
  // Stands in for both dialogs and gives the same file to each, so the load reads what the save
  // has just written. The host's calls are copied at the moment the dialog is asked, which is how
  // the order of query and dialog can be checked afterwards.
  DialogSeam previous = SetDialogSeam([&](const DialogRequest& r) -> std::optional<std::string> {
    asked.push_back({r, host.Calls("IPT")});
    return file;
  });
  host.ClearJournal();
  ChooseInRunList("&Save Zentrel");
  // Cleared between the two choices, so the calls recorded for Load do not include those made for
  // Save.
  host.ClearJournal();
  ChooseInRunList("&Load Zentrel");
  // Put back before the first fatal check: the lambda refers to local variables and must not stay
  // in place if the test ends early.
  SetDialogSeam(std::move(previous));

  ASSERT_EQ(2u, asked.size());
  for (const Asked& a : asked) {
    // The first recorded request is the save. The comparison by address works because the loop
    // goes over references to the elements and not copies.
    const bool save = &a == &asked[0];
    SCOPED_TRACE(save ? "Save" : "Load");
    EXPECT_EQ(save, a.request.save);
    EXPECT_EQ(save ? "Save VURiro Zentrel" : "Open VURiro Zentrel", a.request.title);
    EXPECT_EQ("VURiro Zentrel (*.ZRL)|*.ZRL", a.request.filter);
    EXPECT_EQ("ZRL", a.request.defaultExt);
    EXPECT_EQ("C:\\Projects\\Orders\\", a.request.initialDir);
    // Of the six flags in the mask just these two may be set. That rules out an overwrite prompt,
    // a create prompt and the checks that file or path exist; flags outside the mask are not
    // looked at.
    EXPECT_EQ(DWORD(OFN_HIDEREADONLY | OFN_ENABLESIZING),
              a.request.flags & (OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_OVERWRITEPROMPT | OFN_FILEMUSTEXIST |
                                 OFN_PATHMUSTEXIST | OFN_CREATEPROMPT));
    EXPECT_EQ((Lines{"IPTManager.Project", "IPTProject.Directory"}), a.hostCalls) << "asked before the dialog";
  }
  EXPECT_EQ(Lines{}, shownErrors);
  EXPECT_EQ(2, form->dxTreeList1->Count());
}

TEST_F(RunListFileTest, WithoutACurrentProjectTheDialogsOpenWithoutAStartingFolder) {
  LoadTwoItems();
  // Set after the first load, so both calls below run without a project: each must still open its
  // dialog once and do its work.
  host.SetProjectOpen(false);
  const std::string file = Path("NoProject.ZRL");
  const std::vector<DialogRequest> saved = Save(file);
  const std::vector<DialogRequest> loaded = Load(file);
  ASSERT_EQ(1u, saved.size());
  ASSERT_EQ(1u, loaded.size());
  EXPECT_EQ("", saved[0].initialDir);
  EXPECT_EQ("", loaded[0].initialDir);
  EXPECT_EQ(Lines{}, shownErrors);
  // An empty starting folder is no reason to skip the work: the file was written with both rows
  // and read back.
  EXPECT_EQ("2", Profile(file, "Zentrel", "ListCount1"));
  EXPECT_EQ(2, form->dxTreeList1->Count());
}

TEST_F(RunListFileTest, AFailedProjectQueryComesBeforeTheDialogAndChangesNothing) {
  const std::string file = LoadTwoItems();
  const std::string bytes = ReadBytes(file);
  // Both steps of finding the folder are made to fail, the project first and then its directory,
  // and each of them for Save and for Load.
  for (const char* operation : {"IPTManager.Project", "IPTProject.Directory"}) {
    for (bool save : {true, false}) {
      SCOPED_TRACE(std::string(operation) + (save ? " Save" : " Load"));
      const Lines window = WindowState();
      shownErrors.clear();
      host.FailCall(operation, 1, E_FAIL, L"The project is busy.");
      const std::vector<DialogRequest> asked = save ? Save(file) : Load(file);
      // The error ends the command before a dialog is asked, so the file name passed to Save or
      // Load is not used.
      EXPECT_EQ(0u, asked.size());
      // The host's description ends in a full stop; the message is shown without it.
      EXPECT_EQ(Lines{"The project is busy"}, shownErrors);
      shownErrors.clear();  // seen: the fixture checks that nothing else was shown
      EXPECT_EQ(window, WindowState());
      EXPECT_EQ(bytes, ReadBytes(file));
    }
  }
}

TEST_F(RunListFileTest, CancellingEitherDialogChangesNothing) {
  LoadTwoItems();
  // One result row is there so that a load which went ahead in spite of Cancel would show in the
  // results count.
  form->AddResult(TfrmZentrel::ItemOf(*form->dxTreeList1->Items(1)));
  const Lines window = WindowState();
  const Lines listing = Listing();
  // One request each: the dialog did open and was cancelled, so an unchanged window is not due to
  // a menu entry that did nothing.
  EXPECT_EQ(1u, Save(std::nullopt).size());
  EXPECT_EQ(1u, Load(std::nullopt).size());
  EXPECT_EQ(window, WindowState());
  EXPECT_EQ(listing, Listing());
  EXPECT_EQ(Lines{}, shownErrors);
}

TEST_F(RunListFileTest, LoadSetsTheModifiedFlagExactlyWhenTheRunListHadRowsAndSaveNeverClearsIt) {
  const std::string empty = Path("Empty.ZRL");
  WriteBytes(empty, Section("Zentrel", {"ListCount1=0"}));
  // The window starts without rows, so this load removes nothing and the flag stays down.
  Load(empty);
  EXPECT_FALSE(form->Modified());
  const std::string two = LoadTwoItems();
  EXPECT_FALSE(form->Modified()) << "the run list was empty before";
  Save(Path("Copy.ZRL"));
  EXPECT_FALSE(form->Modified());
  // The same file again, but now two rows are there to be replaced, and removing them raises the
  // flag.
  Load(two);
  EXPECT_TRUE(form->Modified()) << "the rows that the load removed";
  // The flag is up at this point; neither the save nor the load that follows takes it down.
  Save(Path("Copy.ZRL"));
  Load(empty);
  EXPECT_TRUE(form->Modified());
  EXPECT_EQ(Lines{}, shownErrors);
}

TEST_F(RunListFileTest, SaveIsOfferedOnlyWhileTheRunListHasRows) {
  std::vector<testsupport::MenuEntry> shown;
  {
    // The run list is still empty, so the entry is disabled: choosing it must not open a dialog,
    // and the prepared file name must not come into being.
    testsupport::DialogAnswer dialog(Path("Never.ZRL"));
    shown = ChooseInRunList("&Save Zentrel");
    EXPECT_EQ(0u, dialog.requests.size());
  }
  // An entry that is missing gives an empty optional, which differs from one that is there but
  // disabled. It reads shown by reference, so after the second click it looks at the new menu.
  auto entry = [&](const std::string& caption) {
    auto it = std::find_if(shown.begin(), shown.end(), [&](const auto& e) { return e.caption == caption; });
    return it == shown.end() ? std::optional<bool>() : std::optional<bool>(it->enabled);
  };
  EXPECT_EQ(std::optional<bool>(false), entry("&Save Zentrel"));
  EXPECT_EQ(std::optional<bool>(true), entry("&Load Zentrel"));
  EXPECT_FALSE(fs::exists(Path("Never.ZRL")));
  LoadTwoItems();
  shown = ChooseInRunList("");
  EXPECT_EQ(std::optional<bool>(true), entry("&Save Zentrel"));
}

}  // namespace
