/*
 * Runs the simulated host behind its COM objects: it journals their calls, injects faults and
 * call-backs, holds the units and log tables, and manages the objects' memory. A call passes
 * through Object::Dispatch, which opens a journal entry with Begin, runs a due call-back, then
 * either fails with a planned fault or runs the body, and stores the outcome with End. A released
 * object normally keeps its memory until FreeReleasedObjects or Disconnect, so that a late use is
 * recorded as a violation. The core's mutex guards the journal, faults, call-backs, object list
 * and pool, but is not held while call-backs, bodies or destructors run, since these may enter the
 * core again.
 */
#include "testhost/Core.h"

#include "testhost/Script.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <stdexcept>

namespace testhost::detail {

namespace {

struct InterfaceTable {
  const char* name;
  // One more than the last position, as counting starts at 0: the 9 of IPTContainer makes 8,
  // SetClientWindow, its last method.
  int positions;  // methods in the table, IUnknown's included
  bool dispatch;
  std::vector<std::pair<int, const char*>> named;
};

// Every host interface with its named positions; the others are "Position<n>".
const std::vector<InterfaceTable>& HostInterfaces() {
  static const std::vector<InterfaceTable> tables = {
      {"IPTManager",
       74,
       true,
       {{9, "ServiceByName"},
        {23, "ProcessShortcut"},
        {26, "ShowPanel"},
        {32, "RegisterSink"},
        {33, "UnregisterSink"},
        {38, "Project"},
        {45, "Runner"},
        {46, "Log"},
        {47, "ScriptEditor"}}},
      {"IPTPanels", 13, true, {{11, "AddDockForm"}, {12, "RemoveDockForm"}}},
      {"IPTContainer", 9, true, {{7, "Window"}, {8, "SetClientWindow"}}},
      {"IPTProject", 16, true, {{7, "FileName"}, {12, "Units"}, {13, "Language"}, {15, "Directory"}}},
      {"IPTUnits", 13, true, {{7, "Count"}, {8, "Items"}, {9, "ItemByName"}, {11, "Remove"}, {12, "Add"}}},
      {"IPTUnit", 8, true, {{7, "Name"}}},
      {"IPTScriptEditor", 26, true, {{10, "AddLine"}, {11, "DeleteLine"}, {14, "LineCount"}, {25, "RoutineNames"}}},
      {"IPTRunner", 11, true, {{10, "Run"}}},
      {"IPTLog", 18, true, {{16, "CurrentTest"}, {17, "Tests"}}},
      {"IPTLogTable", 37, true, {{12, "Post"}, {19, "Locate"}, {30, "FieldByName"}, {36, "Edit"}}},
      {"IPTLogField", 13, true, {{11, "GetValue"}, {12, "SetValue"}}},
  };
  return tables;
}

// Expands the tables once, on first use, into names such as IPTUnit.Name. IUnknown's positions 0
// to 2 are left out, so they cannot be given faults or call-backs. In a dispatch table positions 3
// to 6 are IDispatch's and get their own names, and the numbering goes on at 7: IPTLogField yields
// Position7 to Position10, then GetValue and SetValue.
const std::set<std::string>& HostOperations() {
  static const std::set<std::string> operations = [] {
    std::set<std::string> all;
    for (const InterfaceTable& table : HostInterfaces()) {
      const std::string prefix = std::string(table.name) + ".";
      int first = 3;
      if (table.dispatch) {
        for (const char* m : {"GetTypeInfoCount", "GetTypeInfo", "GetIDsOfNames", "Invoke"}) all.insert(prefix + m);
        first = 7;
      }
      for (int position = first; position < table.positions; ++position) {
        std::string method = "Position" + std::to_string(position);
        for (const auto& [p, name] : table.named) {
          if (p == position) method = name;
        }
        all.insert(prefix + method);
      }
    }
    return all;
  }();
  return operations;
}

}  // namespace

bool IsHostOperation(const std::string& operation) { return HostOperations().count(operation) != 0; }

void Fail(HRESULT status, std::wstring description) { throw Failure{status, std::move(description)}; }

std::string Text(const std::wstring& text) { return classlib::ToAnsi(text); }

std::string Text(const GUID& guid) {
  // The text takes 38 characters and a terminator, so 40 is enough.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return buffer;
}

// Gives the type and the value as text, such as I4:5. An empty, null or inconvertible value leaves
// nothing after the colon, and a type outside the table shows its number, so VT_ERROR begins with
// VT10.
std::string Text(const VARIANT& value) {
  static const std::pair<VARTYPE, const char*> names[] = {
      {VT_EMPTY, "EMPTY"}, {VT_NULL, "NULL"}, {VT_I2, "I2"},     {VT_I4, "I4"},     {VT_R4, "R4"},   {VT_R8, "R8"},
      {VT_CY, "CY"},       {VT_DATE, "DATE"}, {VT_BSTR, "BSTR"}, {VT_BOOL, "BOOL"}, {VT_I1, "I1"},   {VT_UI1, "UI1"},
      {VT_UI2, "UI2"},     {VT_UI4, "UI4"},   {VT_I8, "I8"},     {VT_UI8, "UI8"},   {VT_INT, "INT"}, {VT_UINT, "UINT"}};
  std::string type = "VT" + std::to_string(value.vt);
  for (const auto& [vt, name] : names) {
    if (vt == value.vt) type = name;
  }
  classlib::Variant text;
  if (value.vt == VT_EMPTY || value.vt == VT_NULL ||
      FAILED(VariantChangeType(text.Out(), const_cast<VARIANT*>(&value), 0, VT_BSTR))) {
    return type + ":";
  }
  return type + ":" + classlib::ToAnsi(text.Get().bstrVal);
}

std::string HandleText(HWND window) {
  if (!window) return "0";
  char buffer[24];
  // Window handles have only 32 significant bits even in a 64-bit process, so the narrowing cast
  // loses nothing.
  std::snprintf(buffer, sizeof buffer, "0x%08lX", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)));
  return buffer;
}

