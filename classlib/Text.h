// Small text rules shared by the library: ASCII case folding, white space, system messages and
// "#rrggbb" colours. The names are the kit's own, so that a rule of the same idea but another
// set elsewhere (the INI file's trim with its end-of-file byte, the wrapper's TrimBlanks of
// every control character) never binds to them by overload.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace classlib {

// Folds only the ASCII letters a to z onto A to Z; every other unit, bytes from 0x80 on
// included, stays as it is whatever the locale.
template <class U>
constexpr U FoldAscii(U c) {
  return c >= U('a') && c <= U('z') ? static_cast<U>(c - U('a') + U('A')) : c;
}

constexpr bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

inline std::string UpperAscii(std::string text) {
  for (char& c : text) c = FoldAscii(c);
  return text;
}

// The C locale's white space: blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr std::string_view TrimAsciiSpace(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsAsciiSpace(text[begin])) ++begin;
  while (end > begin && IsAsciiSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Cuts the blanks, control characters and full stops that error texts end in.
inline std::string TrimTrailingDotsAndBlanks(std::string text) {
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.back());
    if (c > ' ' && c != '.') break;
    text.pop_back();
  }
  return text;
}

// The system's text for an error code, trimmed as above; empty when the system has none.
std::string SystemMessage(DWORD code);

// The value of a hexadecimal digit, -1 for any other character.
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#rrggbb" in either case of the digits; nothing for any other text.
constexpr std::optional<COLORREF> ParseHashRgb(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  int v[6] = {};
  for (size_t i = 0; i < 6; ++i)
    if ((v[i] = HexDigit(text[1 + i])) < 0) return std::nullopt;
  return RGB(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
}

}  // namespace classlib
