// The test host's manager, panels, journal, fault injection, reference registry and container.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "testhost/Host.h"
#include "tests/support/Sinks.h"

using classlib::Bstr;
using classlib::ComPtr;
using testsinks::TakeErrorDescription;
using namespace vuriro;

namespace {

// The six registrations a plug-in makes, in its order.
const GUID RegistrationOrder[] = {IID_IPTProjectEvents, IID_IPTUnitEvents,       IID_HostReservedSink,
                                  IID_IPTTestEvents,    IID_IPTUnitChangeEvents, IID_IPTLogEvents};

// Each test gets its own fixture object, so its host starts with no units, sinks or faults from
// another test. Members are destroyed in reverse order, so the manager pointer is released while
// the host still exists.
class ManagerTest : public ::testing::Test {
 protected:
  // This runs after the test body but before the members are destroyed. Any misuse of references
  // that the host recorded fails the test, even if the body itself passed. A test that provokes
  // violations on purpose therefore has to use a host of its own under plain TEST.
  void TearDown() override { EXPECT_EQ(std::vector<std::string>{}, host.Violations()); }

  // Asks for the service by name, then queries the returned IDispatch for IPTPanels, so each call
  // adds a ServiceByName entry to the journal. The checks are EXPECT because ASSERT cannot be used
  // in a function that returns a value. If the query fails the result is empty, which callers can
  // test.
  ComPtr<IPTPanels> Panels() {
    ComPtr<IDispatch> service;
    EXPECT_EQ(S_OK, manager->ServiceByName(Bstr(L"Panels").Get(), service.Out()));
    ComPtr<IPTPanels> panels;
    service.As(IID_IPTPanels, &panels);
    return panels;
  }

  testhost::Host host;
  // The initializer uses host, so this member must stay declared after it.
  ComPtr<IPTManager> manager = host.Manager();
  testsinks::Events events;
};

TEST_F(ManagerTest, SinksAreKeptInOrderWithCountedReferencesUntilUnregistered) {
  ComPtr<testsinks::Sink> sink(new testsinks::Sink(events));
  for (const GUID& iid : RegistrationOrder) ASSERT_EQ(S_OK, manager->RegisterSink(iid, sink->Unknown()));
  // One reference is the test's own pointer and six belong to the registrations. The host counts
  // one per registration, although all six name the same object.
  EXPECT_EQ(1 + 6, sink->References());
  {
    // The copied list holds references of its own. The block ends their life before the next
    // count, which would otherwise be higher than the registrations explain.
    const auto sinks = host.Sinks();
    ASSERT_EQ(6u, sinks.size());
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_TRUE(IsEqualGUID(RegistrationOrder[i], sinks[i].iid)) << i;
      EXPECT_EQ(sink->Unknown(), sinks[i].sink.Get());
    }
  }
  EXPECT_EQ((std::vector<std::string>{"IPTManager.RegisterSink({DAF92DB3-0EA4-11D4-8EDC-005004347D8A})",
                                      "IPTManager.RegisterSink({0C236685-7D71-11D4-8F7D-005004347D8A})",
                                      "IPTManager.RegisterSink({2BCFE421-0733-11D5-902E-005004347D8A})",
                                      "IPTManager.RegisterSink({DAF92DBD-0EA4-11D4-8EDC-005004347D8A})",
                                      "IPTManager.RegisterSink({DAF92ED8-0EA4-11D4-8EDC-005004347D8A})",
                                      "IPTManager.RegisterSink({0F621B80-BD78-11D4-998B-B2185E734F73})"}),
            host.Calls("IPTManager."));

  // Unregistering matches the COM identity, whichever interface pointer is given.
  ASSERT_EQ(S_OK, manager->UnregisterSink(IID_IPTLogEvents, static_cast<IPTLogEvents*>(sink.Get())));
  // One registration is gone, so the count falls from 7 to 6 and the other five pairs stay
  // untouched.
  EXPECT_EQ(1 + 5, sink->References());
  // A pair that is not registered, and a null sink, change nothing.
  EXPECT_EQ(S_OK, manager->UnregisterSink(IID_IPTLogEvents, sink->Unknown()));
  EXPECT_EQ(S_OK, manager->UnregisterSink(IID_IPTTestEvents, nullptr));
  EXPECT_EQ(1 + 5, sink->References());
  // The loop also names IID_IPTLogEvents, whose registration has already gone. That round succeeds
  // without effect, and the other five bring the count down from 6 to the test's own 1.
  for (const GUID& iid : RegistrationOrder) ASSERT_EQ(S_OK, manager->UnregisterSink(iid, sink->Unknown()));
  EXPECT_EQ(1, sink->References());
  EXPECT_TRUE(host.Sinks().empty());

  // Registering is stricter than unregistering: a null sink is an error here and comes with a
  // description, while UnregisterSink accepts null with S_OK.
  EXPECT_EQ(E_POINTER, manager->RegisterSink(IID_IPTTestEvents, nullptr));
  EXPECT_EQ("No sink was given", TakeErrorDescription());
}

