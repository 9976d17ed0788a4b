// The class library's exception kinds. Everything the system raises derives from Exception;
// failures that carry a COM status are EOleSysError, and a failed host call is EOleException.
#pragma once

#include <windows.h>

#include <string>

namespace classlib {

class Exception {
 public:
  explicit Exception(std::string message, DWORD helpContext = 0)
      : message_(std::move(message)), helpContext_(helpContext) {}
  virtual ~Exception() = default;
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
  EOleException(std::string message, HRESULT errorCode, std::string source, std::string helpFile,
                DWORD helpContext)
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

// Raises EOleSysError with the system's text for a negative status.
void OleSysCheck(HRESULT status);

}  // namespace classlib
