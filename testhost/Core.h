// The test host's inner parts: the shared state behind every object, the journal, the fault
// table, the object registry and the base that every COM object of the host derives from.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "classlib/Com.h"
#include "host/VUriro_TLB.h"
#include "testhost/Host.h"

namespace testhost::detail {

class Object;
struct Script;

// Thrown inside a method body: the call answers the status and leaves the description as the
// thread's error information.
struct Failure {
  HRESULT status;
  std::wstring description;
};
[[noreturn]] void Fail(HRESULT status, std::wstring description);

// A unit's lines change only through its methods, so that the routine names and the script read
// from them are read again exactly when they may differ.
class UnitData {
 public:
  std::wstring name;
  bool inProject = true;
  Object* wrapper = nullptr;  // the live IPTUnit object of this unit, if any

  const std::vector<std::wstring>& Lines() const { return lines_; }
  void SetLines(std::vector<std::wstring> lines);
  void AddLine(std::wstring line);
  void DeleteLastLine();
  // The routine names in line order, CR LF between, as the lines read in that language.
  const std::wstring& RoutineNames(int language);
  // The lines read as a script of that language. Lines that do not read throw ScriptError at
  // every call: only a script read whole is kept.
  std::shared_ptr<const Script> Parsed(int language);

 private:
  void Changed();

  std::vector<std::wstring> lines_;
  std::optional<int> namesLanguage_;  // the language names_ was read in; none once the lines changed
  std::wstring names_;
  int scriptLanguage_ = 0;                // the language script_ was read in
  std::shared_ptr<const Script> script_;  // none once the lines changed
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

// The project's units in order, found by name through an index: each row of a long run list
// asks for its unit by name.
class UnitList {
 public:
  using Units = std::vector<std::shared_ptr<UnitData>>;
  size_t size() const { return units_.size(); }
  const std::shared_ptr<UnitData>& operator[](size_t index) const { return units_[index]; }
  Units::const_iterator begin() const { return units_.begin(); }
  Units::const_iterator end() const { return units_.end(); }

  std::shared_ptr<UnitData> Find(const std::wstring& name) const;
  void Add(std::shared_ptr<UnitData> unit);
  void Remove(const std::shared_ptr<UnitData>& unit);
  void Rename(const std::shared_ptr<UnitData>& unit, std::wstring name);

 private:
  // Names of 7-bit characters compare as their ASCII capitals; any other name is found by
  // comparing it with each unit's as the system does, since its case rules reach beyond ASCII.
  struct FoldedHash {
    size_t operator()(const std::wstring& name) const;
  };
  struct FoldedEqual {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
  };
  static bool Ascii(const std::wstring& name);
  void Index(const std::shared_ptr<UnitData>& unit);
  void Unindex(const UnitData& unit);

  Units units_;
  std::unordered_map<std::wstring, std::shared_ptr<UnitData>, FoldedHash, FoldedEqual> asciiNames_;
  size_t otherNames_ = 0;
};

struct State {
  bool projectOpen = true;
  std::wstring fileName;
  std::wstring directory;
  int language = 0;
  UnitList units;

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

  std::shared_ptr<UnitData> FindUnit(const std::wstring& name) const { return units.Find(name); }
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

// An operation's name, kept once: journal entries refer to it.
struct Operation {
  std::string name;  // "IPTUnits.ItemByName"
  bool host;         // one of the host's interfaces' operations, as FailCall may name it
};

// A call's arguments as the journal keeps them: 8-bit text as it reads, or a name kept wide and
// converted when the journal is read. The texts are copied when the entry is made.
struct Arguments {
  Arguments() = default;
  Arguments(const std::string& text) : narrow(text) {}
  Arguments(const char* text) : narrow(text) {}
  static Arguments Name(const std::wstring& name) {
    Arguments a;
    a.wide = name;
    a.isWide = true;
    return a;
  }
  std::string_view narrow;
  std::wstring_view wide;
  bool isWide = false;
};

// A call's body, referred to for the length of the call without copying it.
class BodyRef {
 public:
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, BodyRef>) BodyRef(F&& body)
      : body_(static_cast<void*>(&body)),
        call_([](void* b) -> HRESULT { return (*static_cast<std::remove_reference_t<F>*>(b))(); }) {}
  HRESULT operator()() const { return call_(body_); }

