// COM objects of the tests' own that the test host calls: a sink for the host's notifications
// and a dock form that only needs to be counted.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "classlib/Com.h"
#include "host/VUriro_TLB.h"

namespace testsinks {

// What a sink was told, one line per notification: "TestStarted(Zentrel5253)", "ErrorAdded", ...
// Lines get " outside" appended when they arrive while insideRun is false.
struct Events {
  // In order of arrival; sinks built on the same Events interleave their lines here.
  std::vector<std::string> lines;
  bool insideRun = false;
};

// One object that takes notifications through five host interfaces. A method whose signature
// occurs in several bases is overridden once for them all, while equal names with different
// parameters, such as Position5() and Position5(LONG, LONG), are separate overloads that belong to
// separate interfaces. Create it with new and hold it by reference, since Release deletes it.
class Sink : public vuriro::IPTTestEvents,
             public vuriro::IPTLogEvents,
             public vuriro::IPTProjectEvents,
             public vuriro::IPTUnitEvents,
             public vuriro::IPTUnitChangeEvents {
 public:
  // Keeps a reference, not a copy: the Events must still exist whenever a notification arrives.
  explicit Sink(Events& events) : events_(events) {}
  // Virtual so that the delete in Release also destroys the members of a derived sink.
  virtual ~Sink() = default;

  // Reads the count without changing it, so a test can compare the values before and after the
  // host takes or drops the sink.
  LONG References() const { return count_; }
  HRESULT testEndedStatus = S_OK;  // what TestEnded answers
  bool refuseTestEvents = false;   // QueryInterface refuses IPTTestEvents
  // What Modified hands back to the host. Use VARIANT_TRUE, which is -1, rather than 1 for yes.
  VARIANT_BOOL modified = VARIANT_FALSE;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  // Answers the new count, so the first call on a fresh sink returns 1.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
  ULONG STDMETHODCALLTYPE Release() override;

  // The IDispatch part is only there to fill the vtable: notifications arrive as direct interface
  // calls, and QueryInterface does not offer IDispatch.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IPTTestEvents
  HRESULT STDMETHODCALLTYPE Position3() override { return S_OK; }
  // The Position methods accept the call but note nothing, so they add no line that a test would
  // have to expect.
  HRESULT STDMETHODCALLTYPE Position4() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Position5() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Position6() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE TestStarted(BSTR testName) override;
  HRESULT STDMETHODCALLTYPE TestEnded() override;
  HRESULT STDMETHODCALLTYPE Position9() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Position10() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Position11(LONG) override { return S_OK; }

  // IPTLogEvents
  HRESULT STDMETHODCALLTYPE WarningAdded() override { return Note("WarningAdded"); }
  // The line carries no message text, only the fact. TestStartSink overrides this to count before
  // passing the call on.
  HRESULT STDMETHODCALLTYPE ErrorAdded() override { return Note("ErrorAdded"); }

  // IPTProjectEvents
  HRESULT STDMETHODCALLTYPE ProjectClosed() override { return Note("ProjectClosed"); }
  HRESULT STDMETHODCALLTYPE ProjectOpened() override { return Note("ProjectOpened"); }
  // An overload beside the parameterless Position5; changing the parameter list would detach it
  // from its base method, which override turns into a compile error.
  HRESULT STDMETHODCALLTYPE Position5(LONG, LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Position6(LONG, LONG, LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ProjectClosing() override { return Note("ProjectClosing"); }
  HRESULT STDMETHODCALLTYPE Modified(VARIANT_BOOL* value) override;

  // IPTUnitEvents
  HRESULT STDMETHODCALLTYPE UnitCreated(vuriro::IPTUnit* unit) override { return NoteUnit("UnitCreated", unit); }
  // The unit is asked for its name during the call and no reference to it is kept. A unit called
  // Main gives "UnitRemoved(Main)".
  HRESULT STDMETHODCALLTYPE UnitRemoved(vuriro::IPTUnit* unit) override { return NoteUnit("UnitRemoved", unit); }
  HRESULT STDMETHODCALLTYPE UnitAdded(vuriro::IPTUnit* unit) override { return NoteUnit("UnitAdded", unit); }
  // Separate from the Position10 without parameters above, which fills another interface's slot.
  HRESULT STDMETHODCALLTYPE Position10(LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UnitRenamed(LONG, BSTR oldName, BSTR newName) override;
  HRESULT STDMETHODCALLTYPE Position12() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Position13() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Position14() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Position15() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Position16(LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Position17(LONG, LONG) override { return S_OK; }

  // IPTUnitChangeEvents
  HRESULT STDMETHODCALLTYPE UnitChanged(BSTR unitName, VARIANT, VARIANT, VARIANT) override;

  // The detour through one named base is needed because a direct cast to IUnknown is ambiguous
  // with five bases. No reference is added for the caller.
  IUnknown* Unknown() { return static_cast<vuriro::IPTTestEvents*>(this); }

 private:
  // Answers S_OK in every case, so a handler can return its result directly as the status.
  HRESULT Note(std::string line);
  HRESULT NoteUnit(const char* what, vuriro::IPTUnit* unit);

  // Not owned; the test that made the Events reads them while the sink is alive and after it has
  // gone.
  Events& events_;
  // Starts at zero, so the creator has to take the first reference. An AddRef and Release pair
  // before that would bring the count from 1 back to 0 and delete the sink.
  volatile LONG count_ = 0;
};

// A plug-in's dock form as far as the panel service sees it: counted, nothing more.
class DockForm : public vuriro::IPTDockForm {
 public:
  // Release deletes the form at count zero, so it has to be created with new, like the sink.
  virtual ~DockForm() = default;
  // Lets a test see whether the form is still held elsewhere, without touching the count.
  LONG References() const { return count_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  // From here on each method answers E_NOTIMPL and leaves its out parameters untouched, so a
  // caller must go by the status and not read the output.
  HRESULT STDMETHODCALLTYPE Position7() override { return E_NOTIMPL; }
  // Does not end the object's life; only the last Release does.
  HRESULT STDMETHODCALLTYPE DestroyForm() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Position9(LONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Position10(LONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Settings(vuriro::IPTSettings**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Caption(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Position13(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Position14(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE HelpFile(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE HelpContext(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContainer(vuriro::IPTContainer**) override { return E_NOTIMPL; }
  // Takes no reference, so the container's own count is not changed by this form.
  HRESULT STDMETHODCALLTYPE SetContainer(vuriro::IPTContainer*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Position19() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ProcessMessages() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AttachWindow(HWND, HWND*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DetachWindow() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetParentWindow(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetVisible(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetVisible(LONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Position26(LONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Position27(IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Position28(IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetHelpContextFilter(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetHelpContextFilter(LONG) override { return E_NOTIMPL; }

 private:
  // Zero until the first AddRef, as in Sink.
  volatile LONG count_ = 0;
};

// The description of the thread's error information, taking it off the thread; none without.
std::optional<std::wstring> TakeErrorInfoDescription();
// The same as text; "none" without.
std::string TakeErrorDescription();

}  // namespace testsinks