TEST_F(ManagerTest, PanelsServiceHoldsDockFormsUntilRemoved) {
  ComPtr<testsinks::DockForm> form(new testsinks::DockForm);
  ComPtr<IPTPanels> panels = Panels();
  ASSERT_TRUE(panels);
  ASSERT_EQ(S_OK, panels->AddDockForm(form.Get()));
  // The second reference is the host's. It belongs to the stored form and not to the panels
  // pointer, since the form stays docked after that pointer is cleared below.
  EXPECT_EQ(2, form->References());
  ASSERT_EQ(1u, host.DockForms().size());
  EXPECT_EQ(form.Get(), host.DockForms()[0].Get());
  // The service is looked up afresh for the removal, as a plug-in does at its end.
  panels = nullptr;
  // The temporary pointer from Panels() lives until the end of the full expression, so the service
  // stays referenced during the call.
  ASSERT_EQ(S_OK, Panels()->RemoveDockForm(form.Get()));
  EXPECT_EQ(1, form->References());
  // Removing a form that is no longer there, or null, succeeds and changes nothing. Both calls are
  // still journaled, which is why three removals are expected below for one that had an effect.
  EXPECT_EQ(S_OK, Panels()->RemoveDockForm(form.Get()));
  EXPECT_EQ(S_OK, Panels()->RemoveDockForm(nullptr));
  EXPECT_TRUE(host.DockForms().empty());
  EXPECT_EQ(std::vector<std::string>({"IPTPanels.AddDockForm", "IPTPanels.RemoveDockForm", "IPTPanels.RemoveDockForm",
                                      "IPTPanels.RemoveDockForm"}),
            host.Calls("IPTPanels."));
}

TEST_F(ManagerTest, ServiceByNameKnowsOnlyPanels) {
  ComPtr<IDispatch> a, b;
  ASSERT_EQ(S_OK, manager->ServiceByName(Bstr(L"Panels").Get(), a.Out()));
  ASSERT_EQ(S_OK, manager->ServiceByName(Bstr(L"PANELS").Get(), b.Out()));
  // Both spellings must lead to the same object, so the name is compared without regard to case
  // and no second service is made.
  EXPECT_EQ(a.Get(), b.Get());
  ComPtr<IDispatch> other;
  EXPECT_EQ(E_INVALIDARG, manager->ServiceByName(Bstr(L"Toolbars").Get(), other.Out()));
  EXPECT_EQ("No service is named \"Toolbars\"", TakeErrorDescription());
  EXPECT_FALSE(other);
  EXPECT_EQ(std::vector<std::string>({"IPTManager.ServiceByName(Panels)", "IPTManager.ServiceByName(PANELS)",
                                      "IPTManager.ServiceByName(Toolbars)"}),
            host.Calls());
  // A failed call is journaled like a successful one, and its entry carries the status that the
  // caller received.
  EXPECT_EQ(E_INVALIDARG, host.Journal().back().status);
}

TEST_F(ManagerTest, Position73GivesAnObjectOfItsOwnThatCountsReferences) {
  ComPtr<IUnknown> held;
  ASSERT_EQ(S_OK, manager->Position73(held.Out()));
  ASSERT_TRUE(held);
  // The count is 1 while the test holds one pointer, so the host adds no counted reference of its
  // own. Asking again yields the same object and raises the count to 2.
  EXPECT_EQ(1, host.References(held.Get()));
  ComPtr<IUnknown> again;
  ASSERT_EQ(S_OK, manager->Position73(again.Out()));
  EXPECT_EQ(held.Get(), again.Get());
  EXPECT_EQ(2, host.References(held.Get()));
  // It is neither the manager nor anything that could be called.
  ComPtr<IDispatch> dispatch;
  EXPECT_EQ(E_NOINTERFACE, held.As(IID_IDispatch, &dispatch));
  again = nullptr;
  held = nullptr;
  // With both pointers cleared the object must have left the list of live objects. A reference
  // leaked by Position73 would keep it there.
  for (const auto& object : host.LiveObjects()) EXPECT_NE("Position73", object.kind);
}

