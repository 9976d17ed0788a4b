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
#include "tests/DockFormFixture.h"
#include "window/fmZentrel.h"

namespace enginetest {

// Counts a test's errors and warnings from its start and gives them to the window at its end.
// Tests hook into the moments while the host runs a wrapper to look at the window then.
class TestSink : public vuriro::IPTTestEvents, public vuriro::IPTLogEvents {
 public:
  TfrmZentrel* form = nullptr;
  std::function<void()> onStarted;
  std::function<void()> onEnded;   // before the window hears of the end
  std::vector<std::string> raised;  // what escaped the window, which the sink answers E_FAIL for

  void Reset() {
    form = nullptr;
    onStarted = nullptr;
    onEnded = nullptr;
    raised.clear();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  // The executable owns the sink; the count only shows who holds it.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&references_)); }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IPTTestEvents
  HRESULT STDMETHODCALLTYPE Position3() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Position4() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Position5() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Position6() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE TestStarted(BSTR testName) override;
  HRESULT STDMETHODCALLTYPE TestEnded() override;
  HRESULT STDMETHODCALLTYPE Position9() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Position10() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Position11(LONG) override { return S_OK; }

  // IPTLogEvents
  HRESULT STDMETHODCALLTYPE WarningAdded() override;
  HRESULT STDMETHODCALLTYPE ErrorAdded() override;

 private:
  HRESULT Guarded(const std::function<void()>& body);

  volatile LONG references_ = 0;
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
  // Application.
  void ClickRun();

  static std::vector<std::string> Texts(classlib::TreeList& list, int column);
  static std::vector<int> Images(classlib::TreeList& list);
  // Names of the unit tree's top-level nodes.
  std::vector<std::string> TreeUnits() const;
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
