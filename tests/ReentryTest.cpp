// A host that calls back from inside its own calls. The host handles messages inside its calls,
// so a notification or a dock-form call can come at any call the plug-in makes. This program's
// freed blocks keep a pattern (FreedMemoryGuard.cpp): reading a freed run item or window faults.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "classlib/Actions.h"
#include "classlib/Dialogs.h"
#include "classlib/StdControls.h"
#include "classlib/TreeList.h"
#include "tests/support/ClasslibSupport.h"
#include "tests/support/FreedMemoryGuard.h"
#include "tests/support/NotifyFixture.h"
#include "tests/support/PlugInFixture.h"

using namespace classlib;
using namespace notifytest;

namespace {

class ReentryTest : public NotifyTest {
 protected:
  // The project of every case: one unit with two routines, a run list of one of them with the
  // other as its start routine, stored in the results file and opened.
  void Prepare() {
    Host().SetProject(ToWide(ProjectFile()), ToWide(Folder()), 0);
    for (const std::wstring& unit : Host().UnitNames()) Host().RemoveUnit(unit);
    AddUnit(L"Checks", UnitLines({{L"Setup"}, {L"Warns", 0, 1}}));
    Open({.start = StoredItem{"Checks", "Setup"}, .items = {{"Checks", "Warns"}}});
    ASSERT_EQ(1, Form().dxTreeList1->Count());
  }

  // Statuses of the plug-in's methods: a failure carries error information. A processor
  // exception (a read of freed memory among them) gives E_UNEXPECTED without it.
  static void ExpectNoFault(HRESULT status, const std::string& where) {
    if (SUCCEEDED(status)) return;
    EXPECT_TRUE(plugintest::TakeErrorDescription())
        << where << ": " << std::hex << status << " without error information";
  }
  static void ExpectNoFault(const std::vector<HRESULT>& statuses, const std::string& where) {
    for (HRESULT status : statuses) ExpectNoFault(status, where);
  }

  // Runs an action of the window as a button or menu entry would, its error as the class
  // library shows it.
  void Execute(Action* TfrmZentrel::*action) {
    try {
      (Form().*action)->Execute();
    } catch (const Exception& e) {
      escaped.push_back(e.Message());
    }
  }

  // The host's objects that still count references, besides the manager that HostManager holds;
  // once the plug-in object has gone, only the containers, each held by the test alone.
  std::vector<std::string> LeftOver() {
    std::vector<std::string> left;
    for (const testhost::ObjectInfo& live : Host().LiveObjects()) {
      if (live.kind != "IPTManager")
        left.push_back(live.kind + " " + live.name + " " + std::to_string(live.references));
    }
    return left;
  }
  // The shared container and the test's other container, each held by its holder alone.
  std::vector<std::string> OnlyTheContainersHeld() {
    std::vector<std::string> held;
    for (vuriro::IPTContainer* container : {Container().Get(), other_.Get()}) {
      if (!container) continue;
      HWND window = nullptr;
      container->Window(&window);
      char name[24];
      std::snprintf(name, sizeof name, "0x%08lX", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)));
      held.push_back(std::string("IPTContainer ") + name + " 1");
    }
    return held;
  }
  // Another container than the shared one, made once for the test: destroying a shown top-level
  // window costs seconds under Wine.
  vuriro::IPTContainer* OtherContainer() {
    if (!other_) other_ = Host().CreateContainer({.width = 500, .height = 400, .title = L"Other container"});
    return other_.Get();
  }

  // A new plug-in object with a window for the case, its project prepared.
  void Fresh(bool shown) {
    MakePlugIn(NotificationIds(), false);
    ASSERT_EQ(S_OK, object->DockForm()->SetContainer(Container().Get()));
    if (shown) {
      ASSERT_EQ(S_OK, object->DockForm()->SetVisible(VARIANT_TRUE));
      Pump();
    }
    Prepare();
    escaped.clear();
  }

  HWND ContainerWindow() {
    HWND window = nullptr;
    Container()->Window(&window);
    return window;
  }

 private:
  ComPtr<vuriro::IPTContainer> other_;
};

struct Scenario {
  std::string name;
  std::function<void()> act;
  bool shown = false;  // only the dock form's window operations need a shown window
  std::function<void()> setup = [this] {};
};

struct CallBack {
  std::string name;
  std::function<void()> run;
};

}  // namespace

