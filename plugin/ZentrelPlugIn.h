// The plug-in object: the one COM object the host docks as a panel and notifies of project,
// unit and test events.
#pragma once

#include <atomic>
#include <string>

#include "classlib/Com.h"
#include "host/VUriro_TLB.h"
#include "plugin/ZentrelLib_TLB.h"
#include "window/fmZentrel.h"

// Rows of the base's part of the interface table. Own classes, so that the object can hold an
// IDispatch and an IUnknown pointer of their own beside the interfaces derived from them.
struct TDispatchEntry : IDispatch {};
struct TUnknownEntry : IUnknown {};

// Every interface is a base of its own, in the order of the interface table, so that the object
// holds one interface pointer per row; all rows share the one reference count and the one
// IUnknown (the last row).
class TZentrelPlugIn final : public vuriro::IPTLogEvents,
                             public vuriro::IPTUnitChangeEvents,
                             public vuriro::IPTUnitEvents,
                             public vuriro::IPTTestEvents,
                             public vuriro::IPTProjectEvents,
                             public vuriro::IPTDockForm,
                             public zentrellib::IZentrelLib,
                             public ISupportErrorInfo,
                             public TDispatchEntry,
                             public TUnknownEntry {
 public:
  // A new object with no reference on it: the first AddRef is the caller's.
  static TZentrelPlugIn* Create();

  IUnknown* Unknown() { return static_cast<TUnknownEntry*>(this); }
  vuriro::IPTDockForm* DockForm() { return this; }
  // The run-list window, or none before the host gives a container and after it has it freed.
  TfrmZentrel* Form() const { return FForm.get(); }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IDispatch, answered from IZentrelLib's type information
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

  // ISupportErrorInfo
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override;

  // IPTLogEvents
  HRESULT STDMETHODCALLTYPE WarningAdded() override;
  HRESULT STDMETHODCALLTYPE ErrorAdded() override;

  // IPTUnitChangeEvents
  HRESULT STDMETHODCALLTYPE UnitChanged(BSTR unitName, VARIANT unused1, VARIANT unused2, VARIANT unused3) override;

  // IPTUnitEvents (Position10(LONG) is shared with IPTBasePlugIn)
  HRESULT STDMETHODCALLTYPE UnitCreated(vuriro::IPTUnit* unit) override;
  HRESULT STDMETHODCALLTYPE UnitRemoved(vuriro::IPTUnit* unit) override;
  HRESULT STDMETHODCALLTYPE UnitAdded(vuriro::IPTUnit* unit) override;
  HRESULT STDMETHODCALLTYPE UnitRenamed(LONG unused, BSTR oldName, BSTR newName) override;
  HRESULT STDMETHODCALLTYPE Position12() override;
  HRESULT STDMETHODCALLTYPE Position13() override;
  HRESULT STDMETHODCALLTYPE Position14() override;
  HRESULT STDMETHODCALLTYPE Position15() override;
  HRESULT STDMETHODCALLTYPE Position16(LONG unused) override;
  HRESULT STDMETHODCALLTYPE Position17(LONG unused1, LONG unused2) override;

  // IPTTestEvents
  HRESULT STDMETHODCALLTYPE Position3() override;
  HRESULT STDMETHODCALLTYPE Position4() override;
  HRESULT STDMETHODCALLTYPE Position5() override;
  HRESULT STDMETHODCALLTYPE Position6() override;
  HRESULT STDMETHODCALLTYPE TestStarted(BSTR testName) override;
  HRESULT STDMETHODCALLTYPE TestEnded() override;
  HRESULT STDMETHODCALLTYPE Position9() override;
  HRESULT STDMETHODCALLTYPE Position10() override;
  HRESULT STDMETHODCALLTYPE Position11(LONG unused) override;

  // IPTProjectEvents
  HRESULT STDMETHODCALLTYPE ProjectClosed() override;
  HRESULT STDMETHODCALLTYPE ProjectOpened() override;
  HRESULT STDMETHODCALLTYPE Position5(LONG unused1, LONG unused2) override;
  HRESULT STDMETHODCALLTYPE Position6(LONG unused1, LONG unused2, LONG unused3) override;
  HRESULT STDMETHODCALLTYPE ProjectClosing() override;
  HRESULT STDMETHODCALLTYPE Modified(VARIANT_BOOL* modified) override;

  // IPTBasePlugIn and IPTDockForm, one method table
  HRESULT STDMETHODCALLTYPE Position7() override;
  HRESULT STDMETHODCALLTYPE DestroyForm() override;
  HRESULT STDMETHODCALLTYPE Position9(LONG unused) override;
  HRESULT STDMETHODCALLTYPE Position10(LONG unused) override;
  HRESULT STDMETHODCALLTYPE Settings(vuriro::IPTSettings** settings) override;
  HRESULT STDMETHODCALLTYPE Caption(BSTR* caption) override;
  HRESULT STDMETHODCALLTYPE Position13(LONG* value) override;
  HRESULT STDMETHODCALLTYPE Position14(BSTR* value) override;
  HRESULT STDMETHODCALLTYPE HelpFile(BSTR* file) override;
  HRESULT STDMETHODCALLTYPE HelpContext(LONG* context) override;
  HRESULT STDMETHODCALLTYPE GetContainer(vuriro::IPTContainer** container) override;
  HRESULT STDMETHODCALLTYPE SetContainer(vuriro::IPTContainer* container) override;
  HRESULT STDMETHODCALLTYPE Position19() override;
  HRESULT STDMETHODCALLTYPE ProcessMessages() override;
  HRESULT STDMETHODCALLTYPE AttachWindow(HWND parent, HWND* window) override;
  HRESULT STDMETHODCALLTYPE DetachWindow() override;
  HRESULT STDMETHODCALLTYPE SetParentWindow(HWND parent) override;
  HRESULT STDMETHODCALLTYPE GetVisible(VARIANT_BOOL* visible) override;
  HRESULT STDMETHODCALLTYPE SetVisible(LONG visible) override;
  HRESULT STDMETHODCALLTYPE Position26(LONG unused) override;
  HRESULT STDMETHODCALLTYPE Position27(IUnknown** value) override;
  HRESULT STDMETHODCALLTYPE Position28(IUnknown** value) override;
  HRESULT STDMETHODCALLTYPE GetHelpContextFilter(LONG* filter) override;
  HRESULT STDMETHODCALLTYPE SetHelpContextFilter(LONG filter) override;

 private:
  TZentrelPlugIn();
  ~TZentrelPlugIn();
  TZentrelPlugIn(const TZentrelPlugIn&) = delete;
  TZentrelPlugIn& operator=(const TZentrelPlugIn&) = delete;

  void* Entry(REFIID iid);
  // Frees the window, its system windows first, so that a failing host call leaves it whole.
  void FreeWindow();
  // Runs body with the window, unless there is none. The host may free the window or give a new
  // container inside any host call of body: the window body works on, and the plug-in object,
  // stay whole until body has returned. A caller that uses the object after this keeps its own
  // reference.
  template <class Body>
  void WithWindow(Body body) {
    if (!FForm) return;
    const classlib::ComPtr<IUnknown> self(Unknown());  // the window's reference may be the last
    TfrmZentrel& form = *FForm;
    const classlib::Form::InUse inUse(form);
    body(form);
  }
  // Gives the window the parent window that AttachWindow or SetParentWindow names.
  void ApplyParentWindow(TfrmZentrel& form, HWND parent);
  // Hands the test's name and counts to the window, which stores them on the item being run.
  void NotifyTestFinished();

  std::atomic<ULONG> FRefCount{1};  // 1 while the object is built
  classlib::ComPtr<ITypeInfo> FTypeInfo;
  classlib::ComPtr<vuriro::IPTContainer> FContainer;
  LONG FHelpContextFilter = 0;
  classlib::ComPtr<vuriro::IPTSettings> FSettings;
  classlib::Owned<TfrmZentrel> FForm;
  unsigned FWindowFrees = 0;  // FreeWindow calls so far: SetContainer sees one made meanwhile
  bool FVisible = false;
  LONG FErrors = 0;
  LONG FWarnings = 0;
  std::string FTestName;
};

// The full path of this library's module file, cut to 262 characters.
std::string ModuleFileName();

// Module-wide state of the library besides HostManager.
extern classlib::ComPtr<IUnknown> HeldHostInterface;  // IPTManager position 73, never called
extern TZentrelPlugIn* PlugIn;                        // the one plug-in object, uncounted