TEST_F(ManagerTest, ShortcutsPanelsAndTheMissingProjectAreRecorded) {
  ASSERT_EQ(S_OK, manager->ProcessShortcut(0x41));
  ASSERT_EQ(S_OK, manager->ShowPanel(Bstr(L"Zentrel").Get()));
  ASSERT_EQ(S_OK, manager->ShowPanel(Bstr(L"Test Log").Get()));
  // The shortcut is kept as the number that was passed. The journal below writes the same value in
  // decimal, so 0x41 appears as 65.
  EXPECT_EQ(std::vector<WORD>{0x41}, host.Shortcuts());
  EXPECT_EQ((std::vector<std::wstring>{L"Zentrel", L"Test Log"}), host.ShownPanels());

  host.SetProjectOpen(false);
  ComPtr<IPTProject> project;
  // Having no open project is not an error: the call returns S_OK with a null pointer. A caller
  // must test the pointer as well as the status before using it.
  EXPECT_EQ(S_OK, manager->Project(project.Out()));
  EXPECT_FALSE(project);
  host.SetProjectOpen(true);
  EXPECT_EQ(S_OK, manager->Project(project.Out()));
  EXPECT_TRUE(project);

  EXPECT_EQ(E_NOTIMPL, manager->Position13());
  EXPECT_EQ(std::vector<std::string>({"IPTManager.ProcessShortcut(65)", "IPTManager.ShowPanel(Zentrel)",
                                      "IPTManager.ShowPanel(Test Log)", "IPTManager.Project", "IPTManager.Project",
                                      "IPTManager.Position13"}),
            host.Calls());
  EXPECT_EQ(2, host.CallCount("IPTManager.Project"));
  EXPECT_EQ(2, host.CallCount("IPTManager.ShowPanel"));
  // CallCount compares whole operation names, so the bare prefix matches nothing. Calls, by
  // contrast, accepts a prefix such as "IPTPanels.".
  EXPECT_EQ(0, host.CallCount("IPTManager."));
  host.ClearJournal();
  EXPECT_TRUE(host.Journal().empty());
}

// Calls a position of an object's method table without arguments, as a caller that knows the
// interface only by positions does.
HRESULT CallPosition(IUnknown* object, int position) {
  using Method = HRESULT(STDMETHODCALLTYPE*)(IUnknown*);
  // A COM interface pointer points to an object whose first word is the address of its method
  // table, so one dereference through the cast yields the table.
  Method* table = *reinterpret_cast<Method**>(object);
  // The position must be one whose method takes no arguments. Under the 32-bit stdcall convention
  // the called method removes its own arguments from the stack, so a method that expects some
  // would unbalance it, besides reading values nobody passed.
  return table[position](object);
}

TEST_F(ManagerTest, EveryUnnamedPositionIsWhereTheHeaderPutsIt) {
  host.AddUnit(L"Unit1");
  ComPtr<IPTProject> project;
  ASSERT_EQ(S_OK, manager->Project(project.Out()));
  ComPtr<IPTUnits> units;
  ASSERT_EQ(S_OK, project->Units(units.Out()));
  ComPtr<IPTScriptEditor> editor;
  ASSERT_EQ(S_OK, manager->ScriptEditor(editor.Out()));
  ComPtr<IPTRunner> runner;
  ASSERT_EQ(S_OK, manager->Runner(runner.Out()));
  ComPtr<IPTLog> log;
  ASSERT_EQ(S_OK, manager->Log(log.Out()));
  ComPtr<IPTLogTable> tests;
  ASSERT_EQ(S_OK, log->Tests(tests.Out()));
  ComPtr<IPTLogField> field;
  ASSERT_EQ(S_OK, tests->FieldByName(Bstr(L"N").Get(), field.Out()));
  ComPtr<IPTPanels> panels = Panels();
  struct Table {
    const char* name;
    IUnknown* object;
    // This is the size of the table, one past its last position. With 13, the last position tried
    // is 12.
    int positions;
    std::vector<int> named;  // positions with names or arguments
  };
  // Positions in the last column are skipped because calling them without arguments would be wrong
  // or because they have a real name. Position 73 of the manager is among them since it takes an
  // out pointer. A method added to an interface needs its size, its named list and the sum below
  // changed together.
  const Table tables[] = {
      {"IPTManager", manager.Get(), 74, {9, 23, 26, 32, 33, 38, 45, 46, 47, 73}},
      {"IPTPanels", panels.Get(), 13, {11, 12}},
      {"IPTProject", project.Get(), 16, {7, 12, 13, 15}},
      {"IPTUnits", units.Get(), 13, {7, 8, 9, 11, 12}},
      {"IPTScriptEditor", editor.Get(), 26, {10, 11, 14, 25}},
      {"IPTRunner", runner.Get(), 11, {10}},
      {"IPTLog", log.Get(), 18, {16, 17}},
      {"IPTLogTable", tests.Get(), 37, {12, 19, 30, 36}},
      {"IPTLogField", field.Get(), 13, {11, 12}},
  };
  int called = 0;
  for (const Table& t : tables) {
    // Positions 0 to 2 belong to IUnknown and 3 to 6 to IDispatch, so an interface's own methods
    // begin at 7.
    for (int position = 7; position < t.positions; ++position) {
      if (std::find(t.named.begin(), t.named.end(), position) != t.named.end()) continue;
      SCOPED_TRACE(std::string(t.name) + " " + std::to_string(position));
      EXPECT_EQ(E_NOTIMPL, CallPosition(t.object, position));
      // The status is the same for all the unnamed positions, so it could not reveal a table that
      // has shifted. The number in the journal entry does, because each method reports the
      // position it was written for.
      EXPECT_EQ(std::string(t.name) + ".Position" + std::to_string(position), host.Journal().back().Text());
      ++called;
    }
  }
  // Each term is the table size less 7 less the named positions, in the order of the rows. For
  // IPTManager that is 74 - 7 - 10 = 57, and for IPTUnits 13 - 7 - 5 = 1. The total guards against
  // a loop that silently skips positions.
  EXPECT_EQ(57 + 4 + 5 + 1 + 15 + 3 + 9 + 26 + 4, called);
}