std::string Join(std::initializer_list<std::string> parts) {
  std::string joined;
  for (const std::string& part : parts) {
    // The test looks at the text so far, not at the part: an empty first part adds no comma, but
    // an empty later one does. The parts "", "a" and "" give "a, ".
    if (!joined.empty()) joined += ", ";
    joined += part;
  }
  return joined;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  // An ordinal comparison that ignores case does not depend on the user's locale, and passing the
  // lengths lets embedded nulls take part.
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

classlib::Bstr MakeBstr(const std::wstring& text) {
  classlib::Bstr s(text);
  if (!s.Get()) Fail(E_OUTOFMEMORY, L"Out of memory");
  return s;
}

// Works as far as it can: if the error object cannot be made, the caller still gets its status,
// only without a description. The object is set for the current thread, where the caller of the
// COM method can fetch it.
void SetErrorInformation(const std::wstring& description, const GUID& iid) {
  classlib::ComPtr<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(create.Out()))) return;
  create->SetGUID(iid);
  create->SetSource(const_cast<LPOLESTR>(L"VUriro"));
  create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
  classlib::ComPtr<IErrorInfo> info;
  if (SUCCEEDED(create.As(IID_IErrorInfo, &info))) {
    SetErrorInfo(0, info.Get());
  }
}

// ---------------------------------------------------------------------------- state -------

int LogTableData::Column(const std::wstring& field) const {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (SameName(columns[i], field)) return static_cast<int>(i);
  }
  return -1;
}

void LogTableData::Append(std::vector<classlib::Variant> record) {
  records.push_back(std::move(record));
  // A table with records always has a current one, as a data set does.
  if (current < 0) current = 0;
}

// Both caches are derived from the lines, so each method that alters the lines has to end here, or
// old routine names and an old script would be served.
void UnitData::Changed() {
  namesLanguage_.reset();
  script_.reset();
}

void UnitData::SetLines(std::vector<std::wstring> lines) {
  lines_ = std::move(lines);
  Changed();
}

void UnitData::AddLine(std::wstring line) {
  lines_.push_back(std::move(line));
  Changed();
}

// Needs at least one line: pop_back on an empty vector is undefined.
void UnitData::DeleteLastLine() {
  lines_.pop_back();
  Changed();
}

