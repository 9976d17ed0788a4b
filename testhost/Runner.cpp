#include <optional>

#include "testhost/Core.h"
#include "testhost/Script.h"

namespace testhost::detail {

using classlib::ComPtr;
using namespace vuriro;

namespace {

// The started routine runs at depth 0 and a call made at depth 64 is refused, so up to 64 calls
// can be nested below it.
constexpr int MaxCallDepth = 64;
// Bounds a run whose routines call each other more than once each, which depth alone does not.
constexpr int MaxCalls = 100000;

struct ParsedUnit {
  std::shared_ptr<UnitData> unit;
  std::shared_ptr<const Script> script;  // as the unit's lines read when the run began
};

// One run of a routine: the statements it reaches, what they log and the result they set.
class Execution {
 public:
  // Takes the units over and never changes the list afterwards, so the Routine pointers that Find
  // and Resolve return stay valid for the whole run.
  Execution(Core& core, std::vector<ParsedUnit> units, int language)
      : core_(core), units_(std::move(units)), language_(language) {}

  void Run(size_t unit, const Routine& routine, int depth) {
    for (const Statement& s : routine.body) {
      if (stopped_) return;
      switch (s.kind) {
        case StatementKind::Error:
          Log(LogMessage::Kind::Error, s.text);
          break;
        case StatementKind::Warning:
          Log(LogMessage::Kind::Warning, s.text);
          break;
        case StatementKind::Result:
          result_ = s.value;
          break;
        case StatementKind::Call:
          Call(unit, s.text, depth);
          break;
        case StatementKind::Exit:
          return;
        case StatementKind::Halt:
          stopped_ = true;
          return;
      }
    }
  }

  int errors = 0;
  int warnings = 0;
  std::vector<LogMessage> messages;
  const std::optional<int>& Result() const { return result_; }

 private:
  void Call(size_t from, const std::wstring& name, int depth) {
    // Counted before the depth test, so calls refused for their depth count too. Call 100001 is
    // the one that stops the run.
    if (++calls_ > MaxCalls) {
      Log(LogMessage::Kind::Error, L"More than " + std::to_wstring(MaxCalls) + L" calls: the run stops at " + name);
      stopped_ = true;
      return;
    }
    // Unlike the call limit, this skips only the one call; the caller goes on with its next
    // statement.
    if (depth >= MaxCallDepth) {
      Log(LogMessage::Kind::Error, L"Calls nested more than " + std::to_wstring(MaxCallDepth) + L" deep at " + name);
      return;
    }
    size_t unit = 0;
    if (const Routine* routine = Resolve(from, name, unit)) {
      // The unit that Resolve found is passed on, so calls made by the callee are looked up from
      // its own unit and not from the caller's.
      Run(unit, *routine, depth + 1);
    } else {
      // An unknown routine counts as a logged error and does not end the run.
      Log(LogMessage::Kind::Error, L"Unknown routine \"" + name + L"\"");
    }
  }

  const Routine* Find(size_t unit, const std::wstring& name) const {
    for (const Routine& r : units_[unit].script->routines) {
      if (SameRoutine(r.name, name, language_)) return &r;
    }
    return nullptr;
  }

  std::optional<size_t> UnitNamed(const std::wstring& name) const {
    for (size_t i = 0; i < units_.size(); ++i) {
      if (SameName(units_[i].unit->name, name)) return i;
    }
    return std::nullopt;
  }

  // The caller's unit first, then the units it uses, then every unit in project order.
  const Routine* Resolve(size_t from, const std::wstring& name, size_t& unit) const {
    std::vector<size_t> order{from};
    for (const std::wstring& used : units_[from].script->uses) {
      if (auto i = UnitNamed(used)) order.push_back(*i);
    }
    for (size_t i = 0; i < units_.size(); ++i) order.push_back(i);
    for (size_t i : order) {
      if (const Routine* r = Find(i, name)) {
        unit = i;
        return r;
      }
    }
    return nullptr;
  }

  void Log(LogMessage::Kind kind, const std::wstring& text) {
    (kind == LogMessage::Kind::Error ? errors : warnings) += 1;
    // Stored and counted before the sinks are told, since the event carries only the kind and no
    // text.
    messages.push_back({kind, text});
    NotifyLogged(core_, kind);
  }

