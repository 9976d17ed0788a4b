#include "classlib/Text.h"

#include "classlib/Handle.h"

namespace classlib {

std::string SystemMessage(DWORD code) {
  char* buffer = nullptr;
  const DWORD n =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  const UniqueLocal owned(buffer);
  if (n == 0 || !buffer) return {};
  return TrimTrailingDotsAndBlanks(std::string(buffer, n));
}

}  // namespace classlib