// For each host call that the plug-in makes in a run, in the unit tree's operations, in the
// run-list check, in Save and Load, in each project notification, in the dock form's window
// operations and in a double-click on a result, the host calls back there with each of four calls. Whatever it frees,
// nothing reads freed memory, every status that fails carries its error, and once the host lets go nothing of the
// plug-in or the host is left.
TEST_F(ReentryTest, AnyHostCallMayCallBackWithAProjectCloseAUnitRemovalAFreedOrANewWindow) {
  const std::vector<Scenario> scenarios = {
      {"Run", [this] { Execute(&TfrmZentrel::ActRun); }},
      {"Reload Units", [this] { Execute(&TfrmZentrel::ActReload); }},
      {"Save",
       [this] {
         testsupport::DialogAnswer answer(Folder() + "\\Saved.zrl");
         Execute(&TfrmZentrel::ActSave);
       }},
      {"Load",
       [this] {
         testsupport::DialogAnswer answer(ResultsFile());
         Execute(&TfrmZentrel::ActLoad);
       }},
      {"Double-click on a result",
       [this] {
         TfrmZentrel& form = Form();
         const Form::InUse inUse(form);  // as the list's window procedure holds it
         try {
           form.dxTreeList2DblClick(*form.dxTreeList2);
         } catch (const Exception& e) {
           escaped.push_back(e.Message());
         }
       },
       false,
       [this] {
         Execute(&TfrmZentrel::ActRun);
         ASSERT_EQ(1, Form().dxTreeList2->Count());
         Form().dxTreeList2->SetFocusedNode(Form().dxTreeList2->Items(0));
       }},
      {"UnitAdded", [this] { ExpectNoFault(Host().Notify().UnitAdded(L"Checks"), "UnitAdded"); }},
      {"UnitChanged", [this] { ExpectNoFault(Host().Notify().UnitChanged(L"Checks"), "UnitChanged"); }},
      {"UnitRemoved",
       [this] {
         Host().RemoveUnit(L"Checks");
         ExpectNoFault(Host().Notify().UnitRemoved(L"Checks"), "UnitRemoved");
       }},
      {"ProjectOpened", [this] { ExpectNoFault(Host().Notify().ProjectOpened(), "ProjectOpened"); }},
      {"ProjectClosing", [this] { ExpectNoFault(Host().Notify().ProjectClosing(), "ProjectClosing"); }},
      {"AttachWindow",
       [this] {
         HWND window = nullptr;
         ExpectNoFault(object->DockForm()->AttachWindow(nullptr, &window), "AttachWindow");
       },
       true},
      {"SetVisible", [this] { ExpectNoFault(object->DockForm()->SetVisible(VARIANT_TRUE), "SetVisible"); }, false},
      {"SetParentWindow",
       [this] { ExpectNoFault(object->DockForm()->SetParentWindow(ContainerWindow()), "SetParentWindow"); }, true,
       [this] { ASSERT_EQ(S_OK, object->DockForm()->DetachWindow()); }},
      {"DetachWindow", [this] { ExpectNoFault(object->DockForm()->DetachWindow(), "DetachWindow"); }, true},
      {"DestroyForm", [this] { ExpectNoFault(object->DockForm()->DestroyForm(), "DestroyForm"); }, true},
      {"SetContainer", [this] { ExpectNoFault(object->DockForm()->SetContainer(OtherContainer()), "SetContainer"); },
       true},
  };
  const std::vector<CallBack> callBacks = {
      {"ProjectClosed", [this] { ExpectNoFault(Host().Notify().ProjectClosed(), "ProjectClosed"); }},
      {"UnitRemoved of the item's unit",
       [this] {
         if (!Host().UnitNames().empty()) Host().RemoveUnit(L"Checks");
         ExpectNoFault(Host().Notify().UnitRemoved(L"Checks"), "UnitRemoved");
       }},
      {"DestroyForm", [this] { ExpectNoFault(object->DockForm()->DestroyForm(), "DestroyForm"); }},
      {"SetContainer with a new container",
       [this] { ExpectNoFault(object->DockForm()->SetContainer(OtherContainer()), "SetContainer"); }},
  };
  OtherContainer();
  const std::vector<std::string> left = OnlyTheContainersHeld();
  int cases = 0;
  for (const Scenario& scenario : scenarios) {
    // The scenario's host calls, each as the n-th call of its operation, from a run without
    // call-backs.
    std::vector<std::pair<std::string, int>> calls;
    Fresh(scenario.shown);
    scenario.setup();
    Host().ClearJournal();
    scenario.act();
    std::map<std::string, int> seen;
    for (const testhost::JournalEntry& entry : Host().Journal()) {
      if (IsHostCall(entry.operation)) calls.emplace_back(entry.operation, ++seen[entry.operation]);
    }
    LetGoOfPlugIn();
    ASSERT_FALSE(calls.empty()) << scenario.name << " calls the host";

    for (const auto& [operation, n] : calls) {
      for (const CallBack& callBack : callBacks) {
        SCOPED_TRACE(scenario.name + ", call " + std::to_string(n) + " of " + operation + ": " + callBack.name);
        Fresh(scenario.shown);
        scenario.setup();
        bool called = false;
        Host().CallBackAt(operation, n, [&] {
          called = true;
          callBack.run();
        });
        scenario.act();
        Pump();
        Host().ClearCallBacks();
        EXPECT_TRUE(called);
        LetGoOfPlugIn();
        EXPECT_EQ(left, LeftOver());
        EXPECT_EQ(std::vector<std::string>{}, Host().Violations());
        ++cases;
        if (HasFailure()) return;  // the first broken case tells enough
      }
    }
  }
  EXPECT_EQ(0u, freedmemory::OverwrittenBlocks()) << "something wrote into freed memory";
  EXPECT_LT(400, cases);
}

