// The plug-in object's error rule, on its own: what each kind of failure inside a method body
// becomes, and that a processor exception is turned into a status with the thread left sound.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "classlib/Com.h"
#include "classlib/Exceptions.h"
#include "plugin/SafeCall.h"

using classlib::Bstr;
using classlib::ComPtr;
using zentrel::SafeCall;

namespace {

// Runs small bodies through SafeCall and checks the status that comes back together with the
// thread's COM error object. LeaveStaleErrorInfo first plants an object described as "stale", so a
// test can tell whether SafeCall replaced it, cleared it or left it alone; TakeErrorInfo then
// reads and removes whatever is there. Two of the fault tests also compare the head of the
// thread's SEH chain before and after the call, because a record left behind would point into a
// stack frame that no longer exists.
void LeaveStaleErrorInfo() {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(S_OK, CreateErrorInfo(create.Out()));
  create->SetDescription(const_cast<LPOLESTR>(L"stale"));
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(S_OK, create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(info.Out())));
  ASSERT_EQ(S_OK, SetErrorInfo(0, info.Get()));
}

struct ErrorInfoSeen {
  bool present = false;
  GUID guid{};
  std::wstring description, source, helpFile;
  DWORD helpContext = 0;
  // Kept apart from the strings because a null BSTR and an empty one would both read as an empty
  // wstring.
  bool sourceNull = false, helpFileNull = false;
};

// GetErrorInfo hands over the thread's error object and clears the slot, so a second call sees
// nothing unless a new object was set. With no object the result keeps its defaults and present
// stays false.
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

// One throwing body and what SafeCall must make of it. The two success-like codes among the cases,
// S_FALSE and 0x00040200, must become E_UNEXPECTED, since a caller testing with FAILED would
// otherwise take the exception for success.
struct ThrownCase {
  const char* name;
  std::function<void()> body;
  HRESULT status;
  const wchar_t* description;  // nullptr: no error information
  DWORD helpContext;
};

TEST(SafeCall, EachThrownKindBecomesItsStatusAndErrorInformation) {
  const ThrownCase cases[] = {
      {"failed host call keeps the host's status", [] { throw classlib::EOleException("Unit not found", static_cast<HRESULT>(0x80040155), "Host", "host.hlp", 9); },
       static_cast<HRESULT>(0x80040155), L"Unit not found", 9},
      {"OLE system error with negative status", [] { throw classlib::EOleSysError("Library not registered", TYPE_E_LIBNOTREGISTERED, 3); },
       TYPE_E_LIBNOTREGISTERED, L"Library not registered", 3},
      {"OLE system error with a success status", [] { throw classlib::EOleSysError("odd", S_FALSE); },
       E_UNEXPECTED, L"odd", 0},
      {"OLE system error with a positive status", [] { throw classlib::EOleSysError("odd", 0x00040200); },
       E_UNEXPECTED, L"odd", 0},
      {"the system's own exception", [] { throw classlib::Exception("Unable to write to C:\\x\\Alpha.ZRR", 41); },
       E_UNEXPECTED, L"Unable to write to C:\\x\\Alpha.ZRR", 41},
      {"message beyond ASCII", [] { throw classlib::Exception("Pr\xfc" "fung fehlgeschlagen"); },
       E_UNEXPECTED, L"Pr\u00fc" L"fung fehlgeschlagen", 0},
      {"standard library exception", [] { throw std::runtime_error("vector too long"); },
       E_UNEXPECTED, L"vector too long", 0},
      {"a thrown object of no known kind", [] { throw 42; }, E_UNEXPECTED, nullptr, 0},
  };
  for (const ThrownCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Planted anew for each case, because TakeErrorInfo at the end of the previous one emptied the
    // slot.
    LeaveStaleErrorInfo();
    EXPECT_EQ(c.status, SafeCall(c.body));
    const ErrorInfoSeen seen = TakeErrorInfo();
    // For the thrown int there is no text to report, so SafeCall must also have removed the stale
    // object; otherwise the caller would read a message from an earlier failure.
    if (!c.description) {
      EXPECT_FALSE(seen.present) << "stale error information left on the thread";
      continue;
    }
    ASSERT_TRUE(seen.present);
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, seen.guid));
    EXPECT_EQ(c.description, seen.description);
    EXPECT_EQ(c.helpContext, seen.helpContext);
    EXPECT_TRUE(seen.sourceNull);
    EXPECT_TRUE(seen.helpFileNull);
  }
}

TEST(SafeCall, BodyThatEndsGivesItsOwnStatusAndTouchesNoErrorInformation) {
  LeaveStaleErrorInfo();
  // A body that returns nothing counts as S_OK, while a returned HRESULT passes through unchanged,
  // even a failure such as DISP_E_BADINDEX. The one stale object must survive all three calls.
  EXPECT_EQ(S_OK, SafeCall([] {}));
  EXPECT_EQ(S_FALSE, SafeCall([] { return S_FALSE; }));
  EXPECT_EQ(DISP_E_BADINDEX, SafeCall([] { return DISP_E_BADINDEX; }));
  EXPECT_EQ(L"stale", TakeErrorInfo().description);
}

