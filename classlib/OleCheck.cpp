#include <cstdio>

#include "classlib/Com.h"
#include "classlib/Exceptions.h"

namespace classlib {
namespace {

// Error texts end in blanks, line ends and a full stop; messages carry none of them.
std::string TrimTrailing(std::string text) {
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.back());
    if (c > ' ' && c != '.') break;
    text.pop_back();
  }
  return text;
}

// The operating system's text for an error code or status; empty when it has none.
std::string SystemText(DWORD code) {
  char* buffer = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text;
  if (n != 0 && buffer) text = TrimTrailing(std::string(buffer, n));
  if (buffer) LocalFree(buffer);
  return text;
}

}  // namespace

std::string OleErrorText(HRESULT status) {
  std::string text = SystemText(static_cast<DWORD>(status));
  if (text.empty()) {
    char fallback[32];
    std::snprintf(fallback, sizeof fallback, "OLE error %.8lx", static_cast<unsigned long>(status));
    text = fallback;
  }
  return text;
}

void OleCheck(HRESULT status) {
  if (status >= 0) return;
  std::string message, source, helpFile;
  DWORD helpContext = 0;
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Out()) == S_OK && info) {
    Bstr description, bsource, bhelpFile;
    if (SUCCEEDED(info->GetDescription(description.Out()))) message = TrimTrailing(ToAnsi(description));
    if (SUCCEEDED(info->GetSource(bsource.Out()))) source = ToAnsi(bsource);
    if (SUCCEEDED(info->GetHelpFile(bhelpFile.Out()))) helpFile = ToAnsi(bhelpFile);
    info->GetHelpContext(&helpContext);
  }
  if (message.empty()) message = OleErrorText(status);
  throw EOleException(std::move(message), status, std::move(source), std::move(helpFile), helpContext);
}

void RaiseSystemError(HRESULT status) { throw EOleSysError(OleErrorText(status), status); }

void RaiseSystemError(const std::string& what, DWORD code) {
  SetLastError(code);
  const std::string text = SystemText(code);
  char head[64];
  std::snprintf(head, sizeof head, ": system error %lu", static_cast<unsigned long>(code));
  throw EOSError(what + head + (text.empty() ? "" : ", " + text), code);
}

}  // namespace classlib
