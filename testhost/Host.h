// A VUriro host of our own for tests and the demo: real COM objects implementing the host's
// interfaces over one project, with a journal of every call, fault injection by operation name
// and a registry of reference counts.
//
// Journal. Every call on every host interface (IUnknown's three methods excepted: counts are in
// the registry) is one entry, in call order: the operation "Interface.Method" and the arguments
// that matter, joined by ", ". Texts are 8-bit (CP_ACP); variants read "I4:3", "BSTR:Test1";
// window handles "0x0001002A" (0 for none); GUIDs in registry form. Where the object called is
// one of several, it leads the arguments: the unit for IPTUnit ("IPTUnit.Name(Unit12)"), the
// table for IPTLogTable ("IPTLogTable.Locate(Tests, N, I4:3)"), table.field for IPTLogField
// ("IPTLogField.SetValue(Tests.MainProcedure, BSTR:Test1)"). Unit arguments give the unit's
// name. Calls the host makes on registered sinks are entries too ("IPTTestEvents.TestStarted(
// Zentrel5253)"), with the sink's status; a sink that does not give the interface shows
// E_NOINTERFACE there. Unnamed positions read "IPTManager.Position13" and answer E_NOTIMPL, as
// do IDispatch's four methods ("IPTManager.GetTypeInfoCount").
//
// Faults. FailCall(operation, n, ...) makes the n-th call of that operation counted from the
// moment of the FailCall (1: the next one) fail; FailFrom makes that call and every later one
// fail. A failing call is journaled with its status, clears its out arguments, does nothing
// else, leaves an error-information object (the description, source "VUriro", the interface's
// ID) on the thread and returns the status. Any operation of the host's interfaces can be named;
// an unknown name throws std::invalid_argument.
//
// Re-entry. CallBackAt(operation, n, callback) makes the n-th call of that operation, counted
// from the moment of the CallBackAt, run the callback once, as a host that handles messages
// inside its calls delivers a notification or a dock-form call there: after the call's journal
// entry and before its own work, which then goes on as usual (a fault included). The callback's
// own calls are journaled after that entry. One call runs at most one callback.
//
// References. Every object counts atomically. A released object keeps its memory until the Host
// is destroyed, so that a further AddRef, Release or call on it is caught and listed in
// Violations() instead of touching freed memory. Live objects are those whose count is above 0;
// the host holds no reference to its own objects, so after a plug-in has let go of everything,
// LiveObjects() is empty. Objects that outlive the Host answer RPC_E_DISCONNECTED.
//
// Behaviour where a real host leaves a choice:
// - ServiceByName: "Panels" (any case) gives IPTPanels; another name fails with E_INVALIDARG.
// - RegisterSink keeps (ID, sink) in order, duplicates included; a null sink is E_POINTER.
//   UnregisterSink and RemoveDockForm drop the first entry of the same COM identity; a pair not
//   registered (null included) is a successful no-op.
// - Project answers S_OK with null while no project is open (SetProjectOpen(false)).
// - IPTUnits.Add makes an empty unit named "Unit<n>", the lowest n not in use. IPTUnits and
//   IPTScriptEditor refuse (E_INVALIDARG) a unit that is not one of this host's or has left the
//   project. Unit names compare without regard to case. No unit notification is sent by Add or
//   Remove: tests send them with Notify().
// - IPTScriptEditor.DeleteLine removes the last line; on an empty unit it fails. AddLine answers
//   the new line's index from 0. RoutineNames: the routine names in line order, CR LF between.
// - IPTLog.CurrentTest answers the table "CurrentTest" (one field "IDTest", one record once a
//   test has run); Tests the table "Tests" (fields "N", "MainProcedure", "Errors",
//   "Warnings"). Each keeps its current record and edit state for the Host's life. Locate makes
//   the first record whose field equals the value (converted to the field's type) current and
//   answers -1, else keeps the current record and answers 0; during an edit it posts first.
//   SetValue and Post outside Edit fail ("Dataset not in edit or insert mode"), as does Edit on
//   an empty table. A field object reads the table's current record at each GetValue; a table
//   without records reads VT_NULL. Field names compare without regard to case.
//
// Scripts. A unit's lines are read in the project's syntax (language 0, 1 or 2; Run fails for
// other codes). One statement per line; blank lines and comments are skipped.
//   0 (Pascal-like, keywords in any case):   uses A, B;
//      procedure Name;  or  procedure Name();  with "begin" on the same line or the next  ...  end;
//      statements end with ";" (the last before "end;" may omit it)
//   1 (JScript-like, case matters):          //USEUNIT A
//      function Name() {  (the "{" may stand alone on the next line)  ...  }
//      a trailing ";" is optional
//   2 (VBScript-like, any case):             'USEUNIT A
//      Sub Name  or  Sub Name()  ...  End Sub
// Statements: Log.Error('text') and Log.Warning('text') (strings in the language's quotes; code
// 2 also without parentheses) log one error or warning; Runner.Result(n) (code 2 also
// "Runner.Result n") sets the run's result; a routine call: "Name" or "Name()" in code 0,
// "Name()" in code 1, "Name", "Name()", "Call Name" or "Call Name()" in code 2.
// Words as the languages have them: no routine or unit name may be a reserved word of the
// syntax (detail::ReservedWords; code 1 with case, the others without); such a word where a
// statement stands is a syntax error, except that code 2's "Rem" starts a comment. Code 0's
// standard routines Exit and Halt (any case) leave the routine and stop the run.
//
// IPTRunner.Run(unit, routine): every unit of the project is parsed first; a syntax error fails
// the run (E_FAIL, "Unit12 (3): \";\" expected"), as do a first line that names no unit and a
// named unit the project lacks (E_FAIL), an unknown unit or a routine the unit lacks
// (E_INVALIDARG) and a closed project (E_FAIL); a failed run sends nothing. Otherwise, all before Run returns:
// TestStarted(routine) to every IPTTestEvents sink, the routine's statements (ErrorAdded / WarningAdded to every
// IPTLogEvents sink per logged line), TestEnded. A call looks for the routine in the caller's unit, then in the units
// it uses, then in every unit in project order; an unknown routine, or calls nested more than 64 deep, log an error and
// the run goes on. Then, unless the result is 1, a record is added to "Tests" with "N" a new ID (1, 2, ...; see
// SetNextTestId), "MainProcedure" the routine, the two counts, and "CurrentTest"'s "IDTest" becomes that ID. The result
// is the last Runner.Result of the run, else SetRunResult's value (0 at first).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Com.h"
#include "host/VUriro_TLB.h"

