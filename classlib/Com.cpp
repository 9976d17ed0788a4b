#include "classlib/Com.h"

#include <algorithm>

namespace classlib {

namespace {

// Widens the text into the room that `room(length)` gives. Every ANSI code page reads the 7-bit
// bytes as the same characters, so a text of them alone is widened byte by byte: names and
// numbers, most of what crosses to the host, spare the system's two conversion calls.
template <class Room>
void Widen(const std::string& text, Room room) {
  const auto size = static_cast<int>(text.size());
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    if (wchar_t* out = room(size)) std::copy(text.begin(), text.end(), out);
    return;
  }
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (wchar_t* out = room(n)) MultiByteToWideChar(CP_ACP, 0, text.data(), size, out, n);
}

}  // namespace

std::wstring ToWide(const std::string& text) {
  std::wstring wide;
  Widen(text, [&](int n) {
    wide.resize(static_cast<size_t>(n));
    return wide.data();
  });
  return wide;
}

Bstr ToBstr(const std::string& text) {
  Bstr s;
  Widen(text, [&](int n) {
    s = Bstr::Attach(SysAllocStringLen(nullptr, static_cast<UINT>(n)));
    return s.Get();
  });
  return s;
}

std::string ToAnsi(const wchar_t* text, size_t length) {
  if (!text || length == 0) return {};
  // With an explicit length, embedded nulls are converted too and no terminator is counted.
  const int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), ansi.data(), n, nullptr, nullptr);
  return ansi;
}

std::string ToAnsi(const std::wstring& text) { return ToAnsi(text.data(), text.size()); }

}  // namespace classlib