  Core& core_;
  std::vector<ParsedUnit> units_;
  int language_;
  std::optional<int> result_;
  int calls_ = 0;
  bool stopped_ = false;
};

std::wstring Where(const std::wstring& unit, int line) {
  return line > 0 ? unit + L" (" + std::to_wstring(line) + L"): " : unit + L": ";
}

int RunRoutine(Core& core, const std::wstring& unitName, const std::wstring& routineName) {
  State& state = core.state;
  if (!state.projectOpen) Fail(E_FAIL, L"No project is open");
  const auto target = state.FindUnit(unitName);
  if (!target) Fail(E_INVALIDARG, L"Unit \"" + unitName + L"\" not found");

  // The whole project is read before anything runs, as a script host compiles it.
  std::vector<ParsedUnit> units;
  units.reserve(state.units.size());
  size_t index = 0;
  for (const auto& unit : state.units) {
    try {
      if (unit == target) index = units.size();
      units.push_back({unit, unit->Parsed(state.language)});
    } catch (const ScriptError& e) {
      Fail(E_FAIL, Where(unit->name, e.line) + e.message);
    }
  }
  const Script& wrapper = *units[index].script;
  if (wrapper.firstLineUnit.empty()) Fail(E_FAIL, Where(target->name, 1) + L"the first line names no unit");
  if (!state.FindUnit(wrapper.firstLineUnit)) {
    Fail(E_FAIL, Where(target->name, 1) + L"unit \"" + wrapper.firstLineUnit + L"\" not found");
  }
  const Routine* routine = nullptr;
  for (const Routine& r : wrapper.routines) {
    if (!routine && SameRoutine(r.name, routineName, state.language)) routine = &r;
  }
  if (!routine) Fail(E_INVALIDARG, L"Routine \"" + routineName + L"\" not found in unit \"" + target->name + L"\"");

  const Routine run = *routine;
  Execution execution(core, std::move(units), state.language);
  NotifyTestStarted(core, routineName);
  execution.Run(index, run, 0);
  NotifyTestEnded(core);

  const int result = execution.Result().value_or(state.runResult);
  if (result != 1) {
    const int id = AppendTestRecord(core, routineName, execution.errors, execution.warnings, execution.messages);
    LogTableData& current = state.currentTest;
    current.records.clear();
    current.editing = false;
    current.current = -1;
    std::vector<classlib::Variant> record;
    record.emplace_back(static_cast<LONG>(id));
    current.Append(std::move(record));
  }
  return result;
}

class Runner : public DispatchObject<IPTRunner> {
 public:
  using DispatchObject::DispatchObject;

  HRESULT STDMETHODCALLTYPE Position7() override { return Unnamed("Position7"); }
  HRESULT STDMETHODCALLTYPE Position8() override { return Unnamed("Position8"); }
  HRESULT STDMETHODCALLTYPE Position9() override { return Unnamed("Position9"); }

  HRESULT STDMETHODCALLTYPE Run(BSTR unitName, BSTR routineName, int* result) override {
    const std::wstring unit = Wide(unitName);
    const std::wstring routine = Wide(routineName);
    return Call(
        "Run", Join({Text(unit), Text(routine)}),
        [&] {
          *result = RunRoutine(*core_, unit, routine);
          return S_OK;
        },
        result);
  }
};

}  // namespace

ComPtr<IPTRunner> MakeRunner(const std::shared_ptr<Core>& core) {
  return Single<IPTRunner, Runner>(core, core->state.runner);
}

std::vector<HRESULT> NotifyTestStarted(Core& core, const std::wstring& name) {
  // One string serves all the sinks and must live until NotifySinks returns; the sinks receive the
  // pointer that this object owns.
  const classlib::Bstr text = MakeBstr(name);
  return core.NotifySinks<IPTTestEvents>(IID_IPTTestEvents, "IPTTestEvents.TestStarted", Text(name),
                                         [&](IPTTestEvents* sink) { return sink->TestStarted(text.Get()); });
}

std::vector<HRESULT> NotifyTestEnded(Core& core) {
  return core.NotifySinks<IPTTestEvents>(IID_IPTTestEvents, "IPTTestEvents.TestEnded", {},
                                         [](IPTTestEvents* sink) { return sink->TestEnded(); });
}

std::vector<HRESULT> NotifyLogged(Core& core, LogMessage::Kind kind) {
  if (kind == LogMessage::Kind::Error) {
    return core.NotifySinks<IPTLogEvents>(IID_IPTLogEvents, "IPTLogEvents.ErrorAdded", {},
                                          [](IPTLogEvents* sink) { return sink->ErrorAdded(); });
  }
  return core.NotifySinks<IPTLogEvents>(IID_IPTLogEvents, "IPTLogEvents.WarningAdded", {},
                                        [](IPTLogEvents* sink) { return sink->WarningAdded(); });
}

}  // namespace testhost::detail
