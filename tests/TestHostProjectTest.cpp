// The test host's project, unit collection, units and script editor.
#include <functional>

#include "tests/support/TestHostFixture.h"

using classlib::Bstr;
using classlib::ComPtr;
using testsinks::TakeErrorDescription;
using namespace vuriro;

namespace {

// The fixture supplies the host, the manager and the helpers Units(), Unit() and Editor(). The
// helpers go through the interfaces, so their calls appear in the journal and count in any
// comparison with the whole of it.
class ProjectTest : public testsinks::HostFixture {};

// Reads the name through the interface, which adds an IPTUnit.Name entry to the journal. The
// string is freed by Bstr after the copy is returned.
std::wstring NameOf(IPTUnit* unit) {
  Bstr name;
  EXPECT_EQ(S_OK, unit->Name(name.Out()));
  return name.Wide();
}

TEST_F(ProjectTest, ProjectAnswersFileFolderLanguageAndUnits) {
  host.SetProject(L"C:\\Projects\\Shop.vup", L"C:\\Projects\\", 2);
  ComPtr<IPTProject> project;
  ASSERT_EQ(S_OK, manager->Project(project.Out()));
  Bstr file, folder;
  int language = -1;
  ASSERT_EQ(S_OK, project->FileName(file.Out()));
  ASSERT_EQ(S_OK, project->Directory(folder.Out()));
  ASSERT_EQ(S_OK, project->Language(&language));
  EXPECT_EQ(L"C:\\Projects\\Shop.vup", file.Wide());
  EXPECT_EQ(L"C:\\Projects\\", folder.Wide());
  EXPECT_EQ(2, language);
  // The project pointer obtained earlier must see the new value, so the language is read at each
  // call. The host passes on any number, even a negative one, without checking it.
  host.SetLanguage(-7);
  ASSERT_EQ(S_OK, project->Language(&language));
  EXPECT_EQ(-7, language);
  EXPECT_EQ(std::vector<std::string>({"IPTManager.Project", "IPTProject.FileName", "IPTProject.Directory",
                                      "IPTProject.Language", "IPTProject.Language"}),
            host.Calls());
}

TEST_F(ProjectTest, UnitsAreFoundByIndexAndByNameWithoutRegardToCase) {
  host.AddUnit(L"Unit1");
  host.AddUnit(L"Login");
  auto units = Units();
  int count = 0;
  ASSERT_EQ(S_OK, units->Count(&count));
  EXPECT_EQ(2, count);
  ComPtr<IPTUnit> second;
  ASSERT_EQ(S_OK, units->Items(1, second.Out()));
  EXPECT_EQ(L"Login", NameOf(second.Get()));
  // Finding the unit by index and by name must give the same object, so pointers can be compared
  // to tell units apart.
  EXPECT_EQ(second.Get(), Unit(L"LOGIN").Get());

  ComPtr<IPTUnit> none;
  // An unknown name, or a null one, is an ordinary answer: S_OK with no unit. An index out of
  // range is an error instead. Callers of ItemByName must therefore test the pointer.
  EXPECT_EQ(S_OK, units->ItemByName(Bstr(L"Logout").Get(), none.Out()));
  EXPECT_FALSE(none);
  EXPECT_EQ(S_OK, units->ItemByName(nullptr, none.Out()));
  EXPECT_FALSE(none);
  // With two units the valid indexes are 0 and 1, so these are the nearest values on either side.
  for (int index : {-1, 2}) {
    EXPECT_EQ(E_INVALIDARG, units->Items(index, none.Out()));
    EXPECT_EQ("List index out of bounds (" + std::to_string(index) + ")", TakeErrorDescription());
    EXPECT_FALSE(none);
  }
  EXPECT_EQ(1, host.CallCount("IPTUnits.Count"));
  EXPECT_EQ((std::vector<std::string>{"IPTUnits.ItemByName(LOGIN)", "IPTUnits.ItemByName(Logout)",
                                      "IPTUnits.ItemByName"}),  // an empty argument shows none
            host.Calls("IPTUnits.ItemByName"));
}

// The units are found through an index by name: every way a unit comes, goes or changes its
// name must reach it, and names beyond ASCII compare as the system compares them.
TEST_F(ProjectTest, ItemByNameFollowsAddsRemovalsAndRenames) {
  host.AddUnit(L"Orders");
  host.AddUnit(L"\u00C4rger");   // "Ärger"
  host.AddUnit(L"Stra\u00DFe");  // "Straße"
  auto units = Units();
  ComPtr<IPTUnit> made;
  ASSERT_EQ(S_OK, units->Add(made.Out()));  // "Unit1"
  struct Step {
    const char* change;
    std::function<void()> apply;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> lookups;  // asked, found (null: none)
  };
  // The steps share one host and build on each other, so their order matters. "Orders" becomes
  // "Billing", then "BILLING", is removed under the spelling "Billing", and its name is free again
  // for the last step. The first step also shows that the sharp s is not treated as "SS", since
  // "STRASSE" finds nothing.
  const Step steps[] = {
      {"as added",
       [] {},
       {{L"ORDERS", L"Orders"},
        {L"\u00E4RGER", L"\u00C4rger"},
        {L"STRA\u00DFE", L"Stra\u00DFe"},
        {L"STRASSE", nullptr},
        {L"unit1", L"Unit1"},
        {L"Order", nullptr},
        {L"", nullptr}}},
      {"renamed by the host",
       [&] { host.RenameUnit(L"orders", L"Billing"); },
       {{L"Orders", nullptr}, {L"billing", L"Billing"}}},
      {"renamed to another case of its name",
       [&] { host.RenameUnit(L"Billing", L"BILLING"); },
       {{L"billing", L"BILLING"}}},
      {"renamed beyond ASCII and back",
       [&] {
         host.RenameUnit(L"Unit1", L"\u00DCbersicht");  // "Übersicht"
         host.RenameUnit(L"\u00C4rger", L"Anger");
       },
       {{L"Unit1", nullptr}, {L"\u00FCBERSICHT", L"\u00DCbersicht"}, {L"\u00E4rger", nullptr}, {L"ANGER", L"Anger"}}},
      {"removed through the interface and by the host",
       [&] {
         // A failing ASSERT in this lambda leaves the lambda and not the test, so the lookups of
         // the step would still run.
         ASSERT_EQ(S_OK, units->Remove(Unit(L"Billing").Get()));
         host.RemoveUnit(L"stra\u00DFe");
       },
       {{L"Billing", nullptr}, {L"Stra\u00DFe", nullptr}, {L"Anger", L"Anger"}}},
      {"a name given back is taken again", [&] { host.AddUnit(L"Billing"); }, {{L"BILLING", L"Billing"}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    step.apply();
    for (const auto& [asked, found] : step.lookups) {
      ComPtr<IPTUnit> unit = Unit(asked);
      // A null expectation and a missing unit are both turned into "(none)", so one comparison
      // covers found and not found, and a failure prints readable names.
      EXPECT_EQ(found ? found : L"(none)", unit ? NameOf(unit.Get()) : L"(none)")
          << classlib::ToAnsi(std::wstring(asked));
    }
  }
  // The unit renamed earlier still has this name in another case, so adding it again must be
  // refused. The check for duplicates folds letters beyond ASCII just as the lookup does.
  EXPECT_THROW(host.AddUnit(L"\u00FCbersicht"), std::invalid_argument);
}

TEST_F(ProjectTest, AddMakesAnEmptyUnitWithTheLowestFreeNameAndRemoveTakesItOut) {
  host.AddUnit(L"Unit1", {L"procedure A;", L"begin", L"end;"});
  host.AddUnit(L"unit2");
  auto units = Units();
  ComPtr<IPTUnit> made;
  ASSERT_EQ(S_OK, units->Add(made.Out()));
  // "Unit1" is taken, and "unit2" blocks "Unit2" because names differ in more than case or not at
  // all, so 3 is the lowest free number. After "Unit1" is removed below, the next Add returns to 1
  // instead of going on to 4.
  EXPECT_EQ(L"Unit3", NameOf(made.Get()));
  EXPECT_EQ((std::vector<std::wstring>{L"Unit1", L"unit2", L"Unit3"}), host.UnitNames());
  EXPECT_TRUE(host.Lines(L"Unit3").empty());

  ASSERT_EQ(S_OK, units->Remove(Unit(L"Unit1").Get()));
  EXPECT_EQ((std::vector<std::wstring>{L"unit2", L"Unit3"}), host.UnitNames());
  ComPtr<IPTUnit> again;
  ASSERT_EQ(S_OK, units->Add(again.Out()));
  EXPECT_EQ(L"Unit1", NameOf(again.Get()));
  EXPECT_TRUE(host.Lines(L"Unit1").empty());  // a new unit, not the removed one

  // The unit held from before its removal still answers its name, but is no longer the project's.
  ASSERT_EQ(S_OK, units->Remove(made.Get()));
  EXPECT_EQ(L"Unit3", NameOf(made.Get()));
  EXPECT_EQ(E_INVALIDARG, units->Remove(made.Get()));
  EXPECT_EQ("The unit \"Unit3\" is not in the project", TakeErrorDescription());
  int lines = 0;
  // The editor also refuses a unit that has left the project, although the object itself is still
  // alive and answers its name.
  EXPECT_EQ(E_INVALIDARG, Editor()->LineCount(made.Get(), &lines));
  EXPECT_EQ(E_POINTER, units->Remove(nullptr));
  EXPECT_EQ((std::vector<std::string>{"IPTUnits.Remove(Unit1)", "IPTUnits.Remove(Unit3)", "IPTUnits.Remove(Unit3)",
                                      "IPTUnits.Remove(null)"}),
            host.Calls("IPTUnits.Remove"));
}

TEST_F(ProjectTest, HostApiKeepsUnitsInStepWithTheInterfaces) {
  host.AddUnit(L"Unit1", {L"procedure A;", L"begin", L"end;"});
  EXPECT_THROW(host.AddUnit(L"UNIT1"), std::invalid_argument);
  EXPECT_THROW(host.RemoveUnit(L"Unit9"), std::invalid_argument);
  ComPtr<IPTUnit> unit = Unit(L"Unit1");
  host.RenameUnit(L"unit1", L"Orders");
  // The pointer was obtained before the renaming. It must show the new name and remain the object
  // that a lookup by that name returns, so a renaming changes the unit in place.
  EXPECT_EQ(L"Orders", NameOf(unit.Get()));
  EXPECT_EQ(unit.Get(), Unit(L"orders").Get());
  host.SetLines(L"Orders", {L"procedure B;", L"begin", L"end;"});
  int count = 0;
  ASSERT_EQ(S_OK, Editor()->LineCount(unit.Get(), &count));
  EXPECT_EQ(3, count);
  host.RemoveUnit(L"Orders");
  EXPECT_EQ(E_INVALIDARG, Editor()->LineCount(unit.Get(), &count));
  EXPECT_FALSE(Unit(L"Orders"));
}

TEST_F(ProjectTest, ScriptEditorAppendsDeletesTheLastLineAndCounts) {
  host.AddUnit(L"Unit1", {L"first", L"second"});
  auto unit = Unit(L"Unit1");
  auto editor = Editor();
  int index = -1;
  ASSERT_EQ(S_OK, editor->AddLine(unit.Get(), Bstr(L"uses Unit1;").Get(), &index));
  // The index of the new line counts from 0: after two existing lines the third gets 2.
  EXPECT_EQ(2, index);
  ASSERT_EQ(S_OK, editor->DeleteLine(unit.Get()));
  ASSERT_EQ(S_OK, editor->DeleteLine(unit.Get()));
  EXPECT_EQ(std::vector<std::wstring>{L"first"}, host.Lines(L"Unit1"));
  int count = -1;
  ASSERT_EQ(S_OK, editor->LineCount(unit.Get(), &count));
  EXPECT_EQ(1, count);
  ASSERT_EQ(S_OK, editor->DeleteLine(unit.Get()));
  // The unit had three lines after the addition and three deletions have emptied it. A fourth has
  // nothing to delete and fails instead of passing silently.
  EXPECT_EQ(E_INVALIDARG, editor->DeleteLine(unit.Get()));
  EXPECT_EQ("The unit \"Unit1\" has no lines", TakeErrorDescription());
  EXPECT_EQ(E_POINTER, editor->AddLine(nullptr, Bstr(L"x").Get(), &index));
  // A missing place for the index is rejected before any work is done: the unit must still be
  // empty afterwards. The refused calls are journaled all the same.
  EXPECT_EQ(E_POINTER, editor->AddLine(unit.Get(), Bstr(L"x").Get(), nullptr));
  EXPECT_TRUE(host.Lines(L"Unit1").empty());
  EXPECT_EQ(
      (std::vector<std::string>{"IPTScriptEditor.AddLine(Unit1, uses Unit1;)", "IPTScriptEditor.DeleteLine(Unit1)",
                                "IPTScriptEditor.DeleteLine(Unit1)", "IPTScriptEditor.LineCount(Unit1)",
                                "IPTScriptEditor.DeleteLine(Unit1)", "IPTScriptEditor.DeleteLine(Unit1)",
                                "IPTScriptEditor.AddLine(null, x)", "IPTScriptEditor.AddLine(Unit1, x)"}),
      host.Calls("IPTScriptEditor."));
}

TEST_F(ProjectTest, RoutineNamesAreReadInTheProjectsSyntax) {
  struct Case {
    int language;
    std::vector<std::wstring> lines;
    std::wstring names;
  };
  // Language 0 reads "procedure" in any case, with or without parentheses, but needs the
  // semicolon, so "Broken" is skipped. Language 1 takes "function" in lower case only, and
  // language 2 takes "Sub" in any case. Commented lines are ignored. Names are joined by CR LF
  // with none at the end, and a language outside these three yields an empty string.
  const Case cases[] = {
      {0,
       {L"uses Unit2;", L"", L"procedure Login;", L"begin", L"  Log.Error('bad password');", L"end;",
        L"PROCEDURE Logout(); begin", L"end;", L"// procedure Commented;", L"procedure Broken", L"procedure Last;",
        L"begin end;"},
       L"Login\r\nLogout\r\nLast"},
      {1,
       {L"//USEUNIT Unit2", L"function Login() {", L"  Log.Error(\"bad\");", L"}", L"function Logout()", L"{", L"}",
        L"Function NotJScript() {", L"// function Commented() {"},
       L"Login\r\nLogout"},
      {2,
       {L"'USEUNIT Unit2", L"Sub Login", L"  Log.Error \"bad\"", L"End Sub", L"sub Logout()", L"End Sub",
        L"' Sub Commented"},
       L"Login\r\nLogout"},
      {0, {}, L""},
      {3, {L"procedure Login;"}, L""},
  };
  host.AddUnit(L"Unit1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    host.SetLanguage(c.language);
    host.SetLines(L"Unit1", c.lines);
    Bstr names;
    ASSERT_EQ(S_OK, Editor()->RoutineNames(Unit(L"Unit1").Get(), names.Out()));
    EXPECT_EQ(c.names, names.Wide());
  }
}

// The journal keeps names as the call gave or saw them, though it converts them when read.
TEST_F(ProjectTest, JournalShowsEachCallsNamesAsTheyWereAtTheCall) {
  host.AddUnit(L"Orders");
  auto unit = Unit(L"orders");
  auto editor = Editor();
  // Removes the calls made by the helpers above, so the journal starts with the first Name call.
  host.ClearJournal();
  Bstr name;
  int count = 0;
  ASSERT_EQ(S_OK, unit->Name(name.Out()));
  ASSERT_EQ(S_OK, editor->LineCount(unit.Get(), &count));
  // The renaming falls between two Name calls on the same object. The earlier entries must keep
  // "Orders" although the journal is read after the change, and the later one must show "Billing".
  host.RenameUnit(L"Orders", L"Billing");
  ASSERT_EQ(S_OK, unit->Name(name.Out()));
  ComPtr<IPTUnit> none;
  ASSERT_EQ(S_OK, Units()->ItemByName(Bstr(L"Orders").Get(), none.Out()));
  EXPECT_EQ(
      (std::vector<std::string>{"IPTUnit.Name(Orders)", "IPTScriptEditor.LineCount(Orders)", "IPTUnit.Name(Billing)",
                                "IPTManager.Project", "IPTProject.Units", "IPTUnits.ItemByName(Orders)"}),
      host.Calls());
}

// The names are read once per state of the lines: each change of the lines or the language
// must be seen by the next call.
TEST_F(ProjectTest, RoutineNamesFollowEveryChangeOfTheLinesAndTheLanguage) {
  host.AddUnit(L"Unit1", {L"procedure A;", L"begin", L"end;"});
  host.AddUnit(L"Unit2", {L"procedure Other;"});
  auto unit = Unit(L"Unit1");
  auto editor = Editor();
  struct Step {
    const char* change;
    std::function<void()> apply;
    std::wstring names;
  };
  int index = 0;
  // The steps build on each other. The host sets lines that hold both a Sub and a function, so the
  // same text gives no names in language 0, C in language 2 and D in language 1. Names left over
  // from another language would show at once.
  const Step steps[] = {
      {"first reading", [] {}, L"A"},
      {"a line added", [&] { ASSERT_EQ(S_OK, editor->AddLine(unit.Get(), Bstr(L"procedure B;").Get(), &index)); },
       L"A\r\nB"},
      {"the last line deleted", [&] { ASSERT_EQ(S_OK, editor->DeleteLine(unit.Get())); }, L"A"},
      {"the lines set by the host",
       [&] {
         host.SetLines(L"Unit1", {L"Sub C", L"End Sub", L"function D() {", L"}"});
       },
       L""},
      {"the language changed", [&] { host.SetLanguage(2); }, L"C"},
      {"the project set anew", [&] { host.SetProject(L"Shop.vup", L"C:\\", 1); }, L"D"},
      {"the language back to one read before", [&] { host.SetLanguage(2); }, L"C"},
      {"another unit's lines changed",
       [&] {
         // A change to one unit must not disturb the names of another, so Unit1 still answers C.
         host.SetLines(L"Unit2", {L"Sub E", L"End Sub"});
       },
       L"C"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    step.apply();
    // The first round reads the names after a change and the second reads them with nothing
    // changed in between. Both must agree, whether the answer is worked out or kept.
    for (int time = 0; time < 2; ++time) {
      Bstr names;
      ASSERT_EQ(S_OK, editor->RoutineNames(unit.Get(), names.Out()));
      EXPECT_EQ(step.names, names.Wide());
    }
  }
  Bstr other;
  // Unit2 is read here for the first time, after its lines were replaced and with language 2 still
  // set, so the answer is E and not its original "Other".
  ASSERT_EQ(S_OK, editor->RoutineNames(Unit(L"Unit2").Get(), other.Out()));
  EXPECT_EQ(L"E", other.Wide());
}

}  // namespace
