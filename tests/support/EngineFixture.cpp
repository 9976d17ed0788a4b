#include "tests/support/EngineFixture.h"

#include "classlib/IniFile.h"
#include "tests/support/OwnDesktop.h"
#include "tests/support/RunListFileBuilder.h"

using namespace classlib;
using namespace vuriro;

namespace enginetest {

namespace {

struct Shared {
  testhost::Host host;
  ComPtr<IPTContainer> container;
  std::unique_ptr<testsupport::TestDockForm> dockForm;
  ComPtr<testsupport::TestStartSink> sink{new testsupport::TestStartSink};

  Shared() {
    container = host.CreateContainer({.width = 900, .height = 600});
    dockForm = std::make_unique<testsupport::TestDockForm>(container);
    HostManager = host.Manager();
    OleCheck(HostManager->RegisterSink(IID_IPTTestEvents, sink->Unknown()));
    OleCheck(HostManager->RegisterSink(IID_IPTLogEvents, sink->Unknown()));
  }
  ~Shared() {
    HostManager->UnregisterSink(IID_IPTTestEvents, sink->Unknown());
    HostManager->UnregisterSink(IID_IPTLogEvents, sink->Unknown());
    HostManager = nullptr;
    dockForm.reset();
    container = nullptr;
  }
};

std::unique_ptr<Shared>& TheShared() {
  static std::unique_ptr<Shared> shared;
  return shared;
}

Shared& Get() {
  if (!TheShared()) TheShared() = std::make_unique<Shared>();
  return *TheShared();
}

// The host goes before the program's statics do.
class SharedEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { TheShared().reset(); }
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new SharedEnvironment);

}  // namespace

HostedWindowTest::HostedWindowTest()
    : host(Get().host), container(Get().container), dockForm(*Get().dockForm), sink(*Get().sink.Get()) {}

void HostedWindowTest::SetUp() {
  host.ClearFaults();
  host.SetRunResult(0);
  host.SetLanguage(0);
  host.SetProjectOpen(true);
  for (const std::wstring& unit : host.UnitNames()) host.RemoveUnit(unit);
  try {
    form = TFormBaseChild::CreateDocked<TfrmZentrel>(&dockForm);
  } catch (const Exception& e) {
    FAIL() << "the window was not built: " << e.Message();
  }
  form->Show();
  Pump();
  sink.Reset();
  sink.handOver = testsupport::HandOverTo(*form);
  host.ClearJournal();
}

void HostedWindowTest::TearDown() {
  EXPECT_EQ(std::vector<std::string>{}, sink.raised) << "what escaped the test-start sink's hooks";
  sink.Reset();
  form.reset();
  Pump();
  // With the window gone nothing of the host is held but what the test itself holds.
  EXPECT_EQ(std::vector<std::string>{}, HeldObjects());
  EXPECT_EQ(std::vector<std::string>{}, host.Violations());
}

void HostedWindowTest::SetUnits(const std::vector<std::pair<std::wstring, std::vector<std::wstring>>>& units) {
  for (const std::wstring& unit : host.UnitNames()) host.RemoveUnit(unit);
  for (const auto& [name, lines] : units) host.AddUnit(name, lines);
  form->ActReload->Execute();
}

void HostedWindowTest::LoadRunList(const std::vector<RunItemSpec>& items, const std::string& startProc,
                                   const std::string& endProc, const std::string& startUnit,
                                   const std::string& endUnit) {
  testsupport::RunListContent content{.start = testsupport::StoredRoutine{startUnit, startProc},
                                      .end = testsupport::StoredRoutine{endUnit, endProc}};
  for (const RunItemSpec& item : items) {
    content.items.push_back({.unit = item.unitName,
                             .proc = item.procName,
                             .count = std::to_string(item.count),
                             .result = std::to_string(item.testID)});
  }
  IniFile ini("C:\\no such folder\\run list.ZRL");
  testsupport::FillRunList(ini, content);
  form->LoadFromIni(ini);
}

void HostedWindowTest::ClickRun(bool pump) {
  SendMessageA(form->BitBtn1->Handle(), BM_CLICK, 0, 0);
  if (pump) Pump();
}

std::vector<std::string> HostedWindowTest::HeldObjects() const {
  std::vector<std::string> held;
  for (const testhost::ObjectInfo& object : host.LiveObjects()) {
    if (object.kind != "IPTManager" && object.kind != "IPTContainer") held.push_back(object.kind + " " + object.name);
  }
  return held;
}

std::vector<std::string> HostedWindowTest::JournalFrom(size_t from) const {
  std::vector<std::string> texts;
  const std::vector<testhost::JournalEntry> journal = host.Journal();
  for (size_t i = from; i < journal.size(); ++i) texts.push_back(journal[i].Text());
  return texts;
}

}  // namespace enginetest
