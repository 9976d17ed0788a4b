// The run-list window docked in a container of the test host, with a sink that hands the
// host's test reports to the window as the plug-in object does. One host and one container
// serve the whole executable (destroying a shown top-level window is slow under Wine); every
// test gets a window of its own in that container.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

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
#include "tests/support/ClasslibSupport.h"
#include "tests/support/TestStartSink.h"
#include "tests/support/WindowHelpers.h"
#include "window/fmZentrel.h"

namespace enginetest {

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
                   const std::string& endProc = {}, const std::string& startUnit = {}, const std::string& endUnit = {});
  // Presses the Run button as the user does: through its window, so that an error goes to the
  // Application. Without the pump the panel paints only once the test lets it.
  void ClickRun(bool pump = true);

  static std::vector<std::string> Texts(classlib::TreeList& list, int column) {
    return testsupport::Texts(list, column);
  }
  static std::vector<int> Images(classlib::TreeList& list) { return testsupport::Images(list); }
  // Names of the unit tree's top-level nodes.
  std::vector<std::string> TreeUnits() const { return testsupport::TreeUnits(*form); }
  // Host objects that something still holds, beside the manager and the container.
  std::vector<std::string> HeldObjects() const;
  // The journal's entries from `from` on, as text.
  std::vector<std::string> JournalFrom(size_t from) const;

  testhost::Host& host;
  classlib::ComPtr<vuriro::IPTContainer>& container;
  testsupport::TestDockForm& dockForm;
  // Hands the host's test reports to the window as the plug-in object does.
  testsupport::TestStartSink& sink;
  classlib::Owned<TfrmZentrel> form;
  testsupport::CaughtExceptions caught;
  std::vector<std::string>& shownErrors = caught.messages;

 public:
  HostedWindowTest();
};

}  // namespace enginetest
