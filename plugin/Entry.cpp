// The library's exported entry points.
#include <windows.h>
#include <oleauto.h>

#include "classlib/Application.h"
#include "classlib/Exceptions.h"
#include "plugin/SafeCall.h"
#include "plugin/ZentrelPlugIn.h"
#include "window/HostServices.h"
#include "window/basechld.h"

using classlib::ComPtr;
using classlib::OleCheck;

namespace {

// The notifications the plug-in object is registered for, in the order of registration.
constexpr const GUID* SinkIds[] = {
    &vuriro::IID_IPTProjectEvents, &vuriro::IID_IPTUnitEvents,       &vuriro::IID_HostReservedSink,
    &vuriro::IID_IPTTestEvents,    &vuriro::IID_IPTUnitChangeEvents, &vuriro::IID_IPTLogEvents,
};

// The host hands out its panel service as IDispatch; the plug-in takes it as IPTPanels.
class PanelService {
 public:
  PanelService() {
    classlib::Bstr name(L"Panels");
    OleCheck(TheHostManager().ServiceByName(name.Get(), service_.Out()));
    if (!service_) throw classlib::Exception("The host has no panel service");
  }
  vuriro::IPTPanels* operator->() const { return static_cast<vuriro::IPTPanels*>(service_.Get()); }

 private:
  ComPtr<IDispatch> service_;
};

void Start(IUnknown* host) {
  const ComPtr<IUnknown> argument(host);
  HostManager = nullptr;
  if (!host) throw classlib::Exception("No host interface");
  OleCheck(argument.As(vuriro::IID_IPTManager, &HostManager));
  Given(HostManager, "IPTManager");
  ComPtr<IUnknown> held;
  OleCheck(HostManager->Position73(held.Out()));
  HeldHostInterface = held;

  TZentrelPlugIn* const object = TZentrelPlugIn::Create();
  PlugIn = object;
  // The host takes its own references; this one only keeps the object alive through the calls.
  const ComPtr<IUnknown> keep(object->Unknown());
  for (const GUID* iid : SinkIds) OleCheck(HostManager->RegisterSink(*iid, object->Unknown()));
  const PanelService panels;
  OleCheck(panels->AddDockForm(object->DockForm()));
}

void Finish() {
  TZentrelPlugIn* const object = PlugIn;
  const ComPtr<IUnknown> keep(object ? object->Unknown() : nullptr);
  if (HostManager) {
    for (const GUID* iid : SinkIds) {
      OleCheck(HostManager->UnregisterSink(*iid, object ? object->Unknown() : nullptr));
    }
    const PanelService panels;
    OleCheck(panels->RemoveDockForm(object ? object->DockForm() : nullptr));
  }
  HeldHostInterface = nullptr;
  PlugIn = nullptr;
}

}  // namespace

extern "C" void __stdcall VUriroPlugInDescription(BSTR* text) { SysReAllocString(text, L"Zentrel Support"); }

// Any failure, a processor exception included, makes the start fail; what was done stays.
extern "C" LONG __stdcall VUriroPlugInInit(IUnknown* host) {
  LONG result = 0;
  auto start = [&]() noexcept {
    try {
      Start(host);
      result = -1;
    } catch (...) {
    }
  };
  zentrel::RunGuarded(start);
  return result;
}

// The first host call that fails ends it; there is no result to report the failure through.
extern "C" void __stdcall VUriroPlugInFinalize() {
  auto finish = []() noexcept {
    try {
      Finish();
    } catch (...) {
    }
  };
  zentrel::RunGuarded(finish);
}

// Unloading through FreeLibrary gives the host's interfaces back. When the process is ending
// the host's objects may be gone already, so they are abandoned to the operating system instead.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH) {
    if (reserved) {
      HeldHostInterface.Detach();
      HostManager.Detach();
    } else {
      HeldHostInterface = nullptr;
      HostManager = nullptr;
      classlib::Application::ModuleUnloading();
    }
  }
  return TRUE;
}