// The run-list check asks for each row's unit by its item's name; the host calls that find the
// unit collection come first and may free the item (here a project close empties the run list),
// so the name is read before them. A long name lives beside the item, where a copy read late
// would find the freed block's pattern too.
TEST_F(ReentryTest, TheRunListCheckReadsTheUnitNameBeforeTheHostMayFreeItsItem) {
  Host().SetProject(ToWide(ProjectFile()), ToWide(Folder()), 0);
  const std::string longName = "AUnitNameLongerThanAnyStringKeepsInside";
  Open({.items = {{longName, "Warns"}, {"Checks", "Setup"}}});
  for (const char* operation : {"IPTManager.Project", "IPTProject.Units"}) {
    SCOPED_TRACE(operation);
    Open({.items = {{longName, "Warns"}, {"Checks", "Setup"}}});
    ASSERT_EQ(2, Form().dxTreeList1->Count());
    // The check's first call of the operation: the calls before it in ProjectOpened come first.
    Host().ClearJournal();
    ASSERT_EQ(OneSuccess, Host().Notify().ProjectOpened());
    int n = 0, before = 0;
    for (const testhost::JournalEntry& entry : Host().Journal()) {
      if (entry.operation == operation) ++n;
      if (entry.operation == "IPTUnits.ItemByName") {
        before = n;
        break;
      }
    }
    ASSERT_GT(before, 0);
    bool called = false;
    Host().CallBackAt(operation, before, [&] {
      called = true;
      ExpectNoFault(Host().Notify().ProjectClosed(), "ProjectClosed");
    });
    Host().ClearJournal();
    ExpectNoFault(Host().Notify().ProjectOpened(), "ProjectOpened");
    Host().ClearCallBacks();
    EXPECT_TRUE(called);
    EXPECT_EQ(0, Form().dxTreeList1->Count());
    std::vector<std::string> asked;
    for (const testhost::JournalEntry& entry : Host().Journal())
      if (entry.operation == "IPTUnits.ItemByName") asked.push_back(entry.arguments);
    EXPECT_EQ(std::vector<std::string>{longName}, asked) << "the freed item's name, read before it went";
  }
  EXPECT_EQ(std::vector<std::string>{}, Host().Violations());
  EXPECT_EQ(0u, freedmemory::OverwrittenBlocks());
}