// ------------------------------------------------------------------- fault injection ------

struct FaultCase {
  const char* operation;
  // Counted from 1. The test makes n + 1 calls, so it sees the calls before the failure, the
  // failing one and the one after it.
  int n;
  HRESULT status;
  std::function<HRESULT(testhost::Host&, IPTManager*)> call;  // one call of the operation
};

TEST_F(ManagerTest, TheNthCallFailsWithStatusAndDescriptionAndDoesNothingElse) {
  host.AddUnit(L"Unit1", {L"procedure A;", L"begin", L"end;"});
  // The helper makes calls of its own to reach the units. They are different operations from the
  // one under test in the cases that use it, so they do not advance that fault's count.
  auto units = [](IPTManager* m) {
    ComPtr<IPTProject> project;
    m->Project(project.Out());
    ComPtr<IPTUnits> units;
    project->Units(units.Out());
    return units;
  };
  auto unit1 = [&](IPTManager* m) {
    ComPtr<IPTUnit> unit;
    units(m)->ItemByName(Bstr(L"Unit1").Get(), unit.Out());
    return unit;
  };
  ComPtr<testsinks::Sink> sink(new testsinks::Sink(events));
  const FaultCase cases[] = {
      {"IPTManager.RegisterSink", 2, E_ACCESSDENIED,
       [&](testhost::Host&, IPTManager* m) { return m->RegisterSink(IID_IPTTestEvents, sink->Unknown()); }},
      {"IPTManager.Project", 1, E_FAIL,
       [](testhost::Host&, IPTManager* m) {
         ComPtr<IPTProject> p;
         const HRESULT hr = m->Project(p.Out());
         // If the failing call had still handed out a project, the status becomes E_UNEXPECTED.
         // That differs from the injected E_FAIL, so the comparison in the loop fails.
         return FAILED(hr) && p ? E_UNEXPECTED : hr;  // a failed call leaves no result
       }},
      {"IPTUnits.Add", 3, static_cast<HRESULT>(0x80040201),
       [&](testhost::Host&, IPTManager* m) {
         // The units made here stay in the project for the later cases, which is why the loop
         // compares with a count taken at the start of each case and not with a fixed number.
         ComPtr<IPTUnit> u;
         return units(m)->Add(u.Out());
       }},
      {"IPTScriptEditor.AddLine", 2, E_OUTOFMEMORY,
       [&](testhost::Host&, IPTManager* m) {
         ComPtr<IPTScriptEditor> editor;
         m->ScriptEditor(editor.Out());
         int ignored = 0;
         return editor->AddLine(unit1(m).Get(), Bstr(L"// more").Get(), &ignored);
       }},
      {"IPTUnit.Name", 1, E_FAIL,
       [&](testhost::Host&, IPTManager* m) {
         Bstr name;
         return unit1(m)->Name(name.Out());
       }},
      {"IPTManager.Position73", 1, E_NOTIMPL,
       [](testhost::Host&, IPTManager* m) {
         ComPtr<IUnknown> held;
         return m->Position73(held.Out());
       }},
      {"IPTManager.Position13", 1, E_ABORT, [](testhost::Host&, IPTManager* m) { return m->Position13(); }},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.operation);
    host.ClearFaults();
    // Counting starts here, so calls made by earlier cases do not matter. The operation's name is
    // part of the description, which shows that the text belongs to this fault and not to one left
    // from the previous case.
    host.FailCall(c.operation, c.n, c.status, L"Injected failure of " + classlib::ToWide(c.operation));
    const auto linesBefore = host.Lines(L"Unit1");
    const auto unitsBefore = host.UnitNames();
    for (int call = 1; call <= c.n + 1; ++call) {
      const size_t sinksBefore = host.Sinks().size();
      // Clears the thread's COM error object, so that a description found after the call must have
      // been set by that call and cannot be left over.
      SetErrorInfo(0, nullptr);
      const HRESULT status = c.call(host, manager.Get());
      if (call == c.n) {
        EXPECT_EQ(c.status, status);
        EXPECT_EQ("Injected failure of " + std::string(c.operation), TakeErrorDescription());
        EXPECT_EQ(sinksBefore, host.Sinks().size());
        // The helpers journal their own calls first, and the operation under test comes last, so
        // the last entry must be the one that failed.
        EXPECT_EQ(c.status, host.Journal().back().status);
      } else if (std::string(c.operation) != "IPTManager.Position13") {
        // Position13 is left out because it answers E_NOTIMPL even without a fault. Its injected
        // E_ABORT can still be told apart from that answer at call n.
        EXPECT_EQ(S_OK, status) << "call " << call;
      }
    }
    // The failed call changed nothing: one unit fewer, one line fewer than calls made.
    if (std::string(c.operation) == "IPTUnits.Add") {
      // With n = 3 there are four calls, of which the third fails, so three units are added. The
      // AddLine check works the same way: n = 2 gives three calls and two new lines.
      EXPECT_EQ(unitsBefore.size() + c.n, host.UnitNames().size());
    }
    if (std::string(c.operation) == "IPTScriptEditor.AddLine") {
      EXPECT_EQ(linesBefore.size() + c.n, host.Lines(L"Unit1").size());
    }
  }
  while (!host.Sinks().empty()) ASSERT_EQ(S_OK, manager->UnregisterSink(host.Sinks()[0].iid, sink->Unknown()));
  // The RegisterSink case made three calls with one failure, so it left registrations of the same
  // pair behind. The loop above unregisters until the list is empty, and a count of 1 shows that
  // the failed call kept no reference either.
  EXPECT_EQ(1, sink->References());
}

