// The class library's exception kinds. Everything the system raises derives from Exception,
// itself a std::exception, so that one handler serves the system's own kinds and the standard
// library's; failures that carry a COM status are EOleSysError, and a failed host call is
// EOleException.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace classlib {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message, DWORD helpContext = 0)
      : message_(std::move(message)), helpContext_(helpContext) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }
  DWORD HelpContext() const { return helpContext_; }

 private:
  std::string message_;
  DWORD helpContext_;
};

class EOleSysError : public Exception {
 public:
  EOleSysError(std::string message, HRESULT errorCode, DWORD helpContext = 0)
      : Exception(std::move(message), helpContext), errorCode_(errorCode) {}
  HRESULT ErrorCode() const { return errorCode_; }

 private:
  HRESULT errorCode_;
};

class EOleException : public EOleSysError {
 public:
  EOleException(std::string message, HRESULT errorCode, std::string source, std::string helpFile, DWORD helpContext)
      : EOleSysError(std::move(message), errorCode, helpContext),
        source_(std::move(source)),
        helpFile_(std::move(helpFile)) {}
  const std::string& Source() const { return source_; }
  const std::string& HelpFile() const { return helpFile_; }

 private:
  std::string source_;
  std::string helpFile_;
};

// A failed Win32 call, with the system's error code.
class EOSError : public Exception {
 public:
  EOSError(std::string message, DWORD errorCode) : Exception(std::move(message)), errorCode_(errorCode) {}
  DWORD ErrorCode() const { return errorCode_; }

 private:
  DWORD errorCode_;
};

// The operating system's own text for a status, less its trailing line end and full stop;
// "OLE error %.8x" when it has none.
std::string OleErrorText(HRESULT status);

// Raises EOleException for a negative status, with the thread's error information.
void OleCheck(HRESULT status);

// The one way to raise a failure that carries a code of the system's (a host call's failure is
// OleCheck's), with the operating system's text for it: a COM status as EOleSysError (the text
// of OleErrorText), or a failed system call as EOSError, "<what>: system error <code>[, <text>]",
// leaving the code as the thread's last error as the failed call did.
[[noreturn]] void RaiseSystemError(HRESULT status);
[[noreturn]] void RaiseSystemError(const std::string& what, DWORD code);

// A negative status from the system (not from the host) raises it.
inline void OleSysCheck(HRESULT status) {
  if (status < 0) RaiseSystemError(status);
}

// After a system call that failed: its error code raises.
[[noreturn]] inline void RaiseLastOSError(const std::string& what) { RaiseSystemError(what, GetLastError()); }

}  // namespace classlib