// A later start of the plug-in that failed leaves no host manager while this window lives: each
// route of the window to the host raises the one error that says so, in place of a processor
// exception inside a window procedure, where nothing would catch it.
TEST_F(ReentryTest, WithoutAHostManagerEveryRouteToTheHostRaisesOneClearError) {
  Prepare();
  const struct {
    const char* name;
    Action* TfrmZentrel::*action;
  } routes[] = {{"Run", &TfrmZentrel::ActRun},
                {"Reload Units", &TfrmZentrel::ActReload},
                {"Save", &TfrmZentrel::ActSave},
                {"Load", &TfrmZentrel::ActLoad}};
  const ComPtr<vuriro::IPTManager> manager = HostManager;
  testsupport::DialogAnswer answer(ResultsFile());
  for (const auto& route : routes) {
    SCOPED_TRACE(route.name);
    escaped.clear();
    HostManager = nullptr;
    Execute(route.action);
    HostManager = manager;
    EXPECT_EQ(std::vector<std::string>{"The host is not known"}, escaped);
    EXPECT_FALSE(Form().Running());
  }
  EXPECT_EQ(std::vector<std::wstring>{L"Checks"}, Host().UnitNames()) << "no temporary unit is left";

  // The notifications that reach the host answer that error.
  EXPECT_EQ(OneSuccess, Host().Notify().UnitAdded(L"Checks"));  // Reload Units emptied the tree
  const struct {
    const char* name;
    std::function<HRESULT()> notify;
  } notifications[] = {
      {"UnitChanged",
       [this] {
         Variant unused;
         return UnitChangeEvents()->UnitChanged(Bstr(L"Checks").Get(), unused.Get(), unused.Get(), unused.Get());
       }},
      {"ProjectOpened", [this] { return ProjectEvents()->ProjectOpened(); }},
      {"ProjectClosing", [this] { return ProjectEvents()->ProjectClosing(); }},
  };
  for (const auto& notification : notifications) {
    SCOPED_TRACE(notification.name);
    HostManager = nullptr;
    const HRESULT status = notification.notify();
    HostManager = manager;
    EXPECT_EQ(E_UNEXPECTED, status);
    const std::optional<std::wstring> description = plugintest::TakeErrorDescription();
    ASSERT_TRUE(description);
    EXPECT_EQ(L"The host is not known", *description);
  }
}

// The host may free the window while a file dialog's loop runs: Save writes nothing and Load
// leaves the lists as they were; the window goes when the action returns.
TEST_F(ReentryTest, SaveAndLoadStopWhenTheirWindowWasFreedWhileTheDialogWasOpen) {
  const std::string saved = Folder() + "\\Saved.zrl";
  for (Action* TfrmZentrel::*action : {&TfrmZentrel::ActSave, &TfrmZentrel::ActLoad}) {
    Fresh(true);
    StoredList other;
    other.items = {{"Checks", "Setup"}, {"Checks", "Warns"}};
    WriteStoredList(saved + ".other", other);
    const DialogSeam previous = SetDialogSeam([&](const DialogRequest&) -> std::optional<std::string> {
      EXPECT_EQ(S_OK, object->DockForm()->DestroyForm());
      return action == &TfrmZentrel::ActSave ? saved : saved + ".other";
    });
    TfrmZentrel& form = Form();
    {
      const Form::InUse outer(form);
      (form.*action)->Execute();
      EXPECT_TRUE(form.Released());
      EXPECT_EQ((std::vector<std::string>{"Warns"}), Texts(*form.dxTreeList1, 0)) << "the list stays";
    }
    SetDialogSeam(previous);
    EXPECT_FALSE(FileExists(saved));
    EXPECT_TRUE(escaped.empty());
    LetGoOfPlugIn();
    EXPECT_EQ(OnlyTheContainersHeld(), LeftOver());
  }
}

// A window the host freed while its run went on is not freed when the host frees a later window
// during that window's own run: each goes when its own run has ended.
TEST_F(ReentryTest, AFreedWindowStillRunningOutlivesTheNextWindowFreedDuringItsRun) {
  Fresh(true);
  bool nested = false;
  Host().CallBackAt("IPTRunner.Run", 1, [&] {
    EXPECT_EQ(S_OK, object->DockForm()->DestroyForm());
    EXPECT_EQ(S_OK, object->DockForm()->SetContainer(OtherContainer()));
    EXPECT_EQ(OneSuccess, Host().Notify().ProjectOpened());
    Host().CallBackAt("IPTRunner.Run", 1, [&] {
      nested = true;
      EXPECT_EQ(S_OK, object->DockForm()->DestroyForm());
    });
    Execute(&TfrmZentrel::ActRun);  // the second window's run
  });
  Execute(&TfrmZentrel::ActRun);
  EXPECT_TRUE(nested);
  EXPECT_EQ(2, Host().CallCount("IPTRunner.Run"));
  EXPECT_EQ(2, Host().CallCount("IPTUnits.Remove"));
  EXPECT_TRUE(escaped.empty()) << ::testing::PrintToString(escaped);
  EXPECT_EQ(nullptr, object->Form());
  LetGoOfPlugIn();
  EXPECT_EQ(OnlyTheContainersHeld(), LeftOver());
  EXPECT_EQ(std::vector<std::string>{}, Host().Violations());
}