namespace testhost {

namespace detail {
class Core;
}

struct JournalEntry {
  std::string operation;  // "IPTUnits.Add"
  std::string arguments;  // "Unit12, uses Unit1;" or empty
  HRESULT status = S_OK;  // what the call answered
  // "IPTScriptEditor.AddLine(Unit12, uses Unit1;)"; without parentheses when the arguments are
  // empty ("IPTUnits.Add").
  std::string Text() const;
};

struct ObjectInfo {
  std::string kind;  // the interface: "IPTUnit", "IPTContainer", "Position73", ...
  std::string name;  // which one, where there are several: "Unit12", "Tests.N"
  LONG references = 0;
};

struct Registration {
  GUID iid;
  classlib::ComPtr<IUnknown> sink;
};

struct LogMessage {
  enum class Kind { Error, Warning };
  Kind kind;
  std::wstring text;
};

struct LogRecord {
  int id = 0;  // field "N"
  std::wstring mainProcedure;
  int errors = 0;
  int warnings = 0;
  std::vector<LogMessage> messages;  // what the run logged, in order
};

struct ContainerOptions {
  bool frame = true;    // a sizing frame
  bool caption = true;  // a caption bar with the system menu
  int width = 640;
  int height = 480;
  std::wstring title = L"Test host container";
};

// Calls the registered sinks directly, as the host would, for notifications outside a run or
// in odd orders. Each call answers the statuses of the sinks reached, in registration order.
class Notifier {
 public:
  explicit Notifier(std::shared_ptr<detail::Core> core) : core_(std::move(core)) {}
  std::vector<HRESULT> TestStarted(const std::wstring& name);
  std::vector<HRESULT> TestEnded();
  std::vector<HRESULT> ErrorAdded();
  std::vector<HRESULT> WarningAdded();
  std::vector<HRESULT> ProjectOpened();
  std::vector<HRESULT> ProjectClosing();
  std::vector<HRESULT> ProjectClosed();
  // What each sink that answered S_OK said.
  std::vector<bool> Modified();
  // The unit is the project's unit of that name, else a unit object outside the project.
  std::vector<HRESULT> UnitCreated(const std::wstring& unit);
  std::vector<HRESULT> UnitAdded(const std::wstring& unit);
  std::vector<HRESULT> UnitRemoved(const std::wstring& unit);
  std::vector<HRESULT> UnitRenamed(const std::wstring& oldName, const std::wstring& newName);
  std::vector<HRESULT> UnitChanged(const std::wstring& unit);

