// The plug-in object's error rule, on its own: what each kind of failure inside a method body
// becomes, and that a processor exception is turned into a status with the thread left sound.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "classlib/Com.h"
#include "classlib/Exceptions.h"
#include "plugin/SafeCall.h"
#include "tests/support/PlugInFixture.h"

using classlib::Bstr;
using classlib::ComPtr;
using zentrel::SafeCall;

namespace {

// Runs SafeCall over bodies that return, throw or fault, and compares the status that comes back
// with the error information left on the thread. The table-driven tests plant a stale error object
// first, make the call, then take the object off the thread, so a result that was neither replaced
// nor cleared shows up as "stale". Failures raised behind the docked form's own methods are
// checked the same way. The processor-fault tests also compare the head of the thread's SEH chain
// before and after the call.
void LeaveStaleErrorInfo() {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(S_OK, CreateErrorInfo(create.Out()));
  create->SetDescription(const_cast<LPOLESTR>(L"stale"));
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(S_OK, create.As(IID_IErrorInfo, &info));
  // The thread's slot takes its own reference, so the object outlives both local pointers. A
  // failed ASSERT here leaves only this helper; the calling test runs on.
  ASSERT_EQ(S_OK, SetErrorInfo(0, info.Get()));
}

// The two null flags are kept apart from the strings because a std::wstring cannot tell a null
// BSTR from an empty one.
struct ErrorInfoSeen {
  bool present = false;
  GUID guid{};
  std::wstring description, source, helpFile;
  DWORD helpContext = 0;
  bool sourceNull = false, helpFileNull = false;
};

// GetErrorInfo hands over the thread's error object and clears the slot, so a second call finds
// nothing. Tests that check several members therefore keep the returned copy.
ErrorInfoSeen TakeErrorInfo() {
  ErrorInfoSeen seen;
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Out()) != S_OK || !info) return seen;
  seen.present = true;
  info->GetGUID(&seen.guid);
  Bstr description, source, helpFile;
  info->GetDescription(description.Out());
  info->GetSource(source.Out());
  info->GetHelpFile(helpFile.Out());
  info->GetHelpContext(&seen.helpContext);
  seen.description = description.Wide();
  seen.sourceNull = source.Get() == nullptr;
  seen.helpFileNull = helpFile.Get() == nullptr;
  return seen;
}

struct ThrownCase {
  const char* name;
  std::function<void()> body;
  HRESULT status;
  // With nullptr the loop skips the remaining checks, so helpContext has no effect in such a case.
  const wchar_t* description;  // nullptr: no error information
  DWORD helpContext;
};

// A negative status such as 0x80040155 is passed on unchanged. S_FALSE and 0x00040200 are not
// negative and would read as success to a caller testing with SUCCEEDED, so the table expects
// E_UNEXPECTED for them while their text "odd" is still delivered.
TEST(SafeCall, EachThrownKindBecomesItsStatusAndErrorInformation) {
  const ThrownCase cases[] = {
      {"failed host call keeps the host's status",
       [] { throw classlib::EOleException("Unit not found", static_cast<HRESULT>(0x80040155), "Host", "host.hlp", 9); },
       static_cast<HRESULT>(0x80040155), L"Unit not found", 9},
      {"OLE system error with negative status",
       [] { throw classlib::EOleSysError("Library not registered", TYPE_E_LIBNOTREGISTERED, 3); },
       TYPE_E_LIBNOTREGISTERED, L"Library not registered", 3},
      {"OLE system error with a success status", [] { throw classlib::EOleSysError("odd", S_FALSE); }, E_UNEXPECTED,
       L"odd", 0},
      {"OLE system error with a positive status", [] { throw classlib::EOleSysError("odd", 0x00040200); }, E_UNEXPECTED,
       L"odd", 0},
      {"the system's own exception", [] { throw classlib::Exception("Unable to write to C:\\x\\Alpha.ZRR", 41); },
       E_UNEXPECTED, L"Unable to write to C:\\x\\Alpha.ZRR", 41},
      {"message beyond ASCII",
       [] {
         // The literal is split because a hex escape takes every hex digit that follows: unsplit,
         // the "f" of "fung" would be read as part of \xfc. The case expects the single byte 0xFC
         // to arrive as U+00FC.
         throw classlib::Exception(
             "Pr\xfc"
             "fung fehlgeschlagen");
       },
       E_UNEXPECTED,
       L"Pr\u00fc"
       L"fung fehlgeschlagen",
       0},
      {"standard library exception", [] { throw std::runtime_error("vector too long"); }, E_UNEXPECTED,
       L"vector too long", 0},
      {"memory exhausted", [] { throw std::bad_alloc(); }, E_UNEXPECTED, L"std::bad_alloc", 0},
      {"a thrown object of no known kind", [] { throw 42; }, E_UNEXPECTED, nullptr, 0},
  };
  for (const ThrownCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Planted anew for each case, since TakeErrorInfo empties the slot at the end of the previous
    // one.
    LeaveStaleErrorInfo();
    EXPECT_EQ(c.status, SafeCall(c.body));
    const ErrorInfoSeen seen = TakeErrorInfo();
    // For a thrown int there is no text to report, yet the old object must still go, or the host
    // would read "stale" as the reason for this failure.
    if (!c.description) {
      EXPECT_FALSE(seen.present) << "stale error information left on the thread";
      continue;
    }
    ASSERT_TRUE(seen.present);
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, seen.guid));
    // One side is a std::wstring, so this compares characters and not pointers.
    EXPECT_EQ(c.description, seen.description);
    EXPECT_EQ(c.helpContext, seen.helpContext);
    // The first case throws with source "Host" and file "host.hlp", yet both are expected to be
    // null; of the help data only the context, 9 there, gets through.
    EXPECT_TRUE(seen.sourceNull);
    EXPECT_TRUE(seen.helpFileNull);
  }
}

