/*
 * Implements the host's root object and the panel service that a plug-in reaches through it. A
 * call enters by a COM method, which passes its name, arguments and a lambda to the base class's
 * Call or Give, and the lambda works on the state kept in the shared Core. Dock forms and sinks
 * are held there until they are taken out by COM identity, while shortcuts and shown panels are
 * only recorded. The project, runner, log and script editor come from their own Make functions,
 * and MakeManager is the way to get the root object itself.
 */
#include <algorithm>

#include "testhost/Core.h"

namespace testhost::detail {

using classlib::ComPtr;
using namespace vuriro;

namespace {

// The interface of position 73: the plug-in only holds it, so it has nothing but IUnknown.
class Held : public ComObject<IUnknown> {
 public:
  using ComObject::ComObject;
};

// COM identity: the IUnknown that QueryInterface gives, which registrations are compared by.
ComPtr<IUnknown> IdentityOf(IUnknown* object) {
  // Two interface pointers to one object may differ in value, but COM requires QueryInterface for
  // IID_IUnknown to give the same pointer each time, so these can be compared. A null object gives
  // an empty identity, which callers must test first, or two empty ones would count as equal.
  ComPtr<IUnknown> identity;
  if (object) object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.Out()));
  return identity;
}

// The service that Manager::ServiceByName hands out. It keeps no list of its own: the forms live
// in the shared state.
class Panels : public DispatchObject<IPTPanels> {
 public:
  using DispatchObject::DispatchObject;

  // Slots are counted from zero: IUnknown takes 0 to 2 and IDispatch 3 to 6, so 7 is the first
  // slot of the interface itself. The interface's declaration fixes the slot, not the order of the
  // overrides here.
  HRESULT STDMETHODCALLTYPE Position7() override { return Unnamed("Position7"); }
  HRESULT STDMETHODCALLTYPE Position8() override { return Unnamed("Position8"); }
  HRESULT STDMETHODCALLTYPE Position9() override { return Unnamed("Position9"); }
  HRESULT STDMETHODCALLTYPE Position10() override { return Unnamed("Position10"); }