 private:
  std::shared_ptr<detail::Core> core_;
};

class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The host's main interface, the one that VUriroPlugInInit is given.
  classlib::ComPtr<vuriro::IPTManager> Manager();

  // The project. Open with no file name, no folder and language 0 at first.
  void SetProject(const std::wstring& fileName, const std::wstring& directory, int language);
  void SetLanguage(int code);  // any value, for tests of codes the system has no text for
  void SetProjectOpen(bool open);

  // Units of the project, in order. Names compare without regard to case; a clash or a missing
  // unit throws std::invalid_argument.
  void AddUnit(const std::wstring& name, std::vector<std::wstring> lines = {});
  void RemoveUnit(const std::wstring& name);
  void RenameUnit(const std::wstring& oldName, const std::wstring& newName);
  void SetLines(const std::wstring& unit, std::vector<std::wstring> lines);
  std::vector<std::wstring> Lines(const std::wstring& unit) const;
  std::vector<std::wstring> UnitNames() const;

  // The journal.
  std::vector<JournalEntry> Journal() const;
  // Text() of the entries whose operation starts with prefix ("IPTUnits.", "IPTRunner.Run").
  std::vector<std::string> Calls(std::string_view prefix = {}) const;
  // Entries whose operation is exactly this one.
  int CallCount(std::string_view operation) const;
  void ClearJournal();

  // Fault injection (see the head of this file).
  void FailCall(const std::string& operation, int n, HRESULT status, const std::wstring& description);
  void FailFrom(const std::string& operation, int n, HRESULT status, const std::wstring& description);
  void ClearFaults();

  // Re-entry (see the head of this file).
  void CallBackAt(const std::string& operation, int n, std::function<void()> callback);
  void ClearCallBacks();

  // What the plug-in handed over.
  std::vector<Registration> Sinks() const;
  std::vector<classlib::ComPtr<vuriro::IPTDockForm>> DockForms() const;
  std::vector<std::wstring> ShownPanels() const;
  std::vector<WORD> Shortcuts() const;

  // The runner and the log.
  void SetRunResult(int result);
  void SetNextTestId(int id);
  std::vector<LogRecord> LogRecords() const;
  // Adds a record to "Tests" outside a run and answers its ID; the current records stay.
  int AddLogRecord(const std::wstring& mainProcedure);
  // "IDTest" of the current test; none before the first run.
  std::optional<int> CurrentTestId() const;
  // "N" of the current record of "Tests"; none while it has no records.
  std::optional<int> TestsCurrentId() const;

  // A new container: a real top-level window, shown without activation.
  classlib::ComPtr<vuriro::IPTContainer> CreateContainer(const ContainerOptions& options = {});
  // Every handle SetClientWindow gave that container, in order.
  std::vector<HWND> ClientWindows(vuriro::IPTContainer* container) const;

  Notifier Notify();

  // Objects of this host whose count is above 0.
  std::vector<ObjectInfo> LiveObjects() const;
  // Frees the objects already released, which are otherwise kept until the host goes so that a
  // late call on one is caught: for a long-running measurement, whose memory would count every
  // object the plug-in ever got. A later call on such an object is no longer caught.
  void FreeReleasedObjects();
  // The count of one of this host's objects, -1 for a pointer that is not one.
  LONG References(IUnknown* object) const;
  // Over-releases and uses of released objects, one readable line each.
  std::vector<std::string> Violations() const;

 private:
  std::shared_ptr<detail::Core> core_;
};

}  // namespace testhost