TEST(SafeCall, NullResultPointerIsInvalidPointer) {
  LONG* nowhere = nullptr;
  // Result stops the body before the 5 is stored, so no write through the null pointer takes
  // place. Unlike a processor fault, this leaves error information with the system's text for
  // E_POINTER.
  EXPECT_EQ(E_POINTER, SafeCall([&] { zentrel::Result(nowhere) = 5; }));
  const ErrorInfoSeen seen = TakeErrorInfo();
  ASSERT_TRUE(seen.present);
  EXPECT_EQ(classlib::ToWide(classlib::OleErrorText(E_POINTER)), seen.description);

  LONG somewhere = 0;
  EXPECT_EQ(S_OK, SafeCall([&] { zentrel::Result(&somewhere) = 5; }));
  EXPECT_EQ(5, somewhere);
}

// Addresses in the first 64 KiB are never mapped on Windows.
int* volatile wildData = reinterpret_cast<int*>(0x10);
// The pointer variable itself is volatile, so the compiler has to load it at run time and cannot
// reason about the fixed address behind it.
void (*volatile wildCode)() = reinterpret_cast<void (*)()>(0x10);
// Volatile so that 7 / zero is really divided by the processor instead of being evaluated at
// compile time.
volatile int zero = 0;

struct FaultCase {
  const char* name;
  void (*fault)();
};

TEST(SafeCall, ProcessorExceptionBecomesUnexpectedWithoutErrorInformation) {
  const FaultCase cases[] = {
      {"write to an unmapped address", [] { *wildData = 1; }},
      {"read from an unmapped address", [] { volatile int value = *wildData; (void)value; }},
      {"call to an unmapped address", [] { wildCode(); }},
      {"integer division by zero", [] { volatile int value = 7 / zero; (void)value; }},
      {"operating-system exception", [] { RaiseException(0xE0005A01, 0, 0, nullptr); }},
      {"non-continuable exception", [] { RaiseException(0xE0005A02, EXCEPTION_NONCONTINUABLE, 0, nullptr); }},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Saved before the call: whatever SafeCall and the body link into the chain must be unlinked
    // again by the time it returns.
    EXCEPTION_REGISTRATION_RECORD* const head = zentrel::SehChainHead();
    LeaveStaleErrorInfo();
    // Would turn true if execution resumed after the faulting instruction instead of leaving the
    // body.
    bool reachedEnd = false;
    EXPECT_EQ(E_UNEXPECTED, SafeCall([&] {
                c.fault();
                reachedEnd = true;
              }));
    EXPECT_FALSE(reachedEnd);
    EXPECT_FALSE(TakeErrorInfo().present);
    EXPECT_EQ(head, zentrel::SehChainHead());
    // C++ exceptions still unwind as before on this thread.
    EXPECT_EQ(E_UNEXPECTED, SafeCall([] { throw classlib::Exception("after the fault"); }));
    EXPECT_EQ(L"after the fault", TakeErrorInfo().description);
  }
}

// An SEH frame of someone else, registered inside the method body, that handles nothing.
struct PassingFrame {
  // Must stay the first member: the system passes the handler the address of the registration
  // record, and PassingHandler casts that address to PassingFrame.
  EXCEPTION_REGISTRATION_RECORD record;
  int* searched;
  int* unwound;
};

// The system calls this once while looking for a handler and again while unwinding, the second
// time with EXCEPTION_UNWINDING set. Returning ExceptionContinueSearch in both passes hands the
// exception on to the next outer frame.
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
              // Next and Handler are filled in before the record becomes the head, since the
              // system may walk the chain as soon as it is linked.
              frame.record.Next = zentrel::SehChainHead();
              frame.record.Handler = PassingHandler;
              zentrel::SetSehChainHead(&frame.record);
              *wildData = 2;
            }));
  EXPECT_EQ(1, searched);
  EXPECT_EQ(1, unwound);
  // The body faults before it could unlink its own record, so SafeCall has to restore the head;
  // the record lived on the body's stack.
  EXPECT_EQ(head, zentrel::SehChainHead());
}

TEST(SafeCall, HandlersInsideTheBodyGetTheFaultFirst) {
  // The operating system's own guarded probe handles its fault; the method goes on.
  bool reachedEnd = false;
  EXPECT_EQ(S_OK, SafeCall([&] {
              // The probe faults on address 0x10, catches that itself and returns true, so
              // SafeCall must not act on a fault that an inner handler takes.
              EXPECT_TRUE(IsBadReadPtr(wildData, sizeof(int)));
              reachedEnd = true;
            }));
  EXPECT_TRUE(reachedEnd);

  // A method called from inside a method: the inner one reports the fault, the outer goes on.
  HRESULT inner = S_OK;
  // The inner call turns its fault into a return value; to the outer body it is an ordinary
  // assignment, hence S_OK outside.
  EXPECT_EQ(S_OK, SafeCall([&] { inner = SafeCall([] { *wildData = 3; }); }));
  EXPECT_EQ(E_UNEXPECTED, inner);
}

}  // namespace