 private:
  void* body_;
  HRESULT (*call_)(void*);
};

// Memory for the host's objects in blocks of slots, one block list per object size: a long run
// of short-lived objects is made without a heap allocation each. Slots freed are used again.
// Each block also records the object in each of its slots, so that a pointer is known as one of
// the host's objects (its COM identity is where its memory starts) without a table to grow.
class ObjectPool {
 public:
  ObjectPool() = default;
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;
  struct Slot {
    void* memory;
    Object** entry;  // where the object made there is entered
  };
  Slot Allocate(size_t size);
  void Free(void* memory, size_t size);
  // The object entered at exactly that address, else null.
  Object* Find(const void* memory) const;
  // Forgets every object entered; their memory stays.
  void ForgetObjects();

 private:
  static constexpr size_t slotsPerBlock = 1024;
  struct FreeSlot {
    FreeSlot* next;
    Object** entry;  // kept, so that making an object there again looks nothing up
  };
  struct SizeClass {
    size_t size;
    FreeSlot* free = nullptr;
    std::byte* next = nullptr;   // the rest of the newest block
    Object** entries = nullptr;  // and its entries
    size_t left = 0;
  };
  struct Block {
    std::unique_ptr<std::byte[]> memory;
    size_t slotSize;
    std::unique_ptr<Object*[]> objects;  // per slot
  };
  SizeClass& ClassOf(size_t size);
  Object** SlotOf(const void* memory) const;  // null for an address that starts no slot
  std::vector<SizeClass> classes_;
  std::map<const std::byte*, Block> blocks_;  // by address
};

// The host is used on one thread, as a real host is; the journal, the faults and the registry
// are locked because references may be counted from anywhere.
class Core {
 public:
  Core();

  State state;

  // Journal. An operation is named by its interface and method (or the whole name with no
  // method), each a text that lives as long as the program, as literals do.
  struct Begun {
    size_t entry;
    const Operation* operation;
  };
  Begun Begin(const char* interfaceName, const char* method, const Arguments& arguments);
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

  // Registry. Objects are made in the pool and registered; Destroy ends one.
  template <class T, class... Args>
  T* Make(Args&&... args);
  static void Destroy(Object* object);
  void Register(Object* object, const ObjectPool::Slot& slot);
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
  struct Record {
    const Operation* operation;
    size_t start;  // of the arguments in narrowTexts_ or wideTexts_
    size_t length;
    bool wide;
    HRESULT status;
  };
  struct TextPairHash {
    size_t operator()(const std::pair<const char*, const char*>& texts) const;
  };
  Object* FindObject(const void* pointer) const;
  const Operation* OperationOf(const char* interfaceName, const char* method);  // under the lock

  mutable std::mutex mutex_;
  ObjectPool pool_;
  std::vector<Record> journal_;
  std::string narrowTexts_;
  std::wstring wideTexts_;
  std::unordered_map<std::string, Operation> operations_;  // by name; entries stay in place
  std::unordered_map<std::pair<const char*, const char*>, const Operation*, TextPairHash> operationsByText_;
  // The operations met last, by their texts' addresses: a long run of calls names the same few.
  struct RecentOperation {
    const char* interfaceName = nullptr;
    const char* method = nullptr;
    const Operation* operation = nullptr;
  };
  std::array<RecentOperation, 64> recentOperations_{};
  std::vector<Fault> faults_;
  std::vector<Reentry> reentries_;
  // Their sizes, read without the lock: most calls meet no fault and no call-back, and are spared
  // taking it twice more to find that out.
  std::atomic<size_t> faultCount_ = 0;
  std::atomic<size_t> reentryCount_ = 0;
  std::vector<Object*> objects_;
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
  HRESULT Dispatch(const char* interfaceName, const char* method, const Arguments& arguments, const GUID& iid,
                   bool outsValid, BodyRef body);
  // Drops what the object holds when its count reaches 0.
  virtual void OnReleased() {}

  std::shared_ptr<Core> core_;
  State& state() { return core_->state; }

