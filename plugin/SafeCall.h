// The one error rule of the plug-in object's methods: nothing thrown or faulted inside a method
// reaches the host; it leaves as a COM status and, for the system's own exceptions, as the
// thread's error information.
#pragma once

#include <windows.h>

#include <type_traits>

#include "classlib/Exceptions.h"

namespace zentrel {

// The head of the calling thread's chain of SEH registration records (the first word of its
// thread information block), and setting it.
EXCEPTION_REGISTRATION_RECORD* SehChainHead() noexcept;
void SetSehChainHead(EXCEPTION_REGISTRATION_RECORD* head) noexcept;

// Runs thunk(context) under a frame-based structured exception handler. A processor or
// operating-system exception that nothing inside handles (an access violation, say) unwinds the
// SEH frames registered above this one, abandons the frames of thunk and makes this return
// false. C++ exceptions are unwound through DWARF tables and never reach that handler, so thunk
// must not let one escape. Whatever the abandoned frames owned is not destroyed.
bool RunGuarded(void (*thunk)(void* context), void* context) noexcept;

template <class Fn>
bool RunGuarded(Fn& fn) noexcept {
  static_assert(std::is_nothrow_invocable_v<Fn&>, "a C++ exception must not reach the SEH frame");
  return RunGuarded([](void* context) noexcept { (*static_cast<Fn*>(context))(); }, &fn);
}

// Inside a catch block: the status for the exception being handled, with the thread's error
// information set for the system's own kinds.
HRESULT StatusOfCurrentException() noexcept;

// The status of a method that a processor exception or a thrown object of no known kind ended:
// E_UNEXPECTED, and no error information is left on the thread.
HRESULT StatusWithoutErrorInfo() noexcept;

// Runs a method body by the error rule. The body returns nothing (S_OK when it ends) or the
// method's own status.
template <class Body>
HRESULT SafeCall(Body&& body) noexcept {
  HRESULT status = S_OK;
  auto run = [&]() noexcept {
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
        body();
      } else {
        status = body();
      }
    } catch (...) {
      status = StatusOfCurrentException();
    }
  };
  if (!RunGuarded(run)) return StatusWithoutErrorInfo();
  return status;
}

// An argument that the caller must give, an interface or the target of an out argument; a null
// one raises E_POINTER.
template <class T>
T& Argument(T* argument) {
  if (!argument) classlib::RaiseSystemError(E_POINTER);
  return *argument;
}

template <class T>
T& Result(T* target) {
  return Argument(target);
}

}  // namespace zentrel
