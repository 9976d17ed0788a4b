// zentrel.dll loaded as the host loads it, started with the test host.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "classlib/Com.h"
#include "host/VUriro_TLB.h"
#include "tests/support/OwnDesktop.h"
#include "tests/support/Sinks.h"
#include "plugin/ZentrelLib_TLB.h"
#include "testhost/Host.h"
#include "testhost/PlugInLibrary.h"

namespace plugintest {

// The library, reached only through its exports.
using ZentrelDll = testhost::PlugInLibrary;

inline std::string GuidText(const GUID& guid) {
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return classlib::ToAnsi(std::wstring(text));
}

// The six registrations, in their order.
inline const std::vector<GUID>& SinkIds() {
  static const std::vector<GUID> ids = {vuriro::IID_IPTProjectEvents,    vuriro::IID_IPTUnitEvents,
                                        vuriro::IID_HostReservedSink,    vuriro::IID_IPTTestEvents,
                                        vuriro::IID_IPTUnitChangeEvents, vuriro::IID_IPTLogEvents};
  return ids;
}

inline std::vector<std::string> SinkCalls(const char* operation) {
  std::vector<std::string> calls;
  for (const GUID& iid : SinkIds()) calls.push_back(std::string("IPTManager.") + operation + "(" + GuidText(iid) + ")");
  return calls;
}

template <class I, class U>
classlib::ComPtr<I> Query(const classlib::ComPtr<U>& object, const GUID& iid) {
  classlib::ComPtr<I> result;
  object.As(iid, &result);
  return result;
}

// The description of the thread's error information, none when there is none.
inline std::optional<std::wstring> TakeErrorDescription() { return testsinks::TakeErrorInfoDescription(); }

// One call of a table of cases.
struct NamedCall {
  const char* name;
  std::function<HRESULT()> call;
};

class PlugInTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dll.Loaded()) << GetLastError(); }

  // Starts the plug-in with the host's manager and answers the dock form the panels got.
  classlib::ComPtr<vuriro::IPTDockForm> Start() {
    EXPECT_EQ(-1, dll.Init(host->Manager().Get()));
    const auto forms = host->DockForms();
    EXPECT_EQ(1u, forms.size());
    return forms.empty() ? nullptr : forms.front();
  }

  ZentrelDll dll;                                     // unloaded last,
  std::optional<testhost::Host> host{std::in_place};  // after the host has let go of the plug-in
};

// Started and given a container of the test host, so that the plug-in object has its window;
// the host frees the window at the end.
class DockedPlugInTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    form = Start();
    ASSERT_TRUE(form);
    container = host->CreateContainer();
    ASSERT_EQ(S_OK, form->SetContainer(container.Get()));
  }
  void TearDown() override {
    if (form) form->DestroyForm();
  }

  classlib::ComPtr<vuriro::IPTDockForm> form;
  classlib::ComPtr<vuriro::IPTContainer> container;
};

}  // namespace plugintest
