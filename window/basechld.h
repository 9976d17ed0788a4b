// The hosted-window base class and the module-wide reference to the host.
#pragma once

#include <type_traits>
#include <vector>

#include "classlib/Com.h"
#include "classlib/Forms.h"
#include "host/VUriro_TLB.h"

// The host's main interface, set when the plug-in starts and released when the library unloads.
extern classlib::ComPtr<vuriro::IPTManager> HostManager;
// The host's main interface for a call; without one (a later start of the plug-in that failed
// leaves none) every route to the host raises the same error.
vuriro::IPTManager& TheHostManager();

// A form that lives in a container window of the host: a borderless child of the container's
// window that fills its client area and tells the container its handle. It reaches the
// container only through the plug-in object's IPTDockForm, asking afresh at every use.
//
// A derived form takes this constructor (using TFormBaseChild::TFormBaseChild), appends its own
// resource in FormResources after calling this class's, and adds its handlers in
// RegisterHandlers after calling this class's.
class TFormBaseChild : public classlib::Form {
 public:
  // Reads the container's window and records it as the parent window; no system window yet.
  explicit TFormBaseChild(vuriro::IPTDockForm* dockForm);

  // Builds a form of class T (derived from this one): constructs it, then reads TFORMBASECHILD
  // and T's own form resources. On failure the half-built form is freed, which gives back the
  // dock form, and the error is raised.
  template <class T>
  static classlib::Owned<T> CreateDocked(vuriro::IPTDockForm* dockForm) {
    static_assert(std::is_base_of_v<TFormBaseChild, T>, "a docked form derives from TFormBaseChild");
    return classlib::Form::Create<T>(dockForm);
  }

  // The key-down handler of the form (bound by its resource): Ctrl+Alt+letter goes to the host.
  void FormKeyDown(classlib::Component& sender, WORD& key, classlib::ShiftState shift);

  void RequestAlign() override;
  void FormResources(std::vector<std::string>& names) const override;
  void RegisterHandlers(classlib::HandlerTable& handlers) override;

 protected:
  void CreateHandle() override;
  void CreateParams(classlib::CreateParams& params) override;
  void CreateWindowHandle(const classlib::CreateParams& params) override;
  void DestroyWindowHandle() override;
  void CNKeyDown(classlib::Message& message) override;
  void WMHelp(classlib::Message& message) override;

  classlib::ComPtr<vuriro::IPTDockForm> FDockForm;
  bool FAligning = false;

 private:
  classlib::ComPtr<vuriro::IPTContainer> Container();
  HWND ContainerWindow();
};
