#include "plugin/ZentrelPlugIn.h"

#include <oleauto.h>

#include "classlib/Application.h"
#include "classlib/Exceptions.h"
#include "plugin/SafeCall.h"

using classlib::ComPtr;
using zentrel::Result;
using zentrel::SafeCall;

extern "C" IMAGE_DOS_HEADER __ImageBase;

// Defined beside the object rather than with the entry points, so that a program holding the
// object without the exports links.
ComPtr<IUnknown> HeldHostInterface;
TZentrelPlugIn* PlugIn = nullptr;

std::string ModuleFileName() {
  char buffer[262];
  const DWORD length = GetModuleFileNameA(reinterpret_cast<HMODULE>(&__ImageBase), buffer, sizeof buffer);
  return std::string(buffer, length < sizeof buffer ? length : sizeof buffer);
}

namespace {

ComPtr<ITypeInfo> LoadZentrelLibTypeInfo() {
  const std::wstring path = classlib::ToWide(ModuleFileName());
  ComPtr<ITypeLib> library;
  classlib::OleSysCheck(LoadTypeLib(path.c_str(), library.Out()));
  ComPtr<ITypeInfo> info;
  classlib::OleSysCheck(library->GetTypeInfoOfGuid(zentrellib::IID_IZentrelLib, info.Out()));
  return info;
}

BSTR AllocatedText(const wchar_t* text) {
  BSTR allocated = SysAllocString(text);
  if (!allocated) classlib::RaiseSystemError(E_OUTOFMEMORY);
  return allocated;
}

// Positions that the system accepts and ignores.
HRESULT Ignored() {
  return SafeCall([] {});
}

// Every message waiting in the thread's queue, the host's included; key messages for the
// plug-in's window go through its key handling first. A quit message is dropped.
void HandleWaitingMessages() {
  MSG message;
  while (classlib::Application::TakeMessage(message)) {
    if (message.message != WM_QUIT) classlib::Application::DispatchQueued(message);
  }
}

// The one place that names the class of the plug-in's window.
classlib::Owned<TfrmZentrel> BuildWindow(vuriro::IPTDockForm* dockForm) {
  return TFormBaseChild::CreateDocked<TfrmZentrel>(dockForm);
}

LONG WrappingIncrement(LONG count) { return static_cast<LONG>(static_cast<ULONG>(count) + 1u); }

}  // namespace

TZentrelPlugIn* TZentrelPlugIn::Create() {
  auto* object = new TZentrelPlugIn();
  object->FRefCount.fetch_sub(1);
  return object;
}

TZentrelPlugIn::TZentrelPlugIn() : FTypeInfo(LoadZentrelLibTypeInfo()) {}

// An object that dies while the module still points to it would leave that pointer dangling
// for VUriroPlugInFinalize.
TZentrelPlugIn::~TZentrelPlugIn() {
  if (PlugIn == this) PlugIn = nullptr;
}

// The window leaves the plug-in object first, so that the host's calls made while its system
// window goes find none. A window with one of its own calls on the stack (the host freed it from
// inside one of them) is freed once the outermost of them has returned.
void TZentrelPlugIn::FreeWindow() {
  ++FWindowFrees;
  classlib::Owned<TfrmZentrel> form = std::move(FForm);
  if (!form) return;
  try {
    form->DestroyHandle();
  } catch (...) {
    if (!FForm) {
      FForm = std::move(form);
    } else {
      classlib::Form::Release(std::move(form));  // the host gave a new window meanwhile
    }
    throw;
  }
  classlib::Form::Release(std::move(form));
}

// The same parent leaves everything; a system window under a parent is moved to another one;
// otherwise it is destroyed, and a visible window gets a new one at once (under the container's
// window, wherever the host asked for it).
void TZentrelPlugIn::ApplyParentWindow(TfrmZentrel& form, HWND parent) {
  if (parent == form.ParentWindow()) return;
  form.SetParentWindow(parent);
  if (form.Visible()) form.HandleNeeded();
}

void* TZentrelPlugIn::Entry(REFIID iid) {
  using namespace vuriro;
  if (IsEqualGUID(iid, IID_IPTLogEvents)) return static_cast<IPTLogEvents*>(this);
  if (IsEqualGUID(iid, IID_IPTUnitChangeEvents)) return static_cast<IPTUnitChangeEvents*>(this);
  if (IsEqualGUID(iid, IID_IPTUnitEvents)) return static_cast<IPTUnitEvents*>(this);
  if (IsEqualGUID(iid, IID_IPTTestEvents)) return static_cast<IPTTestEvents*>(this);
  if (IsEqualGUID(iid, IID_IPTProjectEvents)) return static_cast<IPTProjectEvents*>(this);
  if (IsEqualGUID(iid, IID_IPTDockForm) || IsEqualGUID(iid, IID_IPTBasePlugIn)) {
    return static_cast<IPTDockForm*>(this);
  }
  if (IsEqualGUID(iid, zentrellib::IID_IZentrelLib)) return static_cast<zentrellib::IZentrelLib*>(this);
  if (IsEqualGUID(iid, IID_ISupportErrorInfo)) return static_cast<ISupportErrorInfo*>(this);
  if (IsEqualGUID(iid, IID_IDispatch)) return static_cast<TDispatchEntry*>(this);
  if (IsEqualGUID(iid, IID_IUnknown)) return static_cast<TUnknownEntry*>(this);
  return nullptr;
}

