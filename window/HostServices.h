// The host's services, asked of HostManager anew for every call that needs them. The host
// answering none where a step goes on to use the object ends the step as a failure would.
#pragma once

#include <utility>

#include "classlib/Com.h"
#include "host/VUriro_TLB.h"

[[noreturn]] void RaiseNotGiven(const char* what);

// The object that the host answered with, where the step goes on to use it: none raises
// "The host gave no <what>". Checked in place, or handed on when it is a temporary.
template <class T>
T& Given(const classlib::ComPtr<T>& object, const char* what) {
  if (!object) RaiseNotGiven(what);
  return *object.Get();
}

template <class T>
classlib::ComPtr<T> Given(classlib::ComPtr<T>&& object, const char* what) {
  Given(std::as_const(object), what);
  return std::move(object);
}

// The host's current project, or none while it has none.
classlib::ComPtr<vuriro::IPTProject> CurrentProjectOrNone();
classlib::ComPtr<vuriro::IPTProject> CurrentProject();
classlib::ComPtr<vuriro::IPTUnits> ProjectUnits();
classlib::ComPtr<vuriro::IPTScriptEditor> ScriptEditor();
classlib::ComPtr<vuriro::IPTRunner> Runner();
classlib::ComPtr<vuriro::IPTLog> Log();
// The log's tests: the same record set, with the same current record, at every call.
classlib::ComPtr<vuriro::IPTLogTable> LogTests();
classlib::ComPtr<vuriro::IPTLogField> LogField(vuriro::IPTLogTable& table, const wchar_t* name);
// The unit of that name, or none when the project has no such unit. The name is read before the
// first host call: the host may free the run item it comes from inside the calls that find the
// unit collection.
classlib::ComPtr<vuriro::IPTUnit> UnitByName(const std::string& name);
