// The test host's inner parts: the shared state behind every object, the journal, the fault
// table, the object registry and the base that every COM object of the host derives from.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "classlib/Com.h"
#include "host/VUriro_TLB.h"
#include "testhost/Host.h"

namespace testhost::detail {

class Object;

// Thrown inside a method body: the call answers the status and leaves the description as the
// thread's error information.
struct Failure {
  HRESULT status;
  std::wstring description;
};
[[noreturn]] void Fail(HRESULT status, std::wstring description);

struct UnitData {
  std::wstring name;
  std::vector<std::wstring> lines;
  bool inProject = true;
  Object* wrapper = nullptr;  // the live IPTUnit object of this unit, if any
};

struct LogTableData {
  std::string name;
  std::vector<std::wstring> columns;
  std::vector<std::vector<classlib::Variant>> records;
  int current = -1;
  bool editing = false;
  std::vector<classlib::Variant> buffer;

  int Column(const std::wstring& field) const;  // -1 when there is none
  void Append(std::vector<classlib::Variant> record);
};

struct State {
  bool projectOpen = true;
  std::wstring fileName;
  std::wstring directory;
  int language = 0;
  std::vector<std::shared_ptr<UnitData>> units;

  std::vector<Registration> sinks;
  std::vector<classlib::ComPtr<vuriro::IPTDockForm>> dockForms;
  std::vector<std::wstring> shownPanels;
  std::vector<WORD> shortcuts;

  int runResult = 0;
  int nextTestId = 1;
  LogTableData tests;
  LogTableData currentTest;
  std::vector<std::vector<LogMessage>> logMessages;  // what each record of "tests" logged

  // The live object of each single-instance kind, if any.
  Object* manager = nullptr;
  Object* panels = nullptr;
  Object* held = nullptr;
  Object* project = nullptr;
  Object* unitsObject = nullptr;
  Object* editor = nullptr;
  Object* runner = nullptr;
  Object* log = nullptr;
  Object* testsTable = nullptr;
  Object* currentTestTable = nullptr;

  std::shared_ptr<UnitData> FindUnit(const std::wstring& name) const;
};

struct Fault {
  std::string operation;
  int n;
  bool onward;  // every call from the n-th
  HRESULT status;
  std::wstring description;
  int seen = 0;
};

// A call back into the plug-in that the host makes from inside one of its own calls.
struct Reentry {
  std::string operation;
  int n;
  std::function<void()> callback;
  int seen = 0;
};

// The host is used on one thread, as a real host is; the journal, the faults and the registry
// are locked because references may be counted from anywhere.
class Core {
 public:
  Core();

  State state;

  // Journal.
  size_t Begin(std::string operation, std::string arguments);
  void End(size_t entry, HRESULT status);
  std::vector<JournalEntry> Journal() const;
  void ClearJournal();

  // Faults: the fault that this call of the operation triggers, if any.
  void AddFault(Fault fault);
  void ClearFaults();
  bool TakeFault(const std::string& operation, Fault& fault);

  // Re-entries: the callback that this call of the operation runs, if any.
  void AddReentry(Reentry reentry);
  void ClearReentries();
  std::function<void()> TakeReentry(const std::string& operation);

  // Registry.
  void Register(Object* object);
  void Violation(std::string text);
  std::vector<std::string> Violations() const;
  std::vector<Object*> Objects() const;
  void FreeReleasedObjects();
  template <class T>
  T* Find(const void* pointer) const;
  bool Connected() const { return connected_; }
  // The Host is going: releases what the plug-in handed over, frees released objects and
  // leaves live ones to free themselves.
  void Disconnect();

  // Calls every sink registered for iid through the interface that its QueryInterface gives.
  template <class Sink, class Body>
  std::vector<HRESULT> NotifySinks(const GUID& iid, const char* operation, std::string arguments, Body body);

 private:
  mutable std::mutex mutex_;
  std::vector<JournalEntry> journal_;
  std::vector<Fault> faults_;
  std::vector<Reentry> reentries_;
  std::vector<Object*> objects_;
  std::unordered_map<const void*, Object*> byIdentity_;  // released objects too: their memory stays
  std::vector<std::string> violations_;
  bool connected_ = true;
};

// True when the operation is one of the host's, as FailCall may name it.
bool IsHostOperation(const std::string& operation);

// Journal formatting.
std::string Text(const std::wstring& text);
std::string Text(const GUID& guid);
std::string Text(const VARIANT& value);
std::string HandleText(HWND window);
std::string Join(std::initializer_list<std::string> parts);

bool SameName(const std::wstring& a, const std::wstring& b);  // ordinal, without regard to case
classlib::Bstr MakeBstr(const std::wstring& text);
inline std::wstring Wide(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }
void SetErrorInformation(const std::wstring& description, const GUID& iid);

// The base of every COM object of the host.
class Object {
 public:
  Object(std::shared_ptr<Core> core, Object** slot);
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  virtual const char* Kind() const = 0;
  virtual std::string Name() const { return {}; }
  std::string Describe() const;  // "IPTUnit Unit12"
  virtual IUnknown* Identity() = 0;
  LONG References() const { return count_; }
  bool Released() const { return released_; }
  // After the Host has gone, the last Release frees the object.
  void Orphan() { orphan_ = true; }