// ---------------------------------------------------------------- IUnknown ----------------

HRESULT TZentrelPlugIn::QueryInterface(REFIID iid, void** object) {
  return SafeCall([&] {
    void*& out = Result(object);
    out = Entry(iid);
    if (!out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  });
}

ULONG TZentrelPlugIn::AddRef() { return FRefCount.fetch_add(1) + 1; }

ULONG TZentrelPlugIn::Release() {
  const ULONG count = FRefCount.fetch_sub(1) - 1;
  if (count == 0) delete this;
  return count;
}

// ---------------------------------------------------------------- IDispatch ---------------

HRESULT TZentrelPlugIn::GetTypeInfoCount(UINT* count) {
  return SafeCall([&] { Result(count) = 1; });
}

HRESULT TZentrelPlugIn::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  return SafeCall([&] {
    ITypeInfo*& out = Result(info);
    out = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return FTypeInfo.CopyTo(&out);
  });
}

HRESULT TZentrelPlugIn::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  return SafeCall([&] { return DispGetIDsOfNames(FTypeInfo.Get(), names, count, ids); });
}

HRESULT TZentrelPlugIn::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* exception, UINT* argumentError) {
  return SafeCall([&] {
    constexpr WORD put = DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF;
    const WORD passed = (flags & put) ? put : flags;
    return FTypeInfo->Invoke(static_cast<zentrellib::IZentrelLib*>(this), member, passed, params, result, exception,
                             argumentError);
  });
}

// ---------------------------------------------------------------- ISupportErrorInfo -------

HRESULT TZentrelPlugIn::InterfaceSupportsErrorInfo(REFIID iid) {
  return SafeCall([&] { return IsEqualGUID(iid, GUID_NULL) ? S_OK : S_FALSE; });
}

// ---------------------------------------------------------------- IPTLogEvents ------------

HRESULT TZentrelPlugIn::WarningAdded() {
  return SafeCall([&] { FWarnings = WrappingIncrement(FWarnings); });
}

HRESULT TZentrelPlugIn::ErrorAdded() {
  return SafeCall([&] { FErrors = WrappingIncrement(FErrors); });
}

// ---------------------------------------------------------------- IPTUnitChangeEvents -----

// ---------------------------------------------------------------- IPTUnitEvents -----------

HRESULT TZentrelPlugIn::Position12() { return Ignored(); }
HRESULT TZentrelPlugIn::Position13() { return Ignored(); }
HRESULT TZentrelPlugIn::Position14() { return Ignored(); }
HRESULT TZentrelPlugIn::Position15() { return Ignored(); }
HRESULT TZentrelPlugIn::Position16(LONG) { return Ignored(); }
HRESULT TZentrelPlugIn::Position17(LONG, LONG) { return Ignored(); }

// ---------------------------------------------------------------- IPTTestEvents -----------

HRESULT TZentrelPlugIn::Position3() { return Ignored(); }
HRESULT TZentrelPlugIn::Position4() { return Ignored(); }
HRESULT TZentrelPlugIn::Position5() { return Ignored(); }
HRESULT TZentrelPlugIn::Position6() { return Ignored(); }

HRESULT TZentrelPlugIn::TestStarted(BSTR testName) {
  return SafeCall([&] {
    FErrors = 0;
    FWarnings = 0;
    FTestName = classlib::ToAnsi(testName);
  });
}

HRESULT TZentrelPlugIn::Position9() { return Ignored(); }
HRESULT TZentrelPlugIn::Position10() { return Ignored(); }
HRESULT TZentrelPlugIn::Position11(LONG) { return Ignored(); }

// ---------------------------------------------------------------- IPTProjectEvents --------

HRESULT TZentrelPlugIn::Position5(LONG, LONG) { return Ignored(); }
HRESULT TZentrelPlugIn::Position6(LONG, LONG, LONG) { return Ignored(); }

// ---------------------------------------------------------------- IPTDockForm -------------

HRESULT TZentrelPlugIn::Position7() { return Ignored(); }
HRESULT TZentrelPlugIn::DestroyForm() {
  return SafeCall([&] {
    const ComPtr<IUnknown> self(Unknown());  // the window's reference may be the last
    FreeWindow();
  });
}
HRESULT TZentrelPlugIn::Position9(LONG) { return Ignored(); }
HRESULT TZentrelPlugIn::Position10(LONG) { return Ignored(); }

