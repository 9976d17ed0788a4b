/*
 * Implements the project, its units and the script editor as COM objects over the state in the
 * shared Core. A unit's name and lines are in a UnitData, and the Unit object is only a wrapper
 * that MakeUnit supplies for it. Units adds, finds and removes units, and ScriptEditor changes
 * their lines. Both get from an IPTUnit argument back to the data through ProjectUnit, which turns
 * away foreign, released and removed units.
 */
#include <algorithm>

#include "testhost/Core.h"
#include "testhost/Script.h"

namespace testhost::detail {

using classlib::ComPtr;
using namespace vuriro;

namespace {

// Shares ownership of the data, so a plug-in that still holds a unit after its removal can go on
// reading the name.
class Unit : public DispatchObject<IPTUnit> {
 public:
  // The slot is where the core keeps track of this object; for a unit it lies in the UnitData
  // itself, as MakeUnit shows.
  Unit(std::shared_ptr<Core> core, Object** slot, std::shared_ptr<UnitData> data)
      : DispatchObject(std::move(core), slot), data_(std::move(data)) {}

  // Two functions share this name: this one gives the host a narrow text, while the overload below
  // is the COM method with an out parameter.
  std::string Name() const override { return Text(data_->name); }
  const std::shared_ptr<UnitData>& Data() const { return data_; }

  HRESULT STDMETHODCALLTYPE Name(BSTR* name) override {
    return Call(
        "Name", Arguments::Name(data_->name),
        [&] {
          *name = MakeBstr(data_->name).Detach();
          return S_OK;
        },
        name);
  }

 private:
  std::shared_ptr<UnitData> data_;
};

// The unit behind an IPTUnit argument; it must be this host's, alive and still in the project.
std::shared_ptr<UnitData> ProjectUnit(Core& core, IPTUnit* unit) {
  if (!unit) Fail(E_POINTER, L"No unit was given");
  // Looks the pointer up among the host's own objects instead of casting it, so an IPTUnit
  // implemented elsewhere is refused rather than read as a Unit.
  const Unit* found = core.Find<Unit>(unit);
  if (!found) Fail(E_INVALIDARG, L"The unit is not one of this host's");
  // Find can still return an object that was released. Using one is a mistake by the caller, so it
  // is recorded as a violation besides failing the call.
  if (found->Released()) {
    core.Violation("released " + found->Describe() + " given as an argument");
    Fail(E_INVALIDARG, L"The unit object was released");
  }
  const auto& data = found->Data();
  // The wrapper may be alive although Remove took its unit out, so the flag in the data decides.
  if (!data->inProject) Fail(E_INVALIDARG, L"The unit \"" + data->name + L"\" is not in the project");
  return data;
}

// The name of a unit argument for the journal, before the call is checked.
Arguments UnitArgument(const Core& core, IPTUnit* unit) {
  // This runs before ProjectUnit has checked anything, so it must not fail: a null pointer becomes
  // "null" and an unknown object "?".
  if (!unit) return "null";
  const Unit* found = core.Find<Unit>(unit);
  return found ? Arguments::Name(found->Data()->name) : "?";
}

std::string UnitText(const Core& core, IPTUnit* unit) {
  const Arguments name = UnitArgument(core, unit);
  // The name arrives in wide or narrow form. Join in AddLine needs both parts as plain strings,
  // hence the conversion.
  return name.isWide ? Text(std::wstring(name.wide)) : std::string(name.narrow);
}

class Units : public DispatchObject<IPTUnits> {
 public:
  using DispatchObject::DispatchObject;

  HRESULT STDMETHODCALLTYPE Count(int* count) override {
    return Call(
        "Count", {},
        [&] {
          *count = static_cast<int>(state().units.size());
          return S_OK;
        },
        count);
  }