 private:
  friend class Core;
  size_t size_ = 0;  // of the whole object, as the pool gave its memory
  volatile LONG count_ = 0;
  bool released_ = false;
  bool orphan_ = false;
  Object** slot_;
};

template <class T, class... Args>
T* Core::Make(Args&&... args) {
  static_assert(alignof(T) <= alignof(std::max_align_t));
  ObjectPool::Slot slot{};
  {
    std::lock_guard lock(mutex_);
    slot = pool_.Allocate(sizeof(T));
  }
  void* const memory = slot.memory;
  T* made = nullptr;
  try {
    made = new (memory) T(std::forward<Args>(args)...);
  } catch (...) {
    std::lock_guard lock(mutex_);
    pool_.Free(memory, sizeof(T));
    throw;
  }
  static_cast<Object*>(made)->size_ = sizeof(T);
  Register(made, slot);
  return made;
}

template <class T>
T* Core::Find(const void* pointer) const {
  return dynamic_cast<T*>(FindObject(pointer));
}

// Which interface a COM object class implements, for QueryInterface and the journal.
template <class I>
struct InterfaceOf;
template <>
struct InterfaceOf<vuriro::IPTManager> {
  static constexpr const GUID& iid = vuriro::IID_IPTManager;
  static constexpr const char* name = "IPTManager";
};
template <>
struct InterfaceOf<vuriro::IPTPanels> {
  static constexpr const GUID& iid = vuriro::IID_IPTPanels;
  static constexpr const char* name = "IPTPanels";
};
template <>
struct InterfaceOf<vuriro::IPTContainer> {
  static constexpr const GUID& iid = vuriro::IID_IPTContainer;
  static constexpr const char* name = "IPTContainer";
};
template <>
struct InterfaceOf<vuriro::IPTProject> {
  static constexpr const GUID& iid = vuriro::IID_IPTProject;
  static constexpr const char* name = "IPTProject";
};
template <>
struct InterfaceOf<vuriro::IPTUnits> {
  static constexpr const GUID& iid = vuriro::IID_IPTUnits;
  static constexpr const char* name = "IPTUnits";
};
template <>
struct InterfaceOf<vuriro::IPTUnit> {
  static constexpr const GUID& iid = vuriro::IID_IPTUnit;
  static constexpr const char* name = "IPTUnit";
};
template <>
struct InterfaceOf<vuriro::IPTScriptEditor> {
  static constexpr const GUID& iid = vuriro::IID_IPTScriptEditor;
  static constexpr const char* name = "IPTScriptEditor";
};
template <>
struct InterfaceOf<vuriro::IPTRunner> {
  static constexpr const GUID& iid = vuriro::IID_IPTRunner;
  static constexpr const char* name = "IPTRunner";
};
template <>
struct InterfaceOf<vuriro::IPTLog> {
  static constexpr const GUID& iid = vuriro::IID_IPTLog;
  static constexpr const char* name = "IPTLog";
};
template <>
struct InterfaceOf<vuriro::IPTLogTable> {
  static constexpr const GUID& iid = vuriro::IID_IPTLogTable;
  static constexpr const char* name = "IPTLogTable";
};
template <>
struct InterfaceOf<vuriro::IPTLogField> {
  static constexpr const GUID& iid = vuriro::IID_IPTLogField;
  static constexpr const char* name = "IPTLogField";
};
template <>
struct InterfaceOf<IUnknown> {
  static constexpr const GUID& iid = IID_IUnknown;
  static constexpr const char* name = "Position73";
};

template <class T>
void ClearOut(T** out) {
  *out = nullptr;
}
template <class T>
requires std::is_arithmetic_v<T>
void ClearOut(T* out) { *out = 0; }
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
  HRESULT Call(const char* method, const Arguments& arguments, Body&& body, Outs... outs) {
    const bool outsValid = (true && ... && (outs != nullptr));
    if (outsValid) (ClearOut(outs), ...);
    return Dispatch(InterfaceOf<I>::name, method, arguments, InterfaceOf<I>::iid, outsValid, BodyRef(body));
  }
  // An operation whose work is to hand out one interface (null allowed) or one text.
  template <class Out, class Maker>
  HRESULT Give(const char* method, Out** out, Maker make) {
    return Call(
        method, {},
        [&] {
          *out = make().Detach();
          return S_OK;
        },
        out);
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
    return this->Call(
        "GetTypeInfoCount", {}, [] { return E_NOTIMPL; }, count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    return this->Call(
        "GetTypeInfo", {}, [] { return E_NOTIMPL; }, info);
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
    slot = core->template Make<T>(core, &slot, std::forward<Args>(args)...);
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
classlib::ComPtr<vuriro::IPTContainer> MakeContainer(const std::shared_ptr<Core>& core,
                                                     const ContainerOptions& options);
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
    const size_t entry = Begin(operation, nullptr, arguments).entry;
    classlib::ComPtr<Sink> sink;
    HRESULT status = target.As(iid, &sink);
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