const std::wstring& UnitData::RoutineNames(int language) {
  // After a change no language is stored, which differs from any language asked for. The language
  // is noted only once the list is built, so a throw while building does not pass off the old list
  // as the new one. The returned reference shows other names after the next rebuild.
  if (namesLanguage_ != language) {
    names_ = RoutineNameList(lines_, language);
    namesLanguage_ = language;
  }
  return names_;
}

std::shared_ptr<const Script> UnitData::Parsed(int language) {
  // A run holds the script it read, so a sink that changes the lines during the run leaves it be.
  if (!script_ || scriptLanguage_ != language) {
    script_ = std::make_shared<const Script>(ParseScript(lines_, language));
    scriptLanguage_ = language;
  }
  return script_;
}

// Must fold characters exactly as FoldedEqual does; otherwise two names that count as equal could
// land in different buckets and the lookup would miss.
size_t UnitList::FoldedHash::operator()(const std::wstring& name) const {
  size_t hash = 2166136261u;
  for (wchar_t c : name) hash = (hash ^ static_cast<size_t>(AsciiCapital(c))) * 16777619u;
  return hash;
}

bool UnitList::FoldedEqual::operator()(const std::wstring& a, const std::wstring& b) const {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](wchar_t x, wchar_t y) { return AsciiCapital(x) == AsciiCapital(y); });
}

bool UnitList::Ascii(const std::wstring& name) {
  return std::all_of(name.begin(), name.end(), [](wchar_t c) { return c < 0x80; });
}

std::shared_ptr<UnitData> UnitList::Find(const std::wstring& name) const {
  // Names are unique without regard to case, so at most one unit answers.
  if (Ascii(name)) {
    if (const auto found = asciiNames_.find(name); found != asciiNames_.end()) return found->second;
    // A miss in the map is final only while all listed names are ASCII. With "Main" and "Ünit"
    // listed, a search for "MAIN" is answered by the map, but one for "Other" goes on to compare
    // every unit through SameName, whose folding reaches beyond ASCII.
    if (otherNames_ == 0) return nullptr;
  }
  for (const auto& unit : units_) {
    if (SameName(unit->name, name)) return unit;
  }
  return nullptr;
}

// Keeps the rule that Find relies on: ASCII names are in the map, and the others are only counted.
// Names must be unique, because emplace keeps an entry that is already there.
void UnitList::Index(const std::shared_ptr<UnitData>& unit) {
  if (Ascii(unit->name)) {
    asciiNames_.emplace(unit->name, unit);
  } else {
    ++otherNames_;
  }
}

// Has to run while the unit still bears the name it was indexed under, since that name selects
// both the branch and the map entry.
void UnitList::Unindex(const UnitData& unit) {
  if (Ascii(unit.name)) {
    asciiNames_.erase(unit.name);
  } else {
    --otherNames_;
  }
}

void UnitList::Add(std::shared_ptr<UnitData> unit) {
  // Indexed before the move, which leaves the pointer empty.
  Index(unit);
  units_.push_back(std::move(unit));
}

void UnitList::Remove(const std::shared_ptr<UnitData>& unit) {
  // Without this test an unlisted unit could take away the index entry of a listed one with the
  // same name, or lower the count of other names.
  if (std::find(units_.begin(), units_.end(), unit) == units_.end()) return;
  Unindex(*unit);
  std::erase(units_, unit);
}

void UnitList::Rename(const std::shared_ptr<UnitData>& unit, std::wstring name) {
  const bool listed = std::find(units_.begin(), units_.end(), unit) != units_.end();
  // The old name leaves the index before it is overwritten, and the new one enters afterwards.
  // Renaming "Main" to "Ünit" erases a map entry and raises otherNames_ from 0 to 1. An unlisted
  // unit just gets its name.
  if (listed) Unindex(*unit);
  unit->name = std::move(name);
  if (listed) Index(unit);
}

// ----------------------------------------------------------------------------- core -------

Core::Core() {
  state.tests.name = "Tests";
  state.tests.columns = {L"N", L"MainProcedure", L"Errors", L"Warnings"};
  state.currentTest.name = "CurrentTest";
  state.currentTest.columns = {L"IDTest"};
}

