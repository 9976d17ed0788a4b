/*
 * Lets a test set up, steer and inspect a simulated host, and notify the sinks a plug-in
 * registered with it. Host and Notifier hold nothing but a shared pointer to one Core: setters
 * write its state, while the journal, faults, callbacks and object registry are reached through
 * its methods. The factories for COM objects receive the same core, so a test and the plug-in work
 * on one state. Changing the project and telling the sinks about it are separate steps, the first
 * through Host and the second through Notifier, so a test can also send them in odd orders.
 */
#include "testhost/Host.h"

#include <stdexcept>

#include "testhost/Core.h"

namespace testhost {

using classlib::ComPtr;
using detail::Core;
using detail::SameName;
using detail::Text;
using namespace vuriro;

std::string JournalEntry::Text() const { return arguments.empty() ? operation : operation + "(" + arguments + ")"; }

Host::Host() : core_(std::make_shared<Core>()) {}

// The core is shared with Notifiers and with the factories for COM objects, so dropping core_ need
// not destroy it. The disconnect therefore has to be explicit: it marks the end of the host for
// whatever still holds the core.
Host::~Host() { core_->Disconnect(); }

ComPtr<IPTManager> Host::Manager() { return detail::MakeManager(core_); }

// ------------------------------------------------------------------------ project ---------

void Host::SetProject(const std::wstring& fileName, const std::wstring& directory, int language) {
  // The values are stored without a check, and projectOpen is left alone, so the project's data
  // can be set while it is closed.
  core_->state.fileName = fileName;
  core_->state.directory = directory;
  core_->state.language = language;
}

void Host::SetLanguage(int code) { core_->state.language = code; }

void Host::SetProjectOpen(bool open) { core_->state.projectOpen = open; }

namespace {

// Looks a unit up for callers that cannot go on without it: the throw lets them use the result
// with no null test. The shared pointer also keeps the unit's data alive after it has left the
// project's list, which RemoveUnit needs.
std::shared_ptr<detail::UnitData> RequireUnit(const detail::State& state, const std::wstring& name) {
  auto unit = state.FindUnit(name);
  if (!unit) throw std::invalid_argument("the project has no unit " + Text(name));
  return unit;
}

}  // namespace

void Host::AddUnit(const std::wstring& name, std::vector<std::wstring> lines) {
  // The clash is tested before anything is built, so a refused name leaves the project unchanged.
  if (core_->state.FindUnit(name)) throw std::invalid_argument("the project has a unit " + Text(name) + " already");
  auto unit = std::make_shared<detail::UnitData>();
  unit->name = name;
  unit->SetLines(std::move(lines));
  core_->state.units.Add(std::move(unit));
}

void Host::RemoveUnit(const std::wstring& name) {
  auto unit = RequireUnit(core_->state, name);
  // Unit objects handed out earlier may still share this data, and taking it off the list does not
  // reach them. The flag is how they can be told from units that are still in the project.
  unit->inProject = false;
  core_->state.units.Remove(unit);
}

void Host::RenameUnit(const std::wstring& oldName, const std::wstring& newName) {
  auto unit = RequireUnit(core_->state, oldName);
  auto clash = core_->state.FindUnit(newName);
  // The lookup ignores case, so changing "unit1" to "Unit1" finds the very unit being renamed.
  // Comparing the pointers allows that and refuses only a name held by another unit.
  if (clash && clash != unit) throw std::invalid_argument("the project has a unit " + Text(newName) + " already");
  core_->state.units.Rename(unit, newName);
}

void Host::SetLines(const std::wstring& unit, std::vector<std::wstring> lines) {
  RequireUnit(core_->state, unit)->SetLines(std::move(lines));
}

std::vector<std::wstring> Host::Lines(const std::wstring& unit) const {
  return RequireUnit(core_->state, unit)->Lines();
}

std::vector<std::wstring> Host::UnitNames() const {
  std::vector<std::wstring> names;
  for (const auto& unit : core_->state.units) names.push_back(unit->name);
  return names;
}

// ------------------------------------------------------------------------ journal ---------

std::vector<JournalEntry> Host::Journal() const { return core_->Journal(); }

std::vector<std::string> Host::Calls(std::string_view prefix) const {
  std::vector<std::string> texts;
  for (const JournalEntry& entry : core_->Journal()) {
    // The prefix is held against the operation alone, not the arguments, and an empty one selects
    // every entry. The dot matters: "IPTLog" also picks up "IPTLogTable.Locate", while "IPTLog."
    // does not.
    if (std::string_view(entry.operation).starts_with(prefix)) texts.push_back(entry.Text());
  }
  return texts;
}

int Host::CallCount(std::string_view operation) const {
  int count = 0;
  // Case counts here, and the arguments and status play no part, so calls that failed are counted
  // as well.
  for (const JournalEntry& entry : core_->Journal()) count += entry.operation == operation ? 1 : 0;
  return count;
}

void Host::ClearJournal() { core_->ClearJournal(); }

void Host::FailCall(const std::string& operation, int n, HRESULT status, const std::wstring& description) {
  // The false limits the fault to the n-th call; FailFrom passes true to include the later ones.
  // With n = 2 the next call goes through, the second fails and the third works again.
  core_->AddFault({operation, n, false, status, description});
}

void Host::FailFrom(const std::string& operation, int n, HRESULT status, const std::wstring& description) {
  core_->AddFault({operation, n, true, status, description});
}

void Host::ClearFaults() { core_->ClearFaults(); }

void Host::CallBackAt(const std::string& operation, int n, std::function<void()> callback) {
  // The callback is stored and runs later, inside a call of the plug-in, so whatever it captures
  // by reference has to live until it has run or been cleared.
  core_->AddReentry({operation, n, std::move(callback)});
}

void Host::ClearCallBacks() { core_->ClearReentries(); }

// ----------------------------------------------------------- what the plug-in gave --------

std::vector<Registration> Host::Sinks() const { return core_->state.sinks; }

// The list is a copy whose ComPtrs hold references of their own. A test that keeps it keeps the
// plug-in's forms alive and does not see later changes to the host's list.
std::vector<ComPtr<IPTDockForm>> Host::DockForms() const { return core_->state.dockForms; }

std::vector<std::wstring> Host::ShownPanels() const { return core_->state.shownPanels; }

std::vector<WORD> Host::Shortcuts() const { return core_->state.shortcuts; }

// ------------------------------------------------------------------------- the log --------

void Host::SetRunResult(int result) { core_->state.runResult = result; }

// The number is where the search for a free ID starts, not a promise: AppendTestRecord skips IDs
// already in the table. With records 1 and 2 present, setting 1 gives the next record 3 and leaves
// 4 as the next start.
void Host::SetNextTestId(int id) { core_->state.nextTestId = id; }

std::vector<LogRecord> Host::LogRecords() const {
  // Read from the table: the plug-in may have changed the fields since the run wrote them.
  std::vector<LogRecord> records;
  const detail::LogTableData& tests = core_->state.tests;
  for (size_t i = 0; i < tests.records.size(); ++i) {
    // The positions 0 to 3 follow the order in which AppendTestRecord fills a record. Values of an
    // edit in progress sit in the table's buffer and do not show here until they are posted.
    const auto& fields = tests.records[i];
    LogRecord record;
    // A field that the plug-in has set to null or to text that is no number reads as 0 instead of
    // stopping the listing.
    record.id = detail::NumberOf(fields[0].Get()).value_or(0);
    record.mainProcedure = detail::TextOf(fields[1].Get());
    record.errors = detail::NumberOf(fields[2].Get()).value_or(0);
    record.warnings = detail::NumberOf(fields[3].Get()).value_or(0);
    // Messages belong to a record by index alone. They come from the run and not from the table,
    // so their number can differ from the counts once the plug-in has edited those.
    if (i < core_->state.logMessages.size()) record.messages = core_->state.logMessages[i];
    records.push_back(std::move(record));
  }
  return records;
}

int Host::AddLogRecord(const std::wstring& mainProcedure) {
  // The empty message list still takes up an entry beside the record, which keeps the two lists in
  // step for LogRecords.
  return detail::AppendTestRecord(*core_, mainProcedure, 0, 0, {});
}

namespace {

// Reads column 0, which holds the ID in both tables: "N" in one, "IDTest" in the other. A negative
// index means no current record, and the range is tested before the index is used. A field that
// does not convert to a number also gives none.
std::optional<int> CurrentNumber(const detail::LogTableData& table) {
  if (table.current < 0 || table.current >= static_cast<int>(table.records.size())) return std::nullopt;
  return detail::NumberOf(table.records[table.current][0].Get());
}

}  // namespace

std::optional<int> Host::CurrentTestId() const { return CurrentNumber(core_->state.currentTest); }

std::optional<int> Host::TestsCurrentId() const { return CurrentNumber(core_->state.tests); }

// ---------------------------------------------------------------------- containers --------

ComPtr<IPTContainer> Host::CreateContainer(const ContainerOptions& options) {
  return detail::MakeContainer(core_, options);
}

std::vector<HWND> Host::ClientWindows(IPTContainer* container) const {
  return detail::ContainerClients(*core_, container);
}

// ---------------------------------------------------------------------- references --------

void Host::FreeReleasedObjects() { core_->FreeReleasedObjects(); }

std::vector<ObjectInfo> Host::LiveObjects() const {
  std::vector<ObjectInfo> live;
  for (detail::Object* object : core_->Objects()) {
    // The registry keeps released objects as well, so Released() has to be asked in addition to
    // the count.
    if (!object->Released() && object->References() > 0) {
      live.push_back({object->Kind(), object->Name(), object->References()});
    }
  }
  return live;
}

LONG Host::References(IUnknown* object) const {
  const detail::Object* found = core_->Find<detail::Object>(object);
  return found ? found->References() : -1;
}

std::vector<std::string> Host::Violations() const { return core_->Violations(); }

Notifier Host::Notify() { return Notifier(core_); }

// ---------------------------------------------------------------------- notifications -----

std::vector<HRESULT> Notifier::TestStarted(const std::wstring& name) { return detail::NotifyTestStarted(*core_, name); }

std::vector<HRESULT> Notifier::TestEnded() { return detail::NotifyTestEnded(*core_); }

std::vector<HRESULT> Notifier::ErrorAdded() { return detail::NotifyLogged(*core_, LogMessage::Kind::Error); }

std::vector<HRESULT> Notifier::WarningAdded() { return detail::NotifyLogged(*core_, LogMessage::Kind::Warning); }

std::vector<HRESULT> Notifier::ProjectOpened() {
  // The operation string is written by hand beside the call it describes. It has to match the
  // interface and method in the lambda, because Calls and CallCount search the journal by that
  // text.
  return core_->NotifySinks<IPTProjectEvents>(IID_IPTProjectEvents, "IPTProjectEvents.ProjectOpened", {},
                                              [](IPTProjectEvents* sink) { return sink->ProjectOpened(); });
}

std::vector<HRESULT> Notifier::ProjectClosing() {
  return core_->NotifySinks<IPTProjectEvents>(IID_IPTProjectEvents, "IPTProjectEvents.ProjectClosing", {},
                                              [](IPTProjectEvents* sink) { return sink->ProjectClosing(); });
}

std::vector<HRESULT> Notifier::ProjectClosed() {
  return core_->NotifySinks<IPTProjectEvents>(IID_IPTProjectEvents, "IPTProjectEvents.ProjectClosed", {},
                                              [](IPTProjectEvents* sink) { return sink->ProjectClosed(); });
}

// The statuses that NotifySinks returns are dropped and the answers gathered in the lambda
// instead. A sink with any status but S_OK adds nothing, so the result can be shorter than the
// list of sinks and its positions need not match theirs.
std::vector<bool> Notifier::Modified() {
  std::vector<bool> answers;
  core_->NotifySinks<IPTProjectEvents>(IID_IPTProjectEvents, "IPTProjectEvents.Modified", {},
                                       [&](IPTProjectEvents* sink) {
                                         // Set beforehand so that a sink that answers S_OK without
                                         // writing counts as not modified.
                                         VARIANT_BOOL modified = VARIANT_FALSE;
                                         const HRESULT status = sink->Modified(&modified);
                                         // Compared with VARIANT_FALSE because VARIANT_TRUE is -1:
                                         // a sink that writes 1 still counts as modified.
                                         if (status == S_OK) answers.push_back(modified != VARIANT_FALSE);
                                         return status;
                                       });
  return answers;
}

namespace {

// The project's unit of that name, else a unit object of that name outside the project.
ComPtr<IPTUnit> UnitForNotice(const std::shared_ptr<Core>& core, const std::wstring& name) {
  auto unit = core->state.FindUnit(name);
  if (!unit) {
    // This data is not added to the project, so UnitNames does not list it. It lets UnitRemoved be
    // sent after RemoveUnit, but it is a new unit with the same name, not the data that was
    // removed.
    unit = std::make_shared<detail::UnitData>();
    unit->name = name;
    unit->inProject = false;
  }
  return detail::MakeUnit(core, unit);
}

// Shared path of the notices that carry a unit object. The sink's method comes in as a member
// pointer, and every sink gets the same object. The local ComPtr holds it until all sinks have
// answered; a sink that wants it longer has to add its own reference.
template <class Method>
std::vector<HRESULT> UnitNotice(const std::shared_ptr<Core>& core, const char* operation, const std::wstring& name,
                                Method method) {
  const ComPtr<IPTUnit> unit = UnitForNotice(core, name);
  return core->NotifySinks<IPTUnitEvents>(IID_IPTUnitEvents, operation, Text(name),
                                          [&](IPTUnitEvents* sink) { return (sink->*method)(unit.Get()); });
}

}  // namespace

std::vector<HRESULT> Notifier::UnitCreated(const std::wstring& unit) {
  return UnitNotice(core_, "IPTUnitEvents.UnitCreated", unit, &IPTUnitEvents::UnitCreated);
}

std::vector<HRESULT> Notifier::UnitAdded(const std::wstring& unit) {
  return UnitNotice(core_, "IPTUnitEvents.UnitAdded", unit, &IPTUnitEvents::UnitAdded);
}

std::vector<HRESULT> Notifier::UnitRemoved(const std::wstring& unit) {
  return UnitNotice(core_, "IPTUnitEvents.UnitRemoved", unit, &IPTUnitEvents::UnitRemoved);
}

std::vector<HRESULT> Notifier::UnitRenamed(const std::wstring& oldName, const std::wstring& newName) {
  // Both strings are made once and outlive all the sink calls. They stay the host's property, so a
  // sink that needs the text later must copy it.
  const classlib::Bstr from = detail::MakeBstr(oldName);
  const classlib::Bstr to = detail::MakeBstr(newName);
  return core_->NotifySinks<IPTUnitEvents>(
      IID_IPTUnitEvents, "IPTUnitEvents.UnitRenamed", detail::Join({Text(oldName), Text(newName)}),
      [&](IPTUnitEvents* sink) { return sink->UnitRenamed(0, from.Get(), to.Get()); });
}

std::vector<HRESULT> Notifier::UnitChanged(const std::wstring& unit) {
  // This notice carries the name alone, so no unit is looked up and the name need not exist in the
  // project.
  const classlib::Bstr name = detail::MakeBstr(unit);
  return core_->NotifySinks<IPTUnitChangeEvents>(
      IID_IPTUnitChangeEvents, "IPTUnitChangeEvents.UnitChanged", Text(unit), [&](IPTUnitChangeEvents* sink) {
        // Declared inside the lambda, so each sink starts with a fresh variant whatever the one
        // before did with it.
        classlib::Variant unused;
        return sink->UnitChanged(name.Get(), unused.Get(), unused.Get(), unused.Get());
      });
}

}  // namespace testhost