TEST_F(ManagerTest, FailFromFailsEveryCallFromTheNthAndClearFaultsEndsIt) {
  host.FailFrom("IPTManager.ShowPanel", 2, E_FAIL, L"Panels are gone");
  std::vector<HRESULT> statuses;
  for (int i = 0; i < 4; ++i) statuses.push_back(manager->ShowPanel(Bstr(L"Zentrel").Get()));
  EXPECT_EQ((std::vector<HRESULT>{S_OK, E_FAIL, E_FAIL, E_FAIL}), statuses);
  // Of the four calls the first succeeded, so one panel is recorded. The three failing calls must
  // leave the list as it was.
  EXPECT_EQ(1u, host.ShownPanels().size());
  host.ClearFaults();
  EXPECT_EQ(S_OK, manager->ShowPanel(Bstr(L"Zentrel").Get()));
  // Calls are counted from the FailCall on, not from the start.
  host.FailCall("IPTManager.ShowPanel", 1, E_FAIL, L"once");
  EXPECT_EQ(E_FAIL, manager->ShowPanel(Bstr(L"Zentrel").Get()));
  EXPECT_EQ(S_OK, manager->ShowPanel(Bstr(L"Zentrel").Get()));
  // Other operations are not touched.
  host.FailCall("IPTManager.ShowPanel", 1, E_FAIL, L"once");
  // The pending ShowPanel fault is neither triggered nor used up by another operation. It can stay
  // pending at the end because the host belongs to this test alone.
  EXPECT_EQ(S_OK, manager->ProcessShortcut(0x42));
}

// A misspelt operation would give a fault that never fires and a test that proves nothing, so the
// host throws at once. Manager positions end at 73, hence 74 is refused and 72 accepted. Calls are
// counted from 1, hence 0 is refused. IDispatch methods such as GetTypeInfoCount can be named too.
TEST_F(ManagerTest, FaultsNameRealOperationsOnly) {
  EXPECT_THROW(host.FailCall("IPTUnits.Insert", 1, E_FAIL, L""), std::invalid_argument);
  EXPECT_THROW(host.FailCall("IPTManager.Position74", 1, E_FAIL, L""), std::invalid_argument);
  EXPECT_THROW(host.FailCall("IPTManager.ShowPanel", 0, E_FAIL, L""), std::invalid_argument);
  EXPECT_NO_THROW(host.FailCall("IPTLogField.SetValue", 1, E_FAIL, L""));
  EXPECT_NO_THROW(host.FailCall("IPTContainer.GetTypeInfoCount", 1, E_FAIL, L""));
  EXPECT_NO_THROW(host.FailCall("IPTManager.Position72", 1, E_FAIL, L""));
}

