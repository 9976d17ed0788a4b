#include <cstdio>

#include "classlib/Com.h"
#include "classlib/Exceptions.h"
#include "classlib/Text.h"

namespace classlib {

std::string OleErrorText(HRESULT status) {
  std::string text = SystemMessage(static_cast<DWORD>(status));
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
    if (SUCCEEDED(info->GetDescription(description.Out()))) message = TrimTrailingDotsAndBlanks(ToAnsi(description));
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
  const std::string text = SystemMessage(code);
  char head[64];
  std::snprintf(head, sizeof head, ": system error %lu", static_cast<unsigned long>(code));
  throw EOSError(what + head + (text.empty() ? "" : ", " + text), code);
}

}  // namespace classlib
