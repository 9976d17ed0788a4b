/*
 * Compares lengths first, then folded characters in step: "Unit1" matches "UNIT1", while bytes
 * beyond ASCII must be equal.
 */
#include "window/UnitName.h"

namespace {
char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool SameUnitName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}