// Hashes the two addresses, not the characters, which is quick but makes equal texts at different
// addresses different keys. OperationOf brings these together again by name.
size_t Core::TextPairHash::operator()(const std::pair<const char*, const char*>& texts) const {
  return std::hash<const void*>()(texts.first) * 31 + std::hash<const void*>()(texts.second);
}

// Looks in three places, quickest first: a small array of recent calls, the map by text addresses,
// and the map by full name. Addresses are kept as keys, so the texts must stay in place unchanged
// for the life of the core, as string literals do. Two copies of one literal get two address
// entries but share one Operation. The caller holds the mutex.
const Operation* Core::OperationOf(const char* interfaceName, const char* method) {
  const auto key = std::make_pair(interfaceName, method);
  RecentOperation& recent = recentOperations_[TextPairHash()(key) % recentOperations_.size()];
  // Several keys can share an array slot, so both pointers are compared. A collision merely costs
  // the map lookup, after which the slot is overwritten.
  if (recent.operation && recent.interfaceName == interfaceName && recent.method == method) return recent.operation;
  if (const auto known = operationsByText_.find(key); known != operationsByText_.end()) {
    recent = {interfaceName, method, known->second};
    return known->second;
  }
  std::string name = method ? std::string(interfaceName) + "." + method : std::string(interfaceName);
  const bool host = IsHostOperation(name);
  const auto named = operations_.try_emplace(name, Operation{name, host}).first;
  operationsByText_.emplace(key, &named->second);
  return &named->second;
}

Core::Begun Core::Begin(const char* interfaceName, const char* method, const Arguments& arguments) {
  std::lock_guard lock(mutex_);
  const Operation* operation = OperationOf(interfaceName, method);
  // The status reads S_OK until End replaces it, so a call still running looks successful in the
  // journal.
  Record record{operation, 0, 0, arguments.isWide, S_OK};
  if (arguments.isWide) {
    // Argument texts are appended to one long string for each width, and the record keeps where
    // its part lies: with 10 characters stored, "a, b" gets start 10 and length 4. Wide text is
    // converted only when Journal is read.
    record.start = wideTexts_.size();
    record.length = arguments.wide.size();
    wideTexts_ += arguments.wide;
  } else {
    record.start = narrowTexts_.size();
    record.length = arguments.narrow.size();
    narrowTexts_ += arguments.narrow;
  }
  journal_.push_back(record);
  // An index is returned rather than a pointer, because calls nested in this one may make the
  // journal grow and move.
  return {journal_.size() - 1, operation};
}

void Core::End(size_t entry, HRESULT status) {
  std::lock_guard lock(mutex_);
  // The journal may have been cleared while the call lasted.
  if (entry < journal_.size()) journal_[entry].status = status;
}

std::vector<JournalEntry> Core::Journal() const {
  std::lock_guard lock(mutex_);
  std::vector<JournalEntry> entries;
  entries.reserve(journal_.size());
  // Entries come in the order in which calls began, so a call made from inside another follows it.
  for (const Record& r : journal_) {
    entries.push_back(
        {r.operation->name,
         r.wide ? classlib::ToAnsi(wideTexts_.data() + r.start, r.length) : narrowTexts_.substr(r.start, r.length),
         r.status});
  }
  return entries;
}

void Core::ClearJournal() {
  std::lock_guard lock(mutex_);
  journal_.clear();
  // The records' starts point into these texts, so they are cleared together. The known operations
  // stay, as their cached addresses remain valid.
  narrowTexts_.clear();
  wideTexts_.clear();
}

namespace {

// The n-th call of an operation, as a fault or a call-back names it.
void RequireCall(const std::string& operation, int n) {
  // Turns a misspelt name into an error at once, where it would otherwise be a fault or call-back
  // that never comes due.
  if (!IsHostOperation(operation)) throw std::invalid_argument("no host operation is named " + operation);
  if (n < 1) throw std::invalid_argument("calls are counted from 1");
}

}  // namespace

void Core::AddFault(Fault fault) {
  RequireCall(fault.operation, fault.n);
  std::lock_guard lock(mutex_);
  faults_.push_back(std::move(fault));
  // Follows the list's size at each change, so that TakeFault can turn back before locking when
  // nothing is planned.
  faultCount_ = faults_.size();
}

