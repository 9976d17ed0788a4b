// Starting and finishing the plug-in through its exports, with the test host's journal.
#include "tests/support/PlugInFixture.h"

using classlib::ComPtr;
using testhost::Host;
using namespace plugintest;

namespace {

// Joins expected journals in the order given. A full start, for example, is one entry for position
// 73, six registrations and two panel entries, nine in all.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Takes the list by value, so the caller's full sequence survives each cut. `n` must not exceed
// the list's size, since resize would then pad it with empty strings that no journal matches.
std::vector<std::string> FirstN(std::vector<std::string> calls, size_t n) {
  calls.resize(n);
  return calls;
}

TEST_F(PlugInTest, StartRegistersSixSinksInOrderAndDocksTheObject) {
  const ComPtr<IUnknown> manager(host->Manager().Get());
  EXPECT_EQ(-1, dll.Init(manager.Get()));

  EXPECT_EQ(Concat({{"IPTManager.Position73"},
                    SinkCalls("RegisterSink"),
                    {"IPTManager.ServiceByName(Panels)", "IPTPanels.AddDockForm"}}),
            host->Calls());
  // The list is checked for exactly one form before forms[0] is read; ASSERT leaves the test here
  // instead of indexing an empty vector.
  const auto forms = host->DockForms();
  ASSERT_EQ(1u, forms.size());
  // COM lets two interface pointers be compared for identity only through IUnknown, so this
  // pointer stands for the object in the sink checks below. Asking it for IPTDockForm must lead
  // back to the pointer the host holds.
  const ComPtr<IUnknown> identity = Query<IUnknown>(forms[0], IID_IUnknown);
  ASSERT_TRUE(identity);
  EXPECT_EQ(forms[0].Get(), Query<vuriro::IPTDockForm>(identity, vuriro::IID_IPTDockForm).Get());

  const auto sinks = host->Sinks();
  ASSERT_EQ(SinkIds().size(), sinks.size());
  for (size_t i = 0; i < sinks.size(); ++i) {
    EXPECT_TRUE(IsEqualGUID(SinkIds()[i], sinks[i].iid)) << i;
    EXPECT_EQ(identity.Get(), sinks[i].sink.Get()) << "registered as the object's one IUnknown";
  }
  // The manager is kept by the library, the interface of position 73 held, the panel service let go.
  EXPECT_EQ(2, host->References(manager.Get()));
  // Without this flag the loop would also pass when no position 73 object is alive at all.
  bool heldSeen = false;
  for (const testhost::ObjectInfo& object : host->LiveObjects()) {
    EXPECT_NE("IPTPanels", object.kind);
    if (object.kind == "Position73") {
      heldSeen = true;
      EXPECT_EQ(1, object.references);
    }
  }
  EXPECT_TRUE(heldSeen);
}

// `n` counts only calls of the failing operation, from 1, while `calls` counts the whole journal.
// When the third registration is refused, the journal holds position 73 plus three registrations,
// so 4 entries, and 2 sinks are registered.
struct FailedStartCase {
  const char* name;
  const char* failing;  // the host operation that fails, nullptr: none
  int n;
  size_t calls;  // journal entries, the failing one included
  size_t registrations;
};

TEST_F(PlugInTest, FailedStartAnswersZeroAndKeepsWhatWasDone) {
  const FailedStartCase cases[] = {
      {"position 73 refused", "IPTManager.Position73", 1, 1, 0},
      {"first registration refused", "IPTManager.RegisterSink", 1, 2, 0},
      {"third registration refused", "IPTManager.RegisterSink", 3, 4, 2},
      {"no panel service", "IPTManager.ServiceByName", 1, 8, 6},
      {"dock form refused", "IPTPanels.AddDockForm", 1, 9, 6},
  };
  // The journal of a start that succeeds. A failed start must show a prefix of it, which proves
  // both the order and that nothing is called after the failure, not even to undo earlier
  // registrations.
  const std::vector<std::string> all = Concat({{"IPTManager.Position73"},
                                               SinkCalls("RegisterSink"),
                                               {"IPTManager.ServiceByName(Panels)", "IPTPanels.AddDockForm"}});
  for (const FailedStartCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new host, so sinks, journal entries and the prepared failure of the case
    // before cannot leak into this one.
    host.emplace();
    host->FailCall(c.failing, c.n, E_ACCESSDENIED, L"Refused.");
    EXPECT_EQ(0, dll.Init(host->Manager().Get()));
    EXPECT_EQ(FirstN(all, c.calls), host->Calls());
    EXPECT_EQ(E_ACCESSDENIED, host->Journal().back().status);
    EXPECT_EQ(c.registrations, host->Sinks().size());
    EXPECT_TRUE(host->DockForms().empty());
    EXPECT_FALSE(TakeErrorDescription()) << "the start sets no error information";
  }
  host.emplace();
  EXPECT_TRUE(host->Violations().empty());
}

TEST_F(PlugInTest, StartWithoutAManagerAnswersZeroAndCallsNothing) {
  EXPECT_EQ(0, dll.Init(nullptr));
  // A container is a live COM object of the wrong kind, so this start has to be turned down by
  // what the object supports, not by a null check.
  const ComPtr<vuriro::IPTContainer> notAManager = host->CreateContainer();
  EXPECT_EQ(0, dll.Init(notAManager.Get()));
  EXPECT_TRUE(host->Calls().empty());
  EXPECT_TRUE(host->Sinks().empty());
  EXPECT_EQ(1, host->References(notAManager.Get())) << "the argument's reference is given back";

  // Finishing after such a start has no host to talk to.
  dll.Finalize();
  EXPECT_TRUE(host->Calls().empty());
}

TEST_F(PlugInTest, FinalizeUnregistersInOrderRemovesTheDockFormAndReleasesTheHeldInterface) {
  const ComPtr<IUnknown> manager(host->Manager().Get());
  {
    // The inner scope drops the test's own reference to the dock form before the finish, so the
    // test does not keep the object alive.
    const ComPtr<vuriro::IPTDockForm> form = Start();
    ASSERT_TRUE(form);
  }
  // Drops the entries of the start, so that the comparison below sees the finish alone.
  host->ClearJournal();
  dll.Finalize();

  EXPECT_EQ(Concat({SinkCalls("UnregisterSink"), {"IPTManager.ServiceByName(Panels)", "IPTPanels.RemoveDockForm"}}),
            host->Calls());
  EXPECT_TRUE(host->Sinks().empty());
  EXPECT_TRUE(host->DockForms().empty());
  // What stays is the library's reference to the manager, given back when it is unloaded.
  const auto live = host->LiveObjects();
  ASSERT_EQ(1u, live.size());
  EXPECT_EQ("IPTManager", live[0].kind);
  EXPECT_EQ(2, host->References(manager.Get()));
  dll.Unload();
  EXPECT_EQ(1, host->References(manager.Get()));
  EXPECT_TRUE(host->Violations().empty());
}

// With the fourth unregistration failing, three have gone through: 4 journal entries, 6 - 3 = 3
// sinks left, and the dock form still in place because its removal comes last.
struct FailedFinishCase {
  const char* name;
  const char* failing;
  int n;
  size_t calls;  // journal entries, the failing one included
  size_t sinksLeft;
  size_t dockFormsLeft;
};

TEST_F(PlugInTest, FinalizeStopsAtTheFirstFailingCallAndKeepsItsState) {
  const FailedFinishCase cases[] = {
      {"first unregistration", "IPTManager.UnregisterSink", 1, 1, 6, 1},
      {"fourth unregistration", "IPTManager.UnregisterSink", 4, 4, 3, 1},
      {"panel service", "IPTManager.ServiceByName", 1, 7, 0, 1},
      {"dock form removal", "IPTPanels.RemoveDockForm", 1, 8, 0, 1},
  };
  const std::vector<std::string> all =
      Concat({SinkCalls("UnregisterSink"), {"IPTManager.ServiceByName(Panels)", "IPTPanels.RemoveDockForm"}});
  for (const FailedFinishCase& c : cases) {
    SCOPED_TRACE(c.name);
    host.emplace();
    Start();
    host->ClearJournal();
    host->FailCall(c.failing, c.n, E_FAIL, L"Not now.");
    dll.Finalize();
    EXPECT_EQ(FirstN(all, c.calls), host->Calls());
    EXPECT_EQ(c.sinksLeft, host->Sinks().size());
    EXPECT_EQ(c.dockFormsLeft, host->DockForms().size());
    bool held = false;
    for (const auto& object : host->LiveObjects()) held = held || object.kind == "Position73";
    EXPECT_TRUE(held) << "the held interface stays until a finish gets through";

    // The object and the held interface were kept, so a later finish completes the work.
    host->ClearJournal();
    // The second finish starts over instead of resuming: all eight calls are expected even where
    // some sinks were already unregistered. The prepared failure hits only the n-th call, so it
    // does not strike again here.
    dll.Finalize();
    EXPECT_EQ(all, host->Calls());
    EXPECT_TRUE(host->Sinks().empty());
    EXPECT_TRUE(host->DockForms().empty());
    for (const auto& object : host->LiveObjects()) EXPECT_EQ("IPTManager", object.kind);
  }
}

// The start fails before there is an object, yet the manager is already kept. The finish therefore
// still runs its full sequence, unlike after a start without a manager, and the host answers S_OK
// to each call.
TEST_F(PlugInTest, FinalizeAfterAStartThatFailedBeforeTheObjectPassesNone) {
  host->FailCall("IPTManager.Position73", 1, E_FAIL, L"No.");
  EXPECT_EQ(0, dll.Init(host->Manager().Get()));
  host->ClearJournal();
  dll.Finalize();
  EXPECT_EQ(Concat({SinkCalls("UnregisterSink"), {"IPTManager.ServiceByName(Panels)", "IPTPanels.RemoveDockForm"}}),
            host->Calls());
  for (const testhost::JournalEntry& entry : host->Journal()) EXPECT_EQ(S_OK, entry.status) << entry.Text();
}

TEST_F(PlugInTest, UnloadingGivesBackTheManagerAndAHeldInterfaceStillHeld) {
  const ComPtr<IUnknown> manager(host->Manager().Get());
  // Refused at once, so the new object is nowhere registered and dies with the start.
  host->FailCall("IPTManager.RegisterSink", 1, E_FAIL, L"No.");
  EXPECT_EQ(0, dll.Init(manager.Get()));
  EXPECT_EQ(2u, host->LiveObjects().size());  // the manager and the held interface
  // Unloads without a finish in between, so the unloading alone must release both the manager and
  // the position 73 interface.
  dll.Unload();
  const auto live = host->LiveObjects();
  ASSERT_EQ(1u, live.size());
  EXPECT_EQ(1, host->References(manager.Get())) << "only the test's own reference is left";
  EXPECT_TRUE(host->Violations().empty());
}

TEST_F(PlugInTest, SecondStartReplacesManagerAndHeldInterface) {
  Host second;
  const ComPtr<IUnknown> firstManager(host->Manager().Get());
  Start();
  // No finish comes between the two starts. The library's references move to the second host, but
  // the first host keeps its six sinks and its dock form.
  EXPECT_EQ(-1, dll.Init(second.Manager().Get()));
  EXPECT_EQ(1, host->References(firstManager.Get()));
  for (const auto& object : host->LiveObjects()) EXPECT_NE("Position73", object.kind);
  EXPECT_EQ(6u, second.Sinks().size());
  EXPECT_EQ(1u, second.DockForms().size());
  // Both objects are alive here, each held by its own host, so different IUnknown pointers do
  // prove two objects and not a reused address.
  EXPECT_NE(Query<IUnknown>(host->DockForms()[0], IID_IUnknown).Get(),
            Query<IUnknown>(second.DockForms()[0], IID_IUnknown).Get())
      << "a second object";
  dll.Finalize();
  EXPECT_TRUE(second.Sinks().empty());
  EXPECT_EQ(6u, host->Sinks().size()) << "the first object is not the module's any more";
}

}  // namespace
