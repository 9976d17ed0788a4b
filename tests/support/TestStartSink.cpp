#include "tests/support/TestStartSink.h"

#include <exception>

namespace testsupport {

namespace {

// The plug-in's count: it wraps around instead of overflowing.
LONG Next(LONG count) { return static_cast<LONG>(static_cast<ULONG>(count) + 1u); }

std::string What() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

TestStartSink::TestStartSink(testsinks::Events& events, std::function<void()> started)
    : Sink(events), onStarted(std::move(started)), noting_(true) {}

// The base keeps a reference to the events: it is handed the member before it is built, and
// only uses it once the notifications come.
TestStartSink::TestStartSink() : Sink(unnoted_), noting_(false) {}

void TestStartSink::Reset() {
  onStarted = nullptr;
  onEnded = nullptr;
  handOver = nullptr;
  raised.clear();
}

HRESULT TestStartSink::Guarded(const std::function<void()>& body) {
  try {
    body();
    return S_OK;
  } catch (...) {
    raised.push_back(What());
    return E_FAIL;
  }
}

HRESULT TestStartSink::TestStarted(BSTR testName) {
  const HRESULT status = Guarded([&] {
    name_ = classlib::ToAnsi(testName);
    errors_ = warnings_ = 0;
    if (onStarted) onStarted();
  });
  if (noting_) Sink::TestStarted(testName);
  return status;
}

HRESULT TestStartSink::TestEnded() {
  const HRESULT status = Guarded([&] {
    if (onEnded) onEnded();
    if (handOver) handOver(name_, errors_, warnings_);
  });
  if (!noting_) return status;
  const HRESULT noted = Sink::TestEnded();
  return FAILED(status) ? status : noted;
}

HRESULT TestStartSink::ErrorAdded() {
  errors_ = Next(errors_);
  return noting_ ? Sink::ErrorAdded() : S_OK;
}

HRESULT TestStartSink::WarningAdded() {
  warnings_ = Next(warnings_);
  return noting_ ? Sink::WarningAdded() : S_OK;
}

}  // namespace testsupport