void Core::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
  faultCount_ = 0;
}

// Each fault planned for the operation counts the call, even when an earlier one in the list has
// been chosen; only the first due is handed out. With n at 3, a single fault strikes the third
// call alone, while an onward one strikes the third and those after it.
bool Core::TakeFault(const std::string& operation, Fault& fault) {
  if (faultCount_ == 0) return false;
  std::lock_guard lock(mutex_);
  bool hit = false;
  for (auto it = faults_.begin(); it != faults_.end();) {
    if (it->operation != operation) {
      ++it;
      continue;
    }
    ++it->seen;
    const bool fires = it->onward ? it->seen >= it->n : it->seen == it->n;
    if (fires && !hit) {
      fault = *it;
      hit = true;
    }
    // A single fault is used up when its call comes, whether or not it was the one chosen: of two
    // with n at 2, the second call returns the first and removes both.
    if (!it->onward && it->seen >= it->n) {
      it = faults_.erase(it);
    } else {
      ++it;
    }
  }
  faultCount_ = faults_.size();
  return hit;
}

void Core::AddReentry(Reentry reentry) {
  RequireCall(reentry.operation, reentry.n);
  std::lock_guard lock(mutex_);
  reentries_.push_back(std::move(reentry));
  reentryCount_ = reentries_.size();
}

void Core::ClearReentries() {
  std::lock_guard lock(mutex_);
  reentries_.clear();
  reentryCount_ = 0;
}

// Every call-back of the operation counts the call; one call runs at most one of them, the first
// due, and one due as well waits for the next call.
std::function<void()> Core::TakeReentry(const std::string& operation) {
  if (reentryCount_ == 0) return {};
  std::lock_guard lock(mutex_);
  auto due = reentries_.end();
  for (auto it = reentries_.begin(); it != reentries_.end(); ++it) {
    if (it->operation != operation) continue;
    ++it->seen;
    // At least n, rather than exactly n, lets one that was passed over come due again: of two with
    // n at 1, the first call runs one and the second call the other.
    if (due == reentries_.end() && it->seen >= it->n) due = it;
  }
  if (due == reentries_.end()) return {};
  // Taken out of the list before it runs, so a nested call of the same operation cannot start it
  // again. It is returned for the caller to run once the lock is gone.
  std::function<void()> callback = std::move(due->callback);
  reentries_.erase(due);
  reentryCount_ = reentries_.size();
  return callback;
}

// Hands out a slot together with the table entry that will name its object, from the freed slots
// of that size first and otherwise from the current block. The pool does no locking itself; Core's
// calls into it here are made with the mutex held.
ObjectPool::Slot ObjectPool::Allocate(size_t size) {
  SizeClass& sizes = ClassOf(size);
  if (FreeSlot* slot = sizes.free) {
    sizes.free = slot->next;
    return {slot, slot->entry};
  }
  if (sizes.left == 0) {
    Block block{std::make_unique<std::byte[]>(sizes.size * slotsPerBlock), sizes.size,
                std::make_unique<Object*[]>(slotsPerBlock)};
    sizes.next = block.memory.get();
    sizes.left = slotsPerBlock;
    sizes.entries = block.objects.get();
    // Moving the block leaves its two arrays where they are, so the pointers taken just above stay
    // valid.
    blocks_.emplace(sizes.next, std::move(block));
  }
  const Slot slot{sizes.next, sizes.entries};
  sizes.next += sizes.size;
  ++sizes.entries;
  --sizes.left;
  return slot;
}

// Takes memory that came from this pool, whose object has already been destroyed, and the size it
// was allocated with; another size would put the slot into the wrong free list.
void ObjectPool::Free(void* memory, size_t size) {
  Object** entry = SlotOf(memory);
  *entry = nullptr;
  SizeClass& sizes = ClassOf(size);
  // The link of the free list is built in the freed memory itself, which is why ClassOf makes no
  // slot smaller than a FreeSlot.
  sizes.free = new (memory) FreeSlot{sizes.free, entry};
}