// A call-back runs once, inside the n-th call counted from the CallBackAt, before the call's own
// work: its own calls are journaled after that call's entry, and the call then goes on.
TEST_F(ManagerTest, TheNthCallCallsBackOnceBeforeItsOwnWork) {
  // This call comes before CallBackAt and is not counted, so the second counted call is the one
  // for "Two".
  EXPECT_EQ(S_OK, manager->ShowPanel(Bstr(L"Before").Get()));
  std::vector<std::wstring> shownAtCallBack;
  host.CallBackAt("IPTManager.ShowPanel", 2, [&] {
    // The copy is taken inside the call for "Two". It must hold "Before" and "One" but not yet
    // "Two", which proves that the call-back runs ahead of the call's own work.
    shownAtCallBack = host.ShownPanels();
    EXPECT_EQ(S_OK, manager->ProcessShortcut(0x41));
  });
  for (const wchar_t* panel : {L"One", L"Two", L"Three"}) EXPECT_EQ(S_OK, manager->ShowPanel(Bstr(panel).Get()));
  EXPECT_EQ((std::vector<std::wstring>{L"Before", L"One"}), shownAtCallBack);
  EXPECT_EQ((std::vector<std::wstring>{L"Before", L"One", L"Two", L"Three"}), host.ShownPanels());
  EXPECT_EQ((std::vector<std::string>{"IPTManager.ShowPanel(Before)", "IPTManager.ShowPanel(One)",
                                      "IPTManager.ShowPanel(Two)", "IPTManager.ProcessShortcut(65)",
                                      "IPTManager.ShowPanel(Three)"}),
            host.Calls("IPTManager."));
  // A call-back comes before a fault of the same call, which still fails; ClearCallBacks ends
  // those not yet run; only real operations are named.
  bool called = false;
  host.CallBackAt("IPTManager.ShowPanel", 1, [&] { called = true; });
  host.FailCall("IPTManager.ShowPanel", 1, E_FAIL, L"once");
  EXPECT_EQ(E_FAIL, manager->ShowPanel(Bstr(L"Four").Get()));
  EXPECT_TRUE(called);
  called = false;
  host.CallBackAt("IPTManager.ShowPanel", 1, [&] { called = true; });
  host.ClearCallBacks();
  EXPECT_EQ(S_OK, manager->ShowPanel(Bstr(L"Five").Get()));
  EXPECT_FALSE(called);
  // Each call-back counts every call of its operation.
  std::vector<int> order;
  // Both counts start together, so three calls run the first call-back at call 2 and the second at
  // call 3. If a call that ran one call-back were not counted by the other, the second would not
  // be reached within the loop.
  host.CallBackAt("IPTManager.ShowPanel", 2, [&] { order.push_back(2); });
  host.CallBackAt("IPTManager.ShowPanel", 3, [&] { order.push_back(3); });
  for (int i = 0; i < 3; ++i) manager->ShowPanel(Bstr(L"Six").Get());
  EXPECT_EQ((std::vector<int>{2, 3}), order);
  EXPECT_THROW(host.CallBackAt("IPTUnits.Insert", 1, [] {}), std::invalid_argument);
  EXPECT_THROW(host.CallBackAt("IPTManager.ShowPanel", 0, [] {}), std::invalid_argument);
}

// --------------------------------------------------------------------- references ---------

TEST_F(ManagerTest, EveryObjectIsReleasedWhenItsUsersLetGo) {
  host.AddUnit(L"Unit1", {L"procedure A;", L"begin", L"end;"});
  {
    ComPtr<IPTProject> project;
    ASSERT_EQ(S_OK, manager->Project(project.Out()));
    ComPtr<IPTUnits> units;
    ASSERT_EQ(S_OK, project->Units(units.Out()));
    ComPtr<IPTUnit> unit, same;
    ASSERT_EQ(S_OK, units->Items(0, unit.Out()));
    ASSERT_EQ(S_OK, units->ItemByName(Bstr(L"unit1").Get(), same.Out()));
    EXPECT_EQ(unit.Get(), same.Get());
    // Two pointers hold one object, found once by index and once by name in another case. It
    // therefore adds one, not two, to the number of live objects below.
    EXPECT_EQ(2, host.References(unit.Get()));
    ComPtr<IPTScriptEditor> editor;
    ComPtr<IPTRunner> runner;
    ComPtr<IPTLog> log;
    ComPtr<IUnknown> held;
    ASSERT_EQ(S_OK, manager->ScriptEditor(editor.Out()));
    ASSERT_EQ(S_OK, manager->Runner(runner.Out()));
    ASSERT_EQ(S_OK, manager->Log(log.Out()));
    ASSERT_EQ(S_OK, manager->Position73(held.Out()));
    ComPtr<IPTLogTable> tests;
    ASSERT_EQ(S_OK, log->Tests(tests.Out()));
    ComPtr<IPTLogField> field;
    ASSERT_EQ(S_OK, tests->FieldByName(Bstr(L"N").Get(), field.Out()));
    ComPtr<IPTContainer> container = host.CreateContainer();
    EXPECT_EQ(
        11u,
        host.LiveObjects().size());  // manager, project, units, unit, editor, runner, log, 73, table, field, container
  }
  // The block has released all the other pointers. The fixture's manager is the last one held, and
  // it must go too before the list can be empty.
  manager = nullptr;
  // The streamed operand is evaluated only when the check fails. That matters because front() must
  // not be called on an empty list.
  EXPECT_TRUE(host.LiveObjects().empty()) << host.LiveObjects().front().kind;
}