 protected:
  ULONG DoAddRef();
  ULONG DoRelease();
  HRESULT DoQueryInterface(REFIID riid, void** object, const GUID& own, bool dispatch);
  // Runs one host operation: journal, released-object and fault checks, error information.
  HRESULT Dispatch(std::string operation, std::string arguments, const GUID& iid, bool outsValid,
                   const std::function<HRESULT()>& body);
  // Drops what the object holds when its count reaches 0.
  virtual void OnReleased() {}

  std::shared_ptr<Core> core_;
  State& state() { return core_->state; }

 private:
  volatile LONG count_ = 0;
  bool released_ = false;
  bool orphan_ = false;
  Object** slot_;
};

template <class T>
T* Core::Find(const void* pointer) const {
  if (!pointer) return nullptr;
  std::lock_guard lock(mutex_);
  const auto found = byIdentity_.find(pointer);
  return found == byIdentity_.end() ? nullptr : dynamic_cast<T*>(found->second);
}

// Which interface a COM object class implements, for QueryInterface and the journal.
template <class I>
struct InterfaceOf;
template <> struct InterfaceOf<vuriro::IPTManager> { static constexpr const GUID& iid = vuriro::IID_IPTManager; static constexpr const char* name = "IPTManager"; };
template <> struct InterfaceOf<vuriro::IPTPanels> { static constexpr const GUID& iid = vuriro::IID_IPTPanels; static constexpr const char* name = "IPTPanels"; };
template <> struct InterfaceOf<vuriro::IPTContainer> { static constexpr const GUID& iid = vuriro::IID_IPTContainer; static constexpr const char* name = "IPTContainer"; };
template <> struct InterfaceOf<vuriro::IPTProject> { static constexpr const GUID& iid = vuriro::IID_IPTProject; static constexpr const char* name = "IPTProject"; };
template <> struct InterfaceOf<vuriro::IPTUnits> { static constexpr const GUID& iid = vuriro::IID_IPTUnits; static constexpr const char* name = "IPTUnits"; };
template <> struct InterfaceOf<vuriro::IPTUnit> { static constexpr const GUID& iid = vuriro::IID_IPTUnit; static constexpr const char* name = "IPTUnit"; };
template <> struct InterfaceOf<vuriro::IPTScriptEditor> { static constexpr const GUID& iid = vuriro::IID_IPTScriptEditor; static constexpr const char* name = "IPTScriptEditor"; };
template <> struct InterfaceOf<vuriro::IPTRunner> { static constexpr const GUID& iid = vuriro::IID_IPTRunner; static constexpr const char* name = "IPTRunner"; };
template <> struct InterfaceOf<vuriro::IPTLog> { static constexpr const GUID& iid = vuriro::IID_IPTLog; static constexpr const char* name = "IPTLog"; };
template <> struct InterfaceOf<vuriro::IPTLogTable> { static constexpr const GUID& iid = vuriro::IID_IPTLogTable; static constexpr const char* name = "IPTLogTable"; };
template <> struct InterfaceOf<vuriro::IPTLogField> { static constexpr const GUID& iid = vuriro::IID_IPTLogField; static constexpr const char* name = "IPTLogField"; };
template <> struct InterfaceOf<IUnknown> { static constexpr const GUID& iid = IID_IUnknown; static constexpr const char* name = "Position73"; };

template <class T>
void ClearOut(T** out) {
  *out = nullptr;
}
template <class T>
  requires std::is_arithmetic_v<T>
void ClearOut(T* out) {
  *out = 0;
}
inline void ClearOut(VARIANT* out) { VariantInit(out); }

// IUnknown of one host interface.
template <class I>
class ComObject : public I, public Object {
 public:
  using Object::Object;

  const char* Kind() const override { return InterfaceOf<I>::name; }
  IUnknown* Identity() override { return static_cast<I*>(this); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    return DoQueryInterface(riid, object, InterfaceOf<I>::iid, std::is_base_of_v<IDispatch, I>);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }

 protected:
  // One operation of this interface; the out arguments are checked and cleared first.
  template <class Body, class... Outs>
  HRESULT Call(const char* method, std::string arguments, Body&& body, Outs... outs) {
    const bool outsValid = (true && ... && (outs != nullptr));
    if (outsValid) (ClearOut(outs), ...);
    return Dispatch(std::string(InterfaceOf<I>::name) + "." + method, std::move(arguments),
                    InterfaceOf<I>::iid, outsValid, std::function<HRESULT()>(std::forward<Body>(body)));
  }
  // An operation whose work is to hand out one interface (null allowed) or one text.
  template <class Out, class Maker>
  HRESULT Give(const char* method, Out** out, Maker make) {
    return Call(method, {}, [&] {
      *out = make().Detach();
      return S_OK;
    }, out);
  }
  HRESULT GiveText(const char* method, BSTR* out, const std::wstring& text) {
    return Give(method, out, [&] { return MakeBstr(text); });
  }
  // An unnamed position: journaled, can be made to fail, otherwise E_NOTIMPL.
  HRESULT Unnamed(const char* position) {
    return Call(position, {}, [] { return E_NOTIMPL; });
  }
};

// A host interface derived from IDispatch; late binding is not offered.
template <class I>
class DispatchObject : public ComObject<I> {
 public:
  using ComObject<I>::ComObject;

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return this->Call("GetTypeInfoCount", {}, [] { return E_NOTIMPL; }, count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    return this->Call("GetTypeInfo", {}, [] { return E_NOTIMPL; }, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return this->Call("GetIDsOfNames", {}, [] { return E_NOTIMPL; });
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return this->Call("Invoke", {}, [] { return E_NOTIMPL; });
  }
};

// Hands out the one live object of a kind, making a new one when there is none.
template <class Interface, class T, class... Args>
classlib::ComPtr<Interface> Single(const std::shared_ptr<Core>& core, Object*& slot, Args&&... args) {
  if (!slot) {
    auto* made = new T(core, &slot, std::forward<Args>(args)...);
    core->Register(made);
    slot = made;
  }
  return classlib::ComPtr<Interface>(static_cast<Interface*>(static_cast<T*>(slot)));
}

// Variant values as the journal and the Host's API read them.
std::optional<int> NumberOf(const VARIANT& value);
std::wstring TextOf(const VARIANT& value);

// The runner's side of the log and of the test notifications.
int AppendTestRecord(Core& core, const std::wstring& mainProcedure, int errors, int warnings,
                     std::vector<LogMessage> messages);
std::vector<HRESULT> NotifyTestStarted(Core& core, const std::wstring& name);
std::vector<HRESULT> NotifyTestEnded(Core& core);
std::vector<HRESULT> NotifyLogged(Core& core, LogMessage::Kind kind);

// Makers of the host's objects, one per source file.
classlib::ComPtr<vuriro::IPTManager> MakeManager(const std::shared_ptr<Core>& core);
classlib::ComPtr<vuriro::IPTProject> MakeProject(const std::shared_ptr<Core>& core);
classlib::ComPtr<vuriro::IPTUnit> MakeUnit(const std::shared_ptr<Core>& core, const std::shared_ptr<UnitData>& unit);
classlib::ComPtr<vuriro::IPTScriptEditor> MakeScriptEditor(const std::shared_ptr<Core>& core);
classlib::ComPtr<vuriro::IPTRunner> MakeRunner(const std::shared_ptr<Core>& core);
classlib::ComPtr<vuriro::IPTLog> MakeLog(const std::shared_ptr<Core>& core);
classlib::ComPtr<vuriro::IPTContainer> MakeContainer(const std::shared_ptr<Core>& core, const ContainerOptions& options);
std::vector<HWND> ContainerClients(const Core& core, vuriro::IPTContainer* container);

template <class Sink, class Body>
std::vector<HRESULT> Core::NotifySinks(const GUID& iid, const char* operation, std::string arguments, Body body) {
  // Sinks may register, unregister or call the host while they are notified.
  std::vector<classlib::ComPtr<IUnknown>> targets;
  for (const Registration& r : state.sinks) {
    if (IsEqualGUID(r.iid, iid)) targets.push_back(r.sink);
  }
  std::vector<HRESULT> statuses;
  for (const auto& target : targets) {
    const size_t entry = Begin(operation, arguments);
    classlib::ComPtr<Sink> sink;
    HRESULT status = target->QueryInterface(iid, reinterpret_cast<void**>(sink.Out()));
    if (SUCCEEDED(status) && sink) {
      status = body(sink.Get());
    } else if (SUCCEEDED(status)) {
      status = E_NOINTERFACE;
    }
    End(entry, status);
    statuses.push_back(status);
  }
  return statuses;
}

}  // namespace testhost::detail