Object** ObjectPool::SlotOf(const void* memory) const {
  const auto* address = static_cast<const std::byte*>(memory);
  // The block before the first one that starts beyond the address is the only one that can contain
  // it. An address inside a slot does not count: with slots of 64 bytes, offset 128 gives entry 2
  // and offset 130 gives null.
  auto after = blocks_.upper_bound(address);
  if (after == blocks_.begin()) return nullptr;
  const Block& block = std::prev(after)->second;
  const auto offset = static_cast<size_t>(address - block.memory.get());
  if (offset >= block.slotSize * slotsPerBlock || offset % block.slotSize != 0) return nullptr;
  return &block.objects[offset / block.slotSize];
}

Object* ObjectPool::Find(const void* memory) const {
  Object** slot = SlotOf(memory);
  return slot ? *slot : nullptr;
}

void ObjectPool::ForgetObjects() {
  // Only the entries are cleared. The memory stays, since objects still referenced go on living in
  // it.
  for (auto& [address, block] : blocks_) std::fill_n(block.objects.get(), slotsPerBlock, nullptr);
}

ObjectPool::SizeClass& ObjectPool::ClassOf(size_t size) {
  // Slots keep the alignment that the blocks have.
  constexpr size_t align = alignof(std::max_align_t);
  // Rounds up to a multiple of the alignment: with 16, a size of 40 becomes 55 / 16 * 16 = 48.
  size = std::max((size + align - 1) / align * align, sizeof(FreeSlot));
  for (SizeClass& sizes : classes_) {
    if (sizes.size == size) return sizes;
  }
  classes_.push_back({size});
  return classes_.back();
}

void Core::Destroy(Object* object) {
  // The object's own reference may be the last one to the core, whose pool takes the memory back.
  const std::shared_ptr<Core> core = object->core_;
  // Size and starting address must be read before the destructor runs, as the cast needs the
  // object's full type. The lock comes only after the destructor, which may call into the core.
  const size_t size = object->size_;
  void* memory = dynamic_cast<void*>(object);
  object->~Object();
  std::lock_guard lock(core->mutex_);
  core->pool_.Free(memory, size);
}

void Core::Register(Object* object, const ObjectPool::Slot& slot) {
  // Found by its identity, which is where its memory starts, as it is for every interface's object.
  if (object->Identity() != slot.memory) throw std::logic_error("a host object whose identity is not where it starts");
  std::lock_guard lock(mutex_);
  objects_.push_back(object);
  *slot.entry = object;
}

Object* Core::FindObject(const void* pointer) const {
  // The pointer is only compared, never followed, so a foreign or stale one does no harm and gives
  // null. A released object is still found until it is destroyed.
  if (!pointer) return nullptr;
  std::lock_guard lock(mutex_);
  return pool_.Find(pointer);
}

void Core::Violation(std::string text) {
  std::lock_guard lock(mutex_);
  violations_.push_back(std::move(text));
}

std::vector<std::string> Core::Violations() const {
  std::lock_guard lock(mutex_);
  return violations_;
}

std::vector<Object*> Core::Objects() const {
  std::lock_guard lock(mutex_);
  return objects_;
}

// Removes the released objects from the list under the lock and destroys them after it, because
// Destroy takes the same mutex. Pointers to them are invalid from then on, and late calls through
// them are no longer caught.
void Core::FreeReleasedObjects() {
  std::vector<Object*> released;
  {
    std::lock_guard lock(mutex_);
    std::erase_if(objects_, [&](Object* object) {
      if (!object->Released()) return false;
      released.push_back(object);
      return true;
    });
    objects_.shrink_to_fit();
  }
  for (Object* object : released) Destroy(object);
}

void Core::Disconnect() {
  // From here Dispatch answers RPC_E_DISCONNECTED, while AddRef and Release keep working, so a
  // plug-in can still let go of what it holds.
  connected_ = false;
  // A plug-in object may release host objects from its destructor: let go of it first.
  std::vector<Registration> sinks = std::move(state.sinks);
  // Both lists leave the state before either is cleared, so code that a release sets off does not
  // meet a list being emptied.
  auto forms = std::move(state.dockForms);
  sinks.clear();
  forms.clear();
  std::vector<Object*> objects;
  {
    std::lock_guard lock(mutex_);
    objects.swap(objects_);
    pool_.ForgetObjects();
  }
  for (Object* object : objects) {
    if (object->Released()) {
      Destroy(object);
    } else {
      // Someone still holds a reference, so the object lives on, and keeps the core alive through
      // its own pointer. As an orphan it is destroyed by its last Release.
      object->Orphan();
    }
  }
}