// This is a plain TEST with its own host because the violations it causes would fail the fixture's
// TearDown.
TEST(References, OverReleaseAndUseAfterReleaseAreCaughtNotCrashed) {
  testhost::Host host;
  ComPtr<IPTManager> manager = host.Manager();
  // A raw pointer is used so that the test alone decides when Release is called. A ComPtr would
  // add a release of its own.
  IPTProject* project = nullptr;
  ASSERT_EQ(S_OK, manager->Project(&project));
  EXPECT_EQ(1, host.References(project));
  EXPECT_EQ(0u, project->Release());
  // The first Release ended the object, so this one is one too many. It still returns 0 and is
  // recorded as a violation, which works because the host keeps a released object's memory until
  // it is told to free it.
  EXPECT_EQ(0u, project->Release());
  int code = 7;
  EXPECT_EQ(E_UNEXPECTED, project->Language(&code));
  // AddRef does not bring a released object back: it returns 0 and adds the third violation.
  EXPECT_EQ(0, project->AddRef());
  EXPECT_EQ(
      (std::vector<std::string>{"Release of released IPTProject", "call of IPTProject.Language on released IPTProject",
                                "AddRef of released IPTProject"}),
      host.Violations());
  // A later call gives a new project object; the released one stays dead.
  ComPtr<IPTProject> again;
  ASSERT_EQ(S_OK, manager->Project(again.Out()));
  // The two addresses must differ. Since the released object's memory is still held, a new project
  // cannot be placed where a stale pointer would reach it.
  EXPECT_NE(project, again.Get());
  EXPECT_EQ(S_OK, again->Language(&code));
  EXPECT_EQ(0, code);
  EXPECT_EQ(3u, host.Violations().size());
}

TEST_F(ManagerTest, FreeReleasedObjectsFreesOnlyTheReleasedOnes) {
  host.AddUnit(L"Unit1", {L"procedure A;", L"begin", L"end;"});
  ComPtr<IPTProject> project;
  ASSERT_EQ(S_OK, manager->Project(project.Out()));
  // The raw pointer keeps the address without keeping the object alive. Once the memory is freed
  // it may be passed to the host for lookup but must not be called through.
  IUnknown* released = nullptr;
  {
    ComPtr<IPTUnits> units;
    ASSERT_EQ(S_OK, project->Units(units.Out()));
    released = units.Get();
    EXPECT_EQ(1, host.References(released));
  }
  host.FreeReleasedObjects();
  EXPECT_EQ(-1, host.References(released));  // no longer known: its memory went back
  EXPECT_EQ(1, host.References(project.Get()));
  EXPECT_EQ(2u, host.LiveObjects().size());  // manager, project
  // Freeing the old units object must not harm the project behind it. The same project pointer
  // hands out working units again, and the one unit is still counted.
  ComPtr<IPTUnits> units;
  ASSERT_EQ(S_OK, project->Units(units.Out()));
  int count = 0;
  EXPECT_EQ(S_OK, units->Count(&count));
  EXPECT_EQ(1, count);
}

// The pointers and the event list are declared outside the inner block so that they outlive the
// host. The manager object must then survive on its client's reference and refuse calls without
// reaching for the host that has gone.
TEST(HostLifetime, ObjectsThatOutliveTheHostAnswerDisconnected) {
  ComPtr<IPTManager> manager;
  ComPtr<testsinks::Sink> sink;
  testsinks::Events events;
  {
    testhost::Host host;
    manager = host.Manager();
    sink = ComPtr<testsinks::Sink>(new testsinks::Sink(events));
    ASSERT_EQ(S_OK, manager->RegisterSink(IID_IPTTestEvents, sink->Unknown()));
    EXPECT_EQ(2, sink->References());
  }
  // The host let go of the sink when it went.
  EXPECT_EQ(1, sink->References());
  EXPECT_EQ(RPC_E_DISCONNECTED, manager->ShowPanel(Bstr(L"Zentrel").Get()));
  // Detach gives up the pointer without releasing it, so the explicit Release is the last one. Its
  // result of 0 shows that nothing else still refers to the manager.
  EXPECT_EQ(0u, manager.Detach()->Release());
}

// ---------------------------------------------------------------------- container ---------

TEST(Container, IsARealFramedTopLevelWindowUnlessAskedOtherwise) {
  testhost::Host host;
  struct Case {
    const char* name;
    testhost::ContainerOptions options;
    bool framed;
  };
  // The first row takes the default options. The second turns off both the frame and the caption
  // and asks for 500 by 300, so its size can be compared exactly.
  const Case cases[] = {
      {"framed", {}, true},
      {"no frame, no caption", {false, false, 500, 300}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IPTContainer> container = host.CreateContainer(c.options);
    HWND window = nullptr;
    ASSERT_EQ(S_OK, container->Window(&window));
    ASSERT_TRUE(IsWindow(window));
    // GetParent returns null for a window that has neither parent nor owner, which makes this a
    // top-level window.
    EXPECT_EQ(nullptr, GetParent(window));
    EXPECT_TRUE(IsWindowVisible(window));
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    // WS_CAPTION is made of two style bits, one of which is WS_BORDER. The whole mask must be
    // compared, because a plain border alone would already give a nonzero result.
    EXPECT_EQ(c.framed, (style & WS_CAPTION) == WS_CAPTION);
    EXPECT_EQ(c.framed, (style & WS_THICKFRAME) != 0);
    RECT outer{}, inner{};
    ASSERT_TRUE(GetWindowRect(window, &outer));
    ASSERT_TRUE(GetClientRect(window, &inner));
    // The width and height in the options are those of the whole window with its frame, not of the
    // client area.
    EXPECT_EQ(c.options.width, outer.right - outer.left);
    EXPECT_EQ(c.options.height, outer.bottom - outer.top);
    if (c.framed) {
      EXPECT_LT(inner.right, outer.right - outer.left);
      EXPECT_LT(inner.bottom + 10, outer.bottom - outer.top);  // a caption bar and frames
    } else {
      EXPECT_EQ(outer.right - outer.left, inner.right);
      EXPECT_EQ(outer.bottom - outer.top, inner.bottom);
    }

    // WS_CHILD with the container's window as parent ties the two together: Windows destroys child
    // windows with their parent, which is checked at the end of the loop body.
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, window, nullptr, nullptr, nullptr);
    ASSERT_EQ(S_OK, container->SetClientWindow(child));
    ASSERT_EQ(S_OK, container->SetClientWindow(nullptr));
    EXPECT_EQ((std::vector<HWND>{child, nullptr}), host.ClientWindows(container.Get()));
    // Released, the container takes its window with it.
    container = nullptr;
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(IsWindow(child));
  }
  const auto calls = host.Calls("IPTContainer.SetClientWindow");
  // Two cases with two calls each give four entries. A null window is written as 0. A real handle
  // differs from run to run, so only its prefix is compared.
  ASSERT_EQ(4u, calls.size());
  EXPECT_EQ("IPTContainer.SetClientWindow(0)", calls[1]);
  EXPECT_EQ(0u, calls[0].find("IPTContainer.SetClientWindow(0x"));
  EXPECT_TRUE(host.LiveObjects().empty());
}

