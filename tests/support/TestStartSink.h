// A sink of the host's test notifications that acts while a test of a run goes: it runs the
// test's hooks at the test's start and end and, where asked, plays the plug-in object's part of
// counting the test's errors and warnings and handing them over at its end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/Sinks.h"

namespace testsupport {

class TestStartSink : public testsinks::Sink {
 public:
  // What the window hears at a test's end: its name and the counts since it started.
  using HandOver = std::function<void(const std::string& name, int32_t errors, int32_t warnings)>;

  // Notes every notification in `events`, as the plain sink does.
  explicit TestStartSink(testsinks::Events& events, std::function<void()> started = {});
  // Notes nothing.
  TestStartSink();

  std::function<void()> onStarted;
  std::function<void()> onEnded;    // before the hand-over
  HandOver handOver;                // none: the counts go nowhere
  std::vector<std::string> raised;  // what escaped a hook or the hand-over, answered E_FAIL

  // Forgets the hooks, the hand-over and what was raised.
  void Reset();

  HRESULT STDMETHODCALLTYPE TestStarted(BSTR testName) override;
  HRESULT STDMETHODCALLTYPE TestEnded() override;
  HRESULT STDMETHODCALLTYPE ErrorAdded() override;
  HRESULT STDMETHODCALLTYPE WarningAdded() override;

 private:
  // Nothing may unwind into the host's call.
  HRESULT Guarded(const std::function<void()>& body);

  testsinks::Events unnoted_;
  const bool noting_;
  std::string name_;
  LONG errors_ = 0;
  LONG warnings_ = 0;
};

}  // namespace testsupport