  HRESULT STDMETHODCALLTYPE AddDockForm(IPTDockForm* form) override {
    return Call("AddDockForm", {}, [&] {
      // Fail has to leave the lambda, so that a null form never gets into the list, where
      // RemoveDockForm could not match it.
      if (!form) Fail(E_POINTER, L"No dock form was given");
      // There is no check for duplicates: a form added twice has two entries and needs two
      // RemoveDockForm calls.
      state().dockForms.emplace_back(form);
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE RemoveDockForm(IPTDockForm* form) override {
    return Call("RemoveDockForm", {}, [&] {
      const ComPtr<IUnknown> identity = IdentityOf(form);
      auto& forms = state().dockForms;
      // Compares identities rather than the raw pointers, so the form is found even if the plug-in
      // passes another interface pointer to the same object. With a null form the identity is
      // empty and nothing matches.
      auto it = std::find_if(forms.begin(), forms.end(), [&](const ComPtr<IPTDockForm>& held) {
        return identity && IdentityOf(held.Get()).Get() == identity.Get();
      });
      if (it != forms.end()) {
        // Released outside the list: the form's destructor may call back into the host.
        ComPtr<IPTDockForm> leaving = std::move(*it);
        // The iterator is invalid from here on. The reference in the local variable goes at the
        // end of the block, when the list is already consistent, so a call back into AddDockForm
        // or RemoveDockForm can change it freely.
        forms.erase(it);
      }
      // Removing a form that is not in the list also succeeds and changes nothing.
      return S_OK;
    });
  }
};

// The root object, through which a plug-in gets at the others. It has no fields of its own here;
// what its methods change is in the shared state.
class Manager : public DispatchObject<IPTManager> {
 public:
  using DispatchObject::DispatchObject;

  // The numbers left out between 7 and 72 are the slots of the named methods further down: nine
  // gaps (9, 23, 26, 32, 33, 38, 45, 46, 47) for nine methods. A method that gets a name must lose
  // its numbered override.
  HRESULT STDMETHODCALLTYPE Position7() override { return Unnamed("Position7"); }
  HRESULT STDMETHODCALLTYPE Position8() override { return Unnamed("Position8"); }
  HRESULT STDMETHODCALLTYPE Position10() override { return Unnamed("Position10"); }
  HRESULT STDMETHODCALLTYPE Position11() override { return Unnamed("Position11"); }
  HRESULT STDMETHODCALLTYPE Position12() override { return Unnamed("Position12"); }
  HRESULT STDMETHODCALLTYPE Position13() override { return Unnamed("Position13"); }
  HRESULT STDMETHODCALLTYPE Position14() override { return Unnamed("Position14"); }
  HRESULT STDMETHODCALLTYPE Position15() override { return Unnamed("Position15"); }
  HRESULT STDMETHODCALLTYPE Position16() override { return Unnamed("Position16"); }
  HRESULT STDMETHODCALLTYPE Position17() override { return Unnamed("Position17"); }
  HRESULT STDMETHODCALLTYPE Position18() override { return Unnamed("Position18"); }
  HRESULT STDMETHODCALLTYPE Position19() override { return Unnamed("Position19"); }
  HRESULT STDMETHODCALLTYPE Position20() override { return Unnamed("Position20"); }
  HRESULT STDMETHODCALLTYPE Position21() override { return Unnamed("Position21"); }
  HRESULT STDMETHODCALLTYPE Position22() override { return Unnamed("Position22"); }
  HRESULT STDMETHODCALLTYPE Position24() override { return Unnamed("Position24"); }
  HRESULT STDMETHODCALLTYPE Position25() override { return Unnamed("Position25"); }
  HRESULT STDMETHODCALLTYPE Position27() override { return Unnamed("Position27"); }
  HRESULT STDMETHODCALLTYPE Position28() override { return Unnamed("Position28"); }
  HRESULT STDMETHODCALLTYPE Position29() override { return Unnamed("Position29"); }
  HRESULT STDMETHODCALLTYPE Position30() override { return Unnamed("Position30"); }
  HRESULT STDMETHODCALLTYPE Position31() override { return Unnamed("Position31"); }
  HRESULT STDMETHODCALLTYPE Position34() override { return Unnamed("Position34"); }
  HRESULT STDMETHODCALLTYPE Position35() override { return Unnamed("Position35"); }
  HRESULT STDMETHODCALLTYPE Position36() override { return Unnamed("Position36"); }
  HRESULT STDMETHODCALLTYPE Position37() override { return Unnamed("Position37"); }
  HRESULT STDMETHODCALLTYPE Position39() override { return Unnamed("Position39"); }
  HRESULT STDMETHODCALLTYPE Position40() override { return Unnamed("Position40"); }
  HRESULT STDMETHODCALLTYPE Position41() override { return Unnamed("Position41"); }
  HRESULT STDMETHODCALLTYPE Position42() override { return Unnamed("Position42"); }
  HRESULT STDMETHODCALLTYPE Position43() override { return Unnamed("Position43"); }
  HRESULT STDMETHODCALLTYPE Position44() override { return Unnamed("Position44"); }
  HRESULT STDMETHODCALLTYPE Position48() override { return Unnamed("Position48"); }
  HRESULT STDMETHODCALLTYPE Position49() override { return Unnamed("Position49"); }
  HRESULT STDMETHODCALLTYPE Position50() override { return Unnamed("Position50"); }
  HRESULT STDMETHODCALLTYPE Position51() override { return Unnamed("Position51"); }
  HRESULT STDMETHODCALLTYPE Position52() override { return Unnamed("Position52"); }
  HRESULT STDMETHODCALLTYPE Position53() override { return Unnamed("Position53"); }
  HRESULT STDMETHODCALLTYPE Position54() override { return Unnamed("Position54"); }
  HRESULT STDMETHODCALLTYPE Position55() override { return Unnamed("Position55"); }
  HRESULT STDMETHODCALLTYPE Position56() override { return Unnamed("Position56"); }
  HRESULT STDMETHODCALLTYPE Position57() override { return Unnamed("Position57"); }
  HRESULT STDMETHODCALLTYPE Position58() override { return Unnamed("Position58"); }
  HRESULT STDMETHODCALLTYPE Position59() override { return Unnamed("Position59"); }
  HRESULT STDMETHODCALLTYPE Position60() override { return Unnamed("Position60"); }
  HRESULT STDMETHODCALLTYPE Position61() override { return Unnamed("Position61"); }
  HRESULT STDMETHODCALLTYPE Position62() override { return Unnamed("Position62"); }
  HRESULT STDMETHODCALLTYPE Position63() override { return Unnamed("Position63"); }
  HRESULT STDMETHODCALLTYPE Position64() override { return Unnamed("Position64"); }
  HRESULT STDMETHODCALLTYPE Position65() override { return Unnamed("Position65"); }
  HRESULT STDMETHODCALLTYPE Position66() override { return Unnamed("Position66"); }
  HRESULT STDMETHODCALLTYPE Position67() override { return Unnamed("Position67"); }
  HRESULT STDMETHODCALLTYPE Position68() override { return Unnamed("Position68"); }
  HRESULT STDMETHODCALLTYPE Position69() override { return Unnamed("Position69"); }
  HRESULT STDMETHODCALLTYPE Position70() override { return Unnamed("Position70"); }
  HRESULT STDMETHODCALLTYPE Position71() override { return Unnamed("Position71"); }
  HRESULT STDMETHODCALLTYPE Position72() override { return Unnamed("Position72"); }

  HRESULT STDMETHODCALLTYPE ServiceByName(BSTR name, IDispatch** service) override {
    // Converted before Call because both the argument text and the lambda need it; the lambda
    // captures it by reference.
    const std::wstring wanted = Wide(name);
    return Call(
        "ServiceByName", Text(wanted),
        [&] {
          // One service is known. Another name fails before the out pointer is written; for the
          // known one, Detach passes the reference on to the caller.
          if (!SameName(wanted, L"Panels")) Fail(E_INVALIDARG, L"No service is named \"" + wanted + L"\"");
          *service = Single<IPTPanels, Panels>(core_, state().panels).Detach();
          return S_OK;
        },
        service);
  }

  HRESULT STDMETHODCALLTYPE ProcessShortcut(WORD key) override {
    return Call("ProcessShortcut", std::to_string(key), [&] {
      // The key is recorded, not acted on. Repeated keys stay, in the order of the calls.
      state().shortcuts.push_back(key);
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE ShowPanel(BSTR name) override {
    const std::wstring panel = Wide(name);
    return Call("ShowPanel", Text(panel), [&] {
      // No window is opened and the name is not checked, so an unknown panel is recorded like a
      // known one.
      state().shownPanels.push_back(panel);
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE RegisterSink(GUID iid, IUnknown* sink) override {
    return Call("RegisterSink", Text(iid), [&] {
      if (!sink) Fail(E_POINTER, L"No sink was given");
      // The interface id is stored beside the sink, so one sink can be registered under several
      // ids, each with its own entry.
      state().sinks.push_back({iid, ComPtr<IUnknown>(sink)});
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE UnregisterSink(GUID iid, IUnknown* sink) override {
    return Call("UnregisterSink", Text(iid), [&] {
      const ComPtr<IUnknown> identity = IdentityOf(sink);
      auto& sinks = state().sinks;
      auto it = std::find_if(sinks.begin(), sinks.end(), [&](const Registration& r) {
        // Both the id and the identity must match. If a sink is registered under ids A and B,
        // unregistering it with A leaves the entry for B. Of two equal entries only the first
        // goes.
        return identity && IsEqualGUID(r.iid, iid) && IdentityOf(r.sink.Get()).Get() == identity.Get();
      });
      if (it != sinks.end()) {
        // Moved out before the erase for the same reason as in RemoveDockForm: the sink's last
        // release may run plug-in code, which must not find the list half changed.
        Registration leaving = std::move(*it);
        sinks.erase(it);
      }
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE Project(IPTProject** project) override {
    // With no project open the result is a null pointer, not a failure. The flag is read on each
    // call, so the answer follows the project being opened or closed.
    return Give("Project", project, [&] { return state().projectOpen ? MakeProject(core_) : nullptr; });
  }

  HRESULT STDMETHODCALLTYPE Runner(IPTRunner** runner) override {
    return Give("Runner", runner, [&] { return MakeRunner(core_); });
  }

  HRESULT STDMETHODCALLTYPE Log(IPTLog** log) override {
    return Give("Log", log, [&] { return MakeLog(core_); });
  }

  HRESULT STDMETHODCALLTYPE ScriptEditor(IPTScriptEditor** editor) override {
    return Give("ScriptEditor", editor, [&] { return MakeScriptEditor(core_); });
  }

  HRESULT STDMETHODCALLTYPE Position73(IUnknown** held) override {
    // This slot returns a bare IUnknown, so there is nothing to call on it beyond reference
    // counting and QueryInterface.
    return Give("Position73", held, [&] { return Single<IUnknown, Held>(core_, state().held); });
  }
};

}  // namespace

// Manager is in the unnamed namespace, so other sources can get it only here. The slot passed to
// Single is in the core's state, not in a static, so each core has its own.
ComPtr<IPTManager> MakeManager(const std::shared_ptr<Core>& core) {
  return Single<IPTManager, Manager>(core, core->state.manager);
}

}  // namespace testhost::detail