// --------------------------------------------------------------------------- object -------

Object::Object(std::shared_ptr<Core> core, Object** slot) : core_(std::move(core)), slot_(slot) {}

std::string Object::Describe() const {
  const std::string name = Name();
  return name.empty() ? std::string(Kind()) : std::string(Kind()) + " " + name;
}

ULONG Object::DoAddRef() {
  // The object's memory is still there, so a stray call can be recorded, and the count is left
  // alone: a released object does not come back to life.
  if (released_) {
    core_->Violation("AddRef of released " + Describe());
    return 0;
  }
  return static_cast<ULONG>(InterlockedIncrement(&count_));
}

ULONG Object::DoRelease() {
  if (released_) {
    core_->Violation("Release of released " + Describe());
    return 0;
  }
  const LONG count = InterlockedDecrement(&count_);
  if (count > 0) return static_cast<ULONG>(count);
  // Set before OnReleased, so that calls arriving during the clean-up count as use of a released
  // object and cannot run it a second time.
  released_ = true;
  // The slot is emptied only if it still names this object, as another may have taken its place.
  if (slot_ && *slot_ == this) *slot_ = nullptr;
  OnReleased();
  // Has to be the last use of the object. One that is not an orphan waits for FreeReleasedObjects
  // or Disconnect.
  if (orphan_) Core::Destroy(this);
  return 0;
}

HRESULT Object::DoQueryInterface(REFIID riid, void** object, const GUID& own, bool dispatch) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (released_) {
    core_->Violation("QueryInterface of released " + Describe());
    return E_UNEXPECTED;
  }
  // All accepted identifiers get the same pointer, which also meets COM's rule that IUnknown is
  // the same on every request.
  if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, own) || (dispatch && IsEqualGUID(riid, IID_IDispatch))) {
    *object = Identity();
    DoAddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT Object::Dispatch(const char* interfaceName, const char* method, const Arguments& arguments, const GUID& iid,
                         bool outsValid, BodyRef body) {
  if (released_) {
    core_->Violation("call of " + std::string(interfaceName) + "." + method + " on released " + Describe());
    return E_UNEXPECTED;
  }
  // A call refused here or above leaves no journal entry and uses up no fault or call-back.
  if (!core_->Connected()) return RPC_E_DISCONNECTED;
  const auto [entry, called] = core_->Begin(interfaceName, method, arguments);
  const std::string& operation = called->name;
  if (!called->host) core_->Violation("journal entry of an unlisted operation " + operation);
  // As a host that handles messages inside its calls: the call back comes before the call's own
  // work, and the call then goes on as it would have.
  if (const std::function<void()> reentry = core_->TakeReentry(operation)) reentry();
  HRESULT status = S_OK;
  Fault fault;
  // A fault takes the place of the body, so the host's state stays as it was, and it outranks the
  // check for null results. The body runs only with valid result pointers and can write through
  // them untested.
  if (core_->TakeFault(operation, fault)) {
    status = fault.status;
    SetErrorInformation(fault.description, iid);
  } else if (!outsValid) {
    status = E_POINTER;
    SetErrorInformation(L"A null pointer was given for a result", iid);
  } else {
    // No C++ exception may leave a COM method, so each becomes a status with error information; a
    // Failure brings its own.
    try {
      status = body();
    } catch (const Failure& failure) {
      status = failure.status;
      SetErrorInformation(failure.description, iid);
    } catch (const std::bad_alloc&) {
      status = E_OUTOFMEMORY;
      SetErrorInformation(L"Out of memory", iid);
    } catch (...) {
      status = E_UNEXPECTED;
      SetErrorInformation(L"Unexpected error in the test host", iid);
    }
  }
  core_->End(entry, status);
  return status;
}

}  // namespace testhost::detail