// -------------------------------------------------------------------- notifications -------

TEST_F(ManagerTest, NotifierCallsTheRegisteredSinksDirectly) {
  host.AddUnit(L"Unit1");
  ComPtr<testsinks::Sink> first(new testsinks::Sink(events));
  ComPtr<testsinks::Sink> second(new testsinks::Sink(events));
  // The second sink answers differently from the first, so the result lists show that each sink's
  // answer is kept and that the answers come in the order of registration.
  second->testEndedStatus = E_FAIL;
  second->modified = VARIANT_TRUE;
  for (auto* sink : {first.Get(), second.Get()}) {
    for (const GUID& iid : RegistrationOrder) ASSERT_EQ(S_OK, manager->RegisterSink(iid, sink->Unknown()));
  }
  // Drops the twelve RegisterSink entries, so that the positions 0 and 1 used below are the first
  // notification's entries.
  host.ClearJournal();
  auto notify = host.Notify();
  EXPECT_EQ((std::vector<HRESULT>{S_OK, E_FAIL}), notify.TestEnded());
  notify.TestEnded();
  // The name is given in lower case on purpose. The journal keeps "unit1" as given, while the
  // sinks log "Unit1" because they ask the unit they receive for its name.
  notify.UnitCreated(L"unit1");
  notify.UnitRemoved(L"Gone");
  notify.UnitRenamed(L"Old", L"New");
  notify.UnitChanged(L"Unit1");
  EXPECT_EQ((std::vector<bool>{false, true}), notify.Modified());
  notify.ProjectClosing();
  EXPECT_EQ((std::vector<std::string>{"TestEnded outside", "TestEnded outside", "TestEnded outside",
                                      "TestEnded outside", "UnitCreated(Unit1) outside", "UnitCreated(Unit1) outside",
                                      "UnitRemoved(Gone) outside", "UnitRemoved(Gone) outside",
                                      "UnitRenamed(Old, New) outside", "UnitRenamed(Old, New) outside",
                                      "UnitChanged(Unit1) outside", "UnitChanged(Unit1) outside", "Modified outside",
                                      "Modified outside", "ProjectClosing outside", "ProjectClosing outside"}),
            events.lines);
  // Sinks' statuses are in the journal; the sinks' own calls on the unit are journaled too.
  const auto journal = host.Journal();
  ASSERT_LE(2u, journal.size());
  EXPECT_EQ("IPTTestEvents.TestEnded", journal[1].Text());
  // Entry 0 is the first sink's TestEnded and entry 1 the second's, which was set to fail. A
  // failing sink does not keep later notifications from reaching it.
  EXPECT_EQ(E_FAIL, journal[1].status);
  EXPECT_EQ(std::vector<std::string>({"IPTUnitEvents.UnitCreated(unit1)", "IPTUnitEvents.UnitCreated(unit1)",
                                      "IPTUnitEvents.UnitRemoved(Gone)", "IPTUnitEvents.UnitRemoved(Gone)",
                                      "IPTUnitEvents.UnitRenamed(Old, New)", "IPTUnitEvents.UnitRenamed(Old, New)"}),
            host.Calls("IPTUnitEvents."));
  // Two sinks each ask for the name in UnitCreated and in UnitChanged, which makes four. The
  // removed and renamed names belong to no unit of this host.
  EXPECT_EQ(4, host.CallCount("IPTUnit.Name"));
  for (auto* sink : {first.Get(), second.Get()}) {
    for (const GUID& iid : RegistrationOrder) manager->UnregisterSink(iid, sink->Unknown());
    EXPECT_EQ(1, sink->References());
  }
}

}  // namespace