// A void body counts as S_OK, and a returned HRESULT passes through even when it is a failure such
// as DISP_E_BADINDEX. The stale object is planted once and taken once, so it has to survive all
// three calls.
TEST(SafeCall, BodyThatEndsGivesItsOwnStatusAndTouchesNoErrorInformation) {
  LeaveStaleErrorInfo();
  EXPECT_EQ(S_OK, SafeCall([] {}));
  EXPECT_EQ(S_FALSE, SafeCall([] { return S_FALSE; }));
  EXPECT_EQ(DISP_E_BADINDEX, SafeCall([] { return DISP_E_BADINDEX; }));
  EXPECT_EQ(L"stale", TakeErrorInfo().description);
}

TEST(SafeCall, NullResultPointerIsInvalidPointer) {
  LONG* nowhere = nullptr;
  // Result has to stop the body before the assignment, since storing 5 through the null pointer
  // would be a processor fault and give E_UNEXPECTED instead of E_POINTER.
  EXPECT_EQ(E_POINTER, SafeCall([&] { zentrel::Result(nowhere) = 5; }));
  const ErrorInfoSeen seen = TakeErrorInfo();
  ASSERT_TRUE(seen.present);
  EXPECT_EQ(classlib::ToWide(classlib::OleErrorText(E_POINTER)), seen.description);

  LONG somewhere = 0;
  EXPECT_EQ(S_OK, SafeCall([&] { zentrel::Result(&somewhere) = 5; }));
  EXPECT_EQ(5, somewhere);
}

// Docked, so that the host can provoke failures through the plug-in object's own methods.
using RaisedFailureTest = plugintest::DockedPlugInTest;

// Unlike ThrownCase, each entry must leave a description, and the loop expects a help context of 0
// throughout, so neither is optional here.
struct RaisedCase {
  const char* name;
  std::function<HRESULT()> call;
  HRESULT status;
  const wchar_t* description;
};