HRESULT TZentrelPlugIn::Settings(vuriro::IPTSettings** settings) {
  return SafeCall([&] {
    vuriro::IPTSettings*& out = Result(settings);
    FSettings.CopyTo(&out);
  });
}

HRESULT TZentrelPlugIn::Caption(BSTR* caption) {
  return SafeCall([&] {
    BSTR& out = Result(caption);
    out = nullptr;
    out = AllocatedText(L"Zentrel");
  });
}

HRESULT TZentrelPlugIn::Position13(LONG* value) {
  return SafeCall([&] { Result(value) = 0; });
}

HRESULT TZentrelPlugIn::Position14(BSTR* value) {
  return SafeCall([&] { Result(value) = nullptr; });
}

// The module has no help file, and an empty COM string is the null one.
HRESULT TZentrelPlugIn::HelpFile(BSTR* file) {
  return SafeCall([&] { Result(file) = nullptr; });
}

HRESULT TZentrelPlugIn::HelpContext(LONG* context) {
  return SafeCall([&] { Result(context) = FForm ? static_cast<LONG>(FForm->HelpContext()) : 0; });
}

HRESULT TZentrelPlugIn::GetContainer(vuriro::IPTContainer** container) {
  return SafeCall([&] {
    vuriro::IPTContainer*& out = Result(container);
    FContainer.CopyTo(&out);
  });
}

// A window built for an earlier container goes first, telling that container 0; the new one is
// built for the container given, which it reads back through GetContainer.
HRESULT TZentrelPlugIn::SetContainer(vuriro::IPTContainer* container) {
  return SafeCall([&] {
    const ComPtr<IUnknown> self(Unknown());
    FreeWindow();
    FContainer = ComPtr<vuriro::IPTContainer>(container);
    if (!container) classlib::RaiseSystemError(E_INVALIDARG);
    const unsigned frees = FWindowFrees;
    classlib::Owned<TfrmZentrel> built = BuildWindow(DockForm());
    // A DestroyForm or SetContainer of the host's from inside a call of the building is its
    // later word: the window built here, which has no system window yet, goes.
    if (FWindowFrees != frees) {
      classlib::Form::Release(std::move(built));
      return;
    }
    FForm = std::move(built);
  });
}

HRESULT TZentrelPlugIn::Position19() { return Ignored(); }

HRESULT TZentrelPlugIn::ProcessMessages() {
  return SafeCall([&] {
    const ComPtr<IUnknown> self(Unknown());  // a freed window's reference may be the last
    HandleWaitingMessages();
  });
}

HRESULT TZentrelPlugIn::AttachWindow(HWND parent, HWND* window) {
  return SafeCall([&] {
    HWND& out = Result(window);
    HWND handle = nullptr;
    WithWindow([&](TfrmZentrel& form) {
      ApplyParentWindow(form, parent);
      handle = form.Handle();
    });
    out = handle;
  });
}

HRESULT TZentrelPlugIn::DetachWindow() {
  return SafeCall([&] {
    WithWindow([&](TfrmZentrel& form) {
      if (!form.HandleAllocated()) {
        classlib::RaiseSystemError("The Zentrel window has no system window", ERROR_INVALID_WINDOW_HANDLE);
      }
      form.DestroyHandle();
    });
  });
}

HRESULT TZentrelPlugIn::SetParentWindow(HWND parent) {
  return SafeCall([&] {
    WithWindow([&](TfrmZentrel& form) {
      ApplyParentWindow(form, parent);
      if (parent) form.HandleNeeded();
    });
  });
}

HRESULT TZentrelPlugIn::GetVisible(VARIANT_BOOL* visible) {
  return SafeCall([&] { Result(visible) = FVisible ? VARIANT_TRUE : VARIANT_FALSE; });
}

// False hides nothing; true shows a hidden window once and lets its first messages through.
HRESULT TZentrelPlugIn::SetVisible(LONG visible) {
  return SafeCall([&] {
    const ComPtr<IUnknown> self(Unknown());  // the window's reference may be the last
    const bool shown = (visible & 0xFFFF) != 0;
    if (shown) {
      WithWindow([&](TfrmZentrel& form) {
        if (form.Visible()) return;
        form.Show();
        HandleWaitingMessages();
      });
    }
    FVisible = shown;
  });
}

HRESULT TZentrelPlugIn::Position26(LONG) { return Ignored(); }

HRESULT TZentrelPlugIn::Position27(IUnknown** value) {
  return SafeCall([&] { Result(value) = nullptr; });
}

HRESULT TZentrelPlugIn::Position28(IUnknown** value) {
  return SafeCall([&] { Result(value) = nullptr; });
}

HRESULT TZentrelPlugIn::GetHelpContextFilter(LONG* filter) {
  return SafeCall([&] { Result(filter) = FHelpContextFilter; });
}

HRESULT TZentrelPlugIn::SetHelpContextFilter(LONG filter) {
  return SafeCall([&] { FHelpContextFilter = filter; });
}