  HRESULT STDMETHODCALLTYPE Items(int index, IPTUnit** unit) override {
    return Call(
        "Items", std::to_string(index),
        [&] {
          // The index is zero-based: with 3 units, 0 to 2 are valid. The test is made on signed
          // values, because -1 cast to size_t would be a huge index.
          if (index < 0 || index >= static_cast<int>(state().units.size())) {
            Fail(E_INVALIDARG, L"List index out of bounds (" + std::to_wstring(index) + L")");
          }
          *unit = MakeUnit(core_, state().units[static_cast<size_t>(index)]).Detach();
          return S_OK;
        },
        unit);
  }

  HRESULT STDMETHODCALLTYPE ItemByName(BSTR name, IPTUnit** unit) override {
    const std::wstring wanted = Wide(name);
    return Call(
        "ItemByName", Arguments::Name(wanted),
        [&] {
          // An unknown name is not an error: the lambda returns S_OK without writing a unit, so
          // the caller has to test the pointer.
          if (auto data = state().FindUnit(wanted)) *unit = MakeUnit(core_, data).Detach();
          return S_OK;
        },
        unit);
  }

  HRESULT STDMETHODCALLTYPE Position10() override { return Unnamed("Position10"); }

  HRESULT STDMETHODCALLTYPE Remove(IPTUnit* unit) override {
    return Call("Remove", UnitArgument(*core_, unit), [&] {
      auto data = ProjectUnit(*core_, unit);
      // Wrappers that the plug-in still holds share this data, so from here ProjectUnit rejects
      // them. The local shared pointer keeps the data alive while it leaves the list.
      data->inProject = false;
      state().units.Remove(data);
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE Add(IPTUnit** unit) override {
    return Call(
        "Add", {},
        [&] {
          auto data = std::make_shared<UnitData>();
          // Takes the lowest free number: with Unit1 and Unit3 present, n = 1 is taken and n = 2
          // gives Unit2. Setting the name is what ends the loop, so a number freed by Remove is
          // used again.
          for (int n = 1; data->name.empty(); ++n) {
            const std::wstring name = L"Unit" + std::to_wstring(n);
            if (!state().FindUnit(name)) data->name = name;
          }
          state().units.Add(data);
          *unit = MakeUnit(core_, data).Detach();
          return S_OK;
        },
        unit);
  }
};

// Gives out the project's file name, folder, language and unit list, all read from the shared
// state at the time of the call.
class Project : public DispatchObject<IPTProject> {
 public:
  using DispatchObject::DispatchObject;

  HRESULT STDMETHODCALLTYPE FileName(BSTR* name) override { return GiveText("FileName", name, state().fileName); }

  HRESULT STDMETHODCALLTYPE Position8() override { return Unnamed("Position8"); }
  HRESULT STDMETHODCALLTYPE Position9() override { return Unnamed("Position9"); }
  HRESULT STDMETHODCALLTYPE Position10() override { return Unnamed("Position10"); }
  HRESULT STDMETHODCALLTYPE Position11() override { return Unnamed("Position11"); }

  HRESULT STDMETHODCALLTYPE Units(IPTUnits** units) override {
    // The qualifier is needed because inside this class Units means the method, not the class of
    // that name.
    return Give("Units", units, [&] { return Single<IPTUnits, detail::Units>(core_, state().unitsObject); });
  }

  HRESULT STDMETHODCALLTYPE Language(int* code) override {
    return Call(
        "Language", {},
        [&] {
          *code = state().language;
          return S_OK;
        },
        code);
  }

  HRESULT STDMETHODCALLTYPE Position14() override { return Unnamed("Position14"); }

  HRESULT STDMETHODCALLTYPE Directory(BSTR* folder) override {
    return GiveText("Directory", folder, state().directory);
  }
};

// Has no current unit or cursor: each call names the unit it works on, and lines are added and
// deleted at the end.
class ScriptEditor : public DispatchObject<IPTScriptEditor> {
 public:
  using DispatchObject::DispatchObject;

  HRESULT STDMETHODCALLTYPE Position7() override { return Unnamed("Position7"); }
  HRESULT STDMETHODCALLTYPE Position8() override { return Unnamed("Position8"); }
  HRESULT STDMETHODCALLTYPE Position9() override { return Unnamed("Position9"); }

  HRESULT STDMETHODCALLTYPE AddLine(IPTUnit* unit, BSTR line, int* result) override {
    // Converted outside the lambda because the argument text needs it as well.
    const std::wstring text = Wide(line);
    return Call(
        "AddLine", Join({UnitText(*core_, unit), Text(text)}),
        [&] {
          // The unit is checked before anything is changed, so a refused call leaves its lines as
          // they were.
          auto data = ProjectUnit(*core_, unit);
          data->AddLine(text);
          *result = static_cast<int>(data->Lines().size()) - 1;
          return S_OK;
        },
        result);
  }

  HRESULT STDMETHODCALLTYPE DeleteLine(IPTUnit* unit) override {
    return Call("DeleteLine", UnitArgument(*core_, unit), [&] {
      auto data = ProjectUnit(*core_, unit);
      // Checked first because there must be a last line to delete; an empty unit is reported as an
      // error, not ignored.
      if (data->Lines().empty()) Fail(E_INVALIDARG, L"The unit \"" + data->name + L"\" has no lines");
      data->DeleteLastLine();
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE Position12() override { return Unnamed("Position12"); }
  HRESULT STDMETHODCALLTYPE Position13() override { return Unnamed("Position13"); }

  // Gives the number of lines, which is one more than the index AddLine returned for the last of
  // them: after a fifth line, AddLine gives 4 and this gives 5.
  HRESULT STDMETHODCALLTYPE LineCount(IPTUnit* unit, int* count) override {
    return Call(
        "LineCount", UnitArgument(*core_, unit),
        [&] {
          *count = static_cast<int>(ProjectUnit(*core_, unit)->Lines().size());
          return S_OK;
        },
        count);
  }

  HRESULT STDMETHODCALLTYPE Position15() override { return Unnamed("Position15"); }
  HRESULT STDMETHODCALLTYPE Position16() override { return Unnamed("Position16"); }
  HRESULT STDMETHODCALLTYPE Position17() override { return Unnamed("Position17"); }
  HRESULT STDMETHODCALLTYPE Position18() override { return Unnamed("Position18"); }
  HRESULT STDMETHODCALLTYPE Position19() override { return Unnamed("Position19"); }
  HRESULT STDMETHODCALLTYPE Position20() override { return Unnamed("Position20"); }
  HRESULT STDMETHODCALLTYPE Position21() override { return Unnamed("Position21"); }
  HRESULT STDMETHODCALLTYPE Position22() override { return Unnamed("Position22"); }
  HRESULT STDMETHODCALLTYPE Position23() override { return Unnamed("Position23"); }
  HRESULT STDMETHODCALLTYPE Position24() override { return Unnamed("Position24"); }

  // Worked out from the unit's data on each call, using the project's current language, so the
  // result follows edits and a change of language.
  HRESULT STDMETHODCALLTYPE RoutineNames(IPTUnit* unit, BSTR* names) override {
    return Call(
        "RoutineNames", UnitArgument(*core_, unit),
        [&] {
          *names = MakeBstr(ProjectUnit(*core_, unit)->RoutineNames(state().language)).Detach();
          return S_OK;
        },
        names);
  }
};

}  // namespace

ComPtr<IPTProject> MakeProject(const std::shared_ptr<Core>& core) {
  return Single<IPTProject, Project>(core, core->state.project);
}

// The slot is in the UnitData, not in the core's state like those of the project and the editor,
// so each unit has a wrapper slot of its own. The last argument goes to Unit's constructor.
ComPtr<IPTUnit> MakeUnit(const std::shared_ptr<Core>& core, const std::shared_ptr<UnitData>& unit) {
  return Single<IPTUnit, Unit>(core, unit->wrapper, unit);
}

ComPtr<IPTScriptEditor> MakeScriptEditor(const std::shared_ptr<Core>& core) {
  return Single<IPTScriptEditor, ScriptEditor>(core, core->state.editor);
}

}  // namespace testhost::detail