// Every way in which the system raises a failure, and the status and error description that
// reach the host for it. The statuses and texts differ on purpose; the texts of the operating
// system are its own.
TEST_F(RaisedFailureTest, EachWayOfRaisingGivesTheHostItsOwnStatusAndText) {
  // The lambdas in the table capture these pointers by reference, so both must live until the loop
  // has ended.
  const auto units = plugintest::Query<vuriro::IPTUnitEvents>(form, vuriro::IID_IPTUnitEvents);
  const auto project = plugintest::Query<vuriro::IPTProjectEvents>(form, vuriro::IID_IPTProjectEvents);
  ASSERT_TRUE(units && project);
  const RaisedCase cases[] = {
      {"an out argument of none", [&] { return form->Caption(nullptr); }, E_POINTER, L"OLE error 80004003"},
      {"a unit argument of none", [&] { return units->UnitCreated(nullptr); }, E_POINTER, L"OLE error 80004003"},
      {"the window asked to go without its system window",
       [&] {
         // The last error is read directly after the call, before anything else can overwrite it.
         // Expecting 1400 here also shows that building the error description did not disturb it.
         const HRESULT status = form->DetachWindow();
         EXPECT_EQ(DWORD{ERROR_INVALID_WINDOW_HANDLE}, GetLastError()) << "left as a failed system call leaves it";
         return status;
       },
       E_UNEXPECTED, L"The Zentrel window has no system window: system error 1400, Invalid window handle"},
      {"the host answers no project",
       [&] {
         // The project is opened again before returning, so that the cases after this one do not
         // inherit the closed state.
         host->SetProjectOpen(false);
         const HRESULT status = project->ProjectOpened();
         host->SetProjectOpen(true);
         return status;
       },
       E_UNEXPECTED, L"The host gave no current project"},
      {"a host call fails with its own text",
       [&] {
         // The host's text ends in a full stop and a line break; the expected description "Project
         // is locked" has lost both.
         host->FailCall("IPTManager.Project", 1, static_cast<HRESULT>(0x80040155), L"Project is locked.\r\n");
         return project->ProjectOpened();
       },
       static_cast<HRESULT>(0x80040155), L"Project is locked"},
      {"a host call fails without text",
       [&] {
         host->FailCall("IPTManager.Project", 1, E_FAIL, L"");
         return project->ProjectOpened();
       },
       E_FAIL, L"Call failed"},
      {"a system status: the type library",
       [] { return SafeCall([] { classlib::OleSysCheck(TYPE_E_CANTLOADLIBRARY); }); }, TYPE_E_CANTLOADLIBRARY,
       L"OLE error 80029c4a"},
      {"a system status: no memory for a text", [] { return SafeCall([] { classlib::OleSysCheck(E_OUTOFMEMORY); }); },
       E_OUTOFMEMORY, L"Out of memory"},
      {"a system status: a value of another type",
       [] { return SafeCall([] { classlib::OleSysCheck(DISP_E_TYPEMISMATCH); }); }, DISP_E_TYPEMISMATCH,
       L"OLE error 80020005"},
      {"a system status without text",
       [] { return SafeCall([] { classlib::OleSysCheck(static_cast<HRESULT>(0x8004BEEF)); }); },
       static_cast<HRESULT>(0x8004BEEF), L"OLE error 8004beef"},
      {"a failed system call",
       [] {
         // The status is held in a variable so that GetLastError can be checked outside SafeCall:
         // code 1407 must survive both the throw and its conversion into a status.
         const HRESULT status = SafeCall([] {
           SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
           classlib::RaiseLastOSError("Window class Zentrel.Nothing");
         });
         EXPECT_EQ(DWORD{ERROR_CANNOT_FIND_WND_CLASS}, GetLastError());
         return status;
       },
       E_UNEXPECTED, L"Window class Zentrel.Nothing: system error 1407, Can't find window class"},
      {"a failed system call of a code without text",
       [] {
         return SafeCall([] {
           // Bit 29 marks an application-defined code, for which the system has no message. The
           // description therefore ends at the decimal number: 0x2000BEEF is 536919791.
           SetLastError(0x2000BEEF);
           classlib::RaiseLastOSError("Cannot make the popup menu PopupMenu1");
         });
       },
       E_UNEXPECTED, L"Cannot make the popup menu PopupMenu1: system error 536919791"},
      // Last: the window goes with it.
      {"no container given", [&] { return form->SetContainer(nullptr); }, E_INVALIDARG, L"Invalid parameter"},
  };
  for (const RaisedCase& c : cases) {
    SCOPED_TRACE(c.name);
    LeaveStaleErrorInfo();
    // Cleared so that a case which checks GetLastError sees a code set during its own call and not
    // one left by an earlier case.
    SetLastError(0);
    EXPECT_EQ(c.status, c.call());
    const ErrorInfoSeen seen = TakeErrorInfo();
    ASSERT_TRUE(seen.present);
    EXPECT_EQ(c.description, seen.description);
    EXPECT_EQ(0u, seen.helpContext);
  }
}

// Addresses in the first 64 KiB are never mapped on Windows.
int* volatile wildData = reinterpret_cast<int*>(0x10);
// The pointer itself is volatile, so it is loaded at run time and the compiler cannot reason from
// the known bad address and drop or alter the call.
void (*volatile wildCode)() = reinterpret_cast<void (*)()>(0x10);
volatile int zero = 0;

// A plain function pointer accepts only lambdas without captures, which is why the bad addresses
// and the zero divisor are globals.
struct FaultCase {
  const char* name;
  void (*fault)();
};

