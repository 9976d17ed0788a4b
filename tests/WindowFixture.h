// The run-list window docked in a real container of the test host, as the plug-in object
// builds it, with the host's manager in HostManager.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classlib/Actions.h"
#include "classlib/Application.h"
#include "classlib/Menus.h"
#include "classlib/StdControls.h"
#include "classlib/TreeList.h"
#include "testhost/Host.h"
#include "tests/DockFormFixture.h"
#include "window/fmZentrel.h"

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HostManager = host.Manager();
    container = host.CreateContainer({.width = 900, .height = 600});
    dockForm = std::make_unique<testsupport::TestDockForm>(container);
    previousCatcher = classlib::Application::SetExceptionCatcher(
        [this](const std::string& message) { shownErrors.push_back(message); });
    try {
      form = TFormBaseChild::CreateDocked<TfrmZentrel>(dockForm.get());
    } catch (const classlib::Exception& e) {
      FAIL() << "the window was not built: " << e.Message();
    }
    form->Show();
    Pump();
  }
  void TearDown() override {
    form.reset();
    classlib::Application::SetExceptionCatcher(previousCatcher);
    HostManager = nullptr;
  }

  static void Pump() { classlib::Application::ProcessMessages(); }

  // Text of a row's cells.
  static std::vector<std::string> Texts(classlib::TreeList& list, int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.Count(); ++i) texts.push_back(list.Items(i)->Text(column));
    return texts;
  }

  testhost::Host host;
  classlib::ComPtr<vuriro::IPTContainer> container;
  std::unique_ptr<testsupport::TestDockForm> dockForm;
  classlib::Owned<TfrmZentrel> form;
  std::vector<std::string> shownErrors;
  classlib::Application::ExceptionCatcher previousCatcher;
};
