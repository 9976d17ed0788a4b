// A dock form for tests of the hosted-window base class: the part of the plug-in object that
// the window calls (its container, the help-context filter), as a real COM object with a
// journal of those calls and failures to order. The test owns it; its count shows only who else
// holds it (testsinks::DockForm, by contrast, frees itself).
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "classlib/Com.h"
#include "host/VUriro_TLB.h"
#include "tests/support/Sinks.h"

namespace testsupport {

class TestDockForm : public testsinks::DockForm {
 public:
  explicit TestDockForm(classlib::ComPtr<vuriro::IPTContainer> container) : container_(std::move(container)) {}

  // Calls the window made: "GetContainer", "Caption", "GetHelpContextFilter",
  // "SetHelpContextFilter(0)".
  std::vector<std::string> journal;
  LONG helpContextFilter = 0;

  void SetContainer(classlib::ComPtr<vuriro::IPTContainer> container) { container_ = std::move(container); }
  // The n-th next call of the operation fails with the status, leaving the description as
  // error information.
  void Fail(const std::string& operation, int n, HRESULT status, std::wstring description) {
    failures_[operation] = {n, status, std::move(description)};
  }
  LONG References() const { return references_; }

  // The base answers QueryInterface, IDispatch and the rest of the plug-in object; the count
  // here only shows who holds this object, which the test owns.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&references_)); }

  // What the window calls.
  HRESULT STDMETHODCALLTYPE GetContainer(vuriro::IPTContainer** container) override {
    *container = nullptr;
    if (HRESULT failed = Record("GetContainer"); FAILED(failed)) return failed;
    return container_.CopyTo(container);
  }
  HRESULT STDMETHODCALLTYPE GetHelpContextFilter(LONG* filter) override {
    *filter = 0;
    if (HRESULT failed = Record("GetHelpContextFilter"); FAILED(failed)) return failed;
    *filter = helpContextFilter;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHelpContextFilter(LONG filter) override {
    if (HRESULT failed = Record("SetHelpContextFilter(" + std::to_string(filter) + ")"); FAILED(failed)) return failed;
    helpContextFilter = filter;
    return S_OK;
  }

  // The plug-in's caption, which windows ask for when they save, load and run.
  HRESULT STDMETHODCALLTYPE Caption(BSTR* caption) override {
    *caption = nullptr;
    if (HRESULT failed = Record("Caption"); FAILED(failed)) return failed;
    *caption = SysAllocString(L"Zentrel");
    return S_OK;
  }

 private:
  struct Failure {
    int n;
    HRESULT status;
    std::wstring description;
  };

  HRESULT Record(const std::string& call) {
    journal.push_back(call);
    const std::string operation = call.substr(0, call.find('('));
    auto it = failures_.find(operation);
    if (it == failures_.end() || --it->second.n > 0) return S_OK;
    const Failure failure = it->second;
    failures_.erase(it);
    classlib::ComPtr<ICreateErrorInfo> create;
    CreateErrorInfo(create.Out());
    create->SetDescription(const_cast<LPOLESTR>(failure.description.c_str()));
    classlib::ComPtr<IErrorInfo> info;
    create.As(IID_IErrorInfo, &info);
    SetErrorInfo(0, info.Get());
    return failure.status;
  }

  classlib::ComPtr<vuriro::IPTContainer> container_;
  std::map<std::string, Failure> failures_;
  LONG references_ = 0;
};

}  // namespace testsupport
