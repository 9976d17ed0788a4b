#include "plugin/SafeCall.h"

#include <oleauto.h>

#include <exception>
#include <string>

#include "classlib/Com.h"
#include "classlib/Exceptions.h"

namespace zentrel {
namespace {

// An SEH registration record on the stack of RunGuarded, with the place to resume at.
struct GuardFrame {
  EXCEPTION_REGISTRATION_RECORD record;  // first: the handler receives its address
  void* resume[5];                       // __builtin_setjmp buffer
};

// RtlUnwind on x86 does not keep ebx, esi, edi and ebp for its caller (the Microsoft runtime
// wraps it for the same reason), so it is called with those saved or declared clobbered.
void UnwindFramesAbove(EXCEPTION_REGISTRATION_RECORD* frame, EXCEPTION_RECORD* record) {
  [[maybe_unused]] int eax, esi, ecx;
  __asm__ __volatile__(
      "pushl %%ebp\n\t"
      "pushl %%ebx\n\t"
      "pushl $0\n\t"     // return value
      "pushl %%ecx\n\t"  // exception record
      "pushl $0\n\t"     // target address: unused on x86, RtlUnwind returns here
      "pushl %%esi\n\t"  // target frame, itself kept
      "call *%%eax\n\t"
      "popl %%ebx\n\t"
      "popl %%ebp"
      : "=a"(eax), "=S"(esi), "=c"(ecx)
      : "0"(&RtlUnwind), "1"(frame), "2"(record)
      : "edx", "edi", "memory", "cc");
}

EXCEPTION_DISPOSITION NTAPI GuardHandler(EXCEPTION_RECORD* record, void* establisherFrame, CONTEXT*, void*) {
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
    return ExceptionContinueSearch;
  }
  auto* frame = static_cast<GuardFrame*>(establisherFrame);
  // What MSVC's __except does: unwind every frame registered since ours (the dispatcher's own
  // among them), then continue in the guarded function with its stack as it was.
  UnwindFramesAbove(&frame->record, record);
  __builtin_longjmp(frame->resume, 1);
}

HRESULT SetErrorInfoFor(const std::string& message, DWORD helpContext, HRESULT status) {
  classlib::ComPtr<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(create.Out())) || !create) return E_UNEXPECTED;
  create->SetGUID(GUID_NULL);
  const std::wstring description = classlib::ToWide(message);
  create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
  create->SetHelpContext(helpContext);
  classlib::ComPtr<IErrorInfo> info;
  if (SUCCEEDED(create.As(IID_IErrorInfo, &info))) {
    SetErrorInfo(0, info.Get());
  }
  return status;
}

}  // namespace

EXCEPTION_REGISTRATION_RECORD* SehChainHead() noexcept {
  EXCEPTION_REGISTRATION_RECORD* head;
  __asm__ __volatile__("movl %%fs:0, %0" : "=r"(head));
  return head;
}

void SetSehChainHead(EXCEPTION_REGISTRATION_RECORD* head) noexcept {
  __asm__ __volatile__("movl %0, %%fs:0" : : "r"(head) : "memory");
}

__attribute__((noinline)) bool RunGuarded(void (*thunk)(void*), void* context) noexcept {
  GuardFrame frame;
  if (__builtin_setjmp(frame.resume) != 0) {
    // The handler unwound everything above our record; it is the head of the chain again.
    SetSehChainHead(frame.record.Next);
    return false;
  }
  frame.record.Next = SehChainHead();
  frame.record.Handler = GuardHandler;
  SetSehChainHead(&frame.record);
  thunk(context);
  SetSehChainHead(frame.record.Next);
  return true;
}

HRESULT StatusOfCurrentException() noexcept {
  try {
    try {
      throw;
    } catch (const classlib::EOleSysError& e) {
      return SetErrorInfoFor(e.Message(), e.HelpContext(), e.ErrorCode() < 0 ? e.ErrorCode() : E_UNEXPECTED);
    } catch (const std::exception& e) {
      // The system's own kinds carry a help context; the standard library's have none.
      const auto* own = dynamic_cast<const classlib::Exception*>(&e);
      return SetErrorInfoFor(e.what(), own ? own->HelpContext() : 0, E_UNEXPECTED);
    }
  } catch (...) {
  }
  return StatusWithoutErrorInfo();
}

HRESULT StatusWithoutErrorInfo() noexcept {
  SetErrorInfo(0, nullptr);
  return E_UNEXPECTED;
}

}  // namespace zentrel