TEST(SafeCall, ProcessorExceptionBecomesUnexpectedWithoutErrorInformation) {
  const FaultCase cases[] = {
      {"write to an unmapped address", [] { *wildData = 1; }},
      {"read from an unmapped address",
       [] {
         volatile int value = *wildData;
         (void)value;
       }},
      {"call to an unmapped address", [] { wildCode(); }},
      {"integer division by zero",
       [] {
         volatile int value = 7 / zero;
         (void)value;
       }},
      {"operating-system exception", [] { RaiseException(0xE0005A01, 0, 0, nullptr); }},
      {"non-continuable exception", [] { RaiseException(0xE0005A02, EXCEPTION_NONCONTINUABLE, 0, nullptr); }},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken inside the loop, before the call, so each fault is measured against the chain as it
    // stood just before it.
    EXCEPTION_REGISTRATION_RECORD* const head = zentrel::SehChainHead();
    LeaveStaleErrorInfo();
    bool reachedEnd = false;
    EXPECT_EQ(E_UNEXPECTED, SafeCall([&] {
                c.fault();
                reachedEnd = true;
              }));
    // Still false only if the body was abandoned at the fault and not resumed behind it.
    EXPECT_FALSE(reachedEnd);
    EXPECT_FALSE(TakeErrorInfo().present);
    // A head that still pointed into the abandoned part of the stack would send the next exception
    // on this thread through a dead frame.
    EXPECT_EQ(head, zentrel::SehChainHead());
    // C++ exceptions still unwind as before on this thread.
    EXPECT_EQ(E_UNEXPECTED, SafeCall([] { throw classlib::Exception("after the fault"); }));
    EXPECT_EQ(L"after the fault", TakeErrorInfo().description);
  }
}

// An SEH frame of someone else, registered inside the method body, that handles nothing.
struct PassingFrame {
  // Must stay the first member: the system passes the handler the address of the registration
  // record, and PassingHandler casts it to the whole frame.
  EXCEPTION_REGISTRATION_RECORD record;
  int* searched;
  int* unwound;
};

// The system calls this once while looking for a handler and again, with an unwinding flag set,
// when the frame is being discarded. The flag picks the counter.
EXCEPTION_DISPOSITION NTAPI PassingHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT*, void*) {
  auto* self = static_cast<PassingFrame*>(frame);
  ++*((record->ExceptionFlags & EXCEPTION_UNWINDING) ? self->unwound : self->searched);
  return ExceptionContinueSearch;
}

TEST(SafeCall, FramesRegisteredInsideAreUnwoundBeforeTheMethodReturns) {
  EXCEPTION_REGISTRATION_RECORD* const head = zentrel::SehChainHead();
  int searched = 0, unwound = 0;
  EXPECT_EQ(E_UNEXPECTED, SafeCall([&] {
              PassingFrame frame{{}, &searched, &unwound};
              // The link to the old head is set before the frame becomes the head, so the chain is
              // complete at every moment.
              frame.record.Next = zentrel::SehChainHead();
              frame.record.Handler = PassingHandler;
              // The body does not unlink the frame again; the fault leaves that to SafeCall, and
              // the last check compares the head with the one saved at the start.
              zentrel::SetSehChainHead(&frame.record);
              *wildData = 2;
            }));
  EXPECT_EQ(1, searched);
  EXPECT_EQ(1, unwound);
  EXPECT_EQ(head, zentrel::SehChainHead());
}

TEST(SafeCall, HandlersInsideTheBodyGetTheFaultFirst) {
  // The operating system's own guarded probe handles its fault; the method goes on.
  bool reachedEnd = false;
  EXPECT_EQ(S_OK, SafeCall([&] {
              // The probe faults on address 0x10 and returns TRUE through its own handler. If
              // SafeCall acted on the fault before inner handlers had their turn, the body would
              // be cut off here.
              EXPECT_TRUE(IsBadReadPtr(wildData, sizeof(int)));
              reachedEnd = true;
            }));
  EXPECT_TRUE(reachedEnd);

  // A method called from inside a method: the inner one reports the fault, the outer goes on.
  HRESULT inner = S_OK;
  // The outer body returns nothing and so yields S_OK, while the fault's status lands only in
  // inner, which starts as S_OK so that E_UNEXPECTED must come from the nested call.
  EXPECT_EQ(S_OK, SafeCall([&] { inner = SafeCall([] { *wildData = 3; }); }));
  EXPECT_EQ(E_UNEXPECTED, inner);
}

}  // namespace
