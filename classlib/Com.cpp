/*
 * Converts text between the ANSI code page and UTF-16 by asking the system for the size first and
 * then filling a string of exactly that size.
 */
#include "classlib/Com.h"

namespace classlib {

std::wstring ToWide(const std::string& text) {
  // MultiByteToWideChar fails on a length of 0, so empty text is answered here.
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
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
