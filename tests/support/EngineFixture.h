// The run-list window docked in a container of the test host, with a sink that hands the
// host's test reports to the window as the plug-in object does. One host and one container
// serve the whole executable (destroying a shown top-level window is slow under Wine); every
// test gets a window of its own in that container.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Actions.h"
#include "classlib/Application.h"
#include "classlib/Com.h"
#include "classlib/StdControls.h"
#include "classlib/TreeList.h"
#include "host/VUriro_TLB.h"
#include "testhost/Host.h"
#include "tests/support/DockFormFixture.h"
#include "tests/support/Sinks.h"
#include "window/fmZentrel.h"

namespace enginetest {

struct SinkEvents {
  testsinks::Events events;  // what the sink notes of the notifications it does not handle here
};

// Counts a test's errors and warnings from its start and gives them to the window at its end,
// as the plug-in object does. Tests hook into the moments while the host runs a wrapper to
// look at the window then.
class TestSink : private SinkEvents, public testsinks::Sink {
 public:
  TestSink() : Sink(events) {}

  TfrmZentrel* form = nullptr;
  std::function<void()> onStarted;
  std::function<void()> onEnded;    // before the window hears of the end
  std::vector<std::string> raised;  // what escaped the window, which the sink answers E_FAIL for

  void Reset();

  HRESULT STDMETHODCALLTYPE TestStarted(BSTR testName) override;
  HRESULT STDMETHODCALLTYPE TestEnded() override;
  HRESULT STDMETHODCALLTYPE WarningAdded() override;
  HRESULT STDMETHODCALLTYPE ErrorAdded() override;

 private:
  HRESULT Guarded(const std::function<void()>& body);

  std::string name_;
  int32_t errors_ = 0;
  int32_t warnings_ = 0;
};

// A run-list row as a run-list file describes it.
struct RunItemSpec {
  std::string unitName;
  std::string procName;
  int32_t count = 1;
  int32_t testID = 0;
};

class HostedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void Pump() { classlib::Application::ProcessMessages(); }

  // The project's units, replacing all it had; the unit tree is rebuilt from them.
  void SetUnits(const std::vector<std::pair<std::wstring, std::vector<std::wstring>>>& units);
  // Fills the run list and the start and end routines through the run-list reader, from a
  // file that never reaches the disk. Empty names leave the field blank.
  void LoadRunList(const std::vector<RunItemSpec>& items, const std::string& startProc = {},
                   const std::string& endProc = {}, const std::string& startUnit = {},
                   const std::string& endUnit = {});
  // Presses the Run button as the user does: through its window, so that an error goes to the
  // Application. Without the pump the panel paints only once the test lets it.
  void ClickRun(bool pump = true);

  static std::vector<std::string> Texts(classlib::TreeList& list, int column);
  static std::vector<int> Images(classlib::TreeList& list);
  // Names of the unit tree's top-level nodes.
  std::vector<std::string> TreeUnits() const;
  // Host objects that something still holds, beside the manager and the container.
  std::vector<std::string> HeldObjects() const;
  // The journal's entries from `from` on, as text.
  std::vector<std::string> JournalFrom(size_t from) const;

  testhost::Host& host;
  classlib::ComPtr<vuriro::IPTContainer>& container;
  testsupport::TestDockForm& dockForm;
  TestSink& sink;
  classlib::Owned<TfrmZentrel> form;
  std::vector<std::string> shownErrors;

 public:
  HostedWindowTest();

 private:
  classlib::Application::ExceptionCatcher previousCatcher_;
};

}  // namespace enginetest
