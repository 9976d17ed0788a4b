/*
 * Gives the two test objects their COM identity and lifetime, and turns the host's notifications
 * into text lines. A notification formats its arguments and passes through Note, which appends to
 * the Events shared with the test. The functions at the end take the calling thread's error
 * information.
 */
#include "tests/support/Sinks.h"

namespace testsinks {

using namespace vuriro;

HRESULT Sink::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Gives the same pointer at each request, as COM identity demands, although every base brings an
  // IUnknown of its own.
  if (IsEqualGUID(riid, IID_IUnknown)) {
    *object = Unknown();
  } else if (IsEqualGUID(riid, IID_IPTTestEvents) && !refuseTestEvents) {
    *object = static_cast<IPTTestEvents*>(this);
  } else if (IsEqualGUID(riid, IID_IPTLogEvents)) {
    *object = static_cast<IPTLogEvents*>(this);
  } else if (IsEqualGUID(riid, IID_IPTProjectEvents)) {
    *object = static_cast<IPTProjectEvents*>(this);
  } else if (IsEqualGUID(riid, IID_IPTUnitEvents)) {
    *object = static_cast<IPTUnitEvents*>(this);
  } else if (IsEqualGUID(riid, IID_IPTUnitChangeEvents)) {
    *object = static_cast<IPTUnitChangeEvents*>(this);
  } else {
    return E_NOINTERFACE;
  }
  // Reached only on success; a refused request leaves the pointer null and the count as it was.
  AddRef();
  return S_OK;
}

ULONG Sink::Release() {
  const LONG count = InterlockedDecrement(&count_);
  // The local copy is what gets returned, because the members are gone after the delete.
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT Sink::Note(std::string line) {
  // An error reported between runs reads "ErrorAdded outside".
  if (!events_.insideRun) line += " outside";
  events_.lines.push_back(std::move(line));
  return S_OK;
}

HRESULT Sink::TestStarted(BSTR testName) { return Note("TestStarted(" + classlib::ToAnsi(testName) + ")"); }

HRESULT Sink::TestEnded() {
  // The line is noted even when testEndedStatus makes the answer a failure.
  Note("TestEnded");
  return testEndedStatus;
}

HRESULT Sink::Modified(VARIANT_BOOL* value) {
  *value = modified;
  return Note("Modified");
}

HRESULT Sink::NoteUnit(const char* what, IPTUnit* unit) {
  classlib::Bstr name;
  // A null unit or a failed name query is noted as, say, "UnitAdded(?)" and still answered S_OK.
  if (!unit || FAILED(unit->Name(name.Out()))) return Note(std::string(what) + "(?)");
  return Note(std::string(what) + "(" + classlib::ToAnsi(name) + ")");
}

HRESULT Sink::UnitRenamed(LONG, BSTR oldName, BSTR newName) {
  return Note("UnitRenamed(" + classlib::ToAnsi(oldName) + ", " + classlib::ToAnsi(newName) + ")");
}

HRESULT Sink::UnitChanged(BSTR unitName, VARIANT, VARIANT, VARIANT) {
  return Note("UnitChanged(" + classlib::ToAnsi(unitName) + ")");
}

HRESULT DockForm::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // One IPTDockForm pointer serves all four identifiers.
  if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IDispatch) && !IsEqualGUID(riid, IID_IPTDockForm) &&
      !IsEqualGUID(riid, IID_IPTBasePlugIn)) {
    return E_NOINTERFACE;
  }
  *object = static_cast<IPTDockForm*>(this);
  AddRef();
  return S_OK;
}

ULONG DockForm::Release() {
  const LONG count = InterlockedDecrement(&count_);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

std::optional<std::wstring> TakeErrorInfoDescription() {
  classlib::ComPtr<IErrorInfo> info;
  // GetErrorInfo clears the record it returns, so a second call finds none.
  if (GetErrorInfo(0, info.Out()) != S_OK || !info) return std::nullopt;
  classlib::Bstr description;
  info->GetDescription(description.Out());
  return description.Wide();
}

std::string TakeErrorDescription() {
  const std::optional<std::wstring> description = TakeErrorInfoDescription();
  // "none" means that no error record existed; a record with an empty description does not give
  // it.
  return description ? classlib::ToAnsi(*description) : "none";
}

}  // namespace testsinks
