/*
 * Builds script lines by pasting names into a table row chosen by language code. Names go in
 * exactly as given, so RunItem has them pass IsPlainIdentifier before WriteWrapper asks for any
 * line.
 */
#include "window/WrapperRoutine.h"

#include <iterator>

namespace {

// The language code is the row's index, so the order is fixed. Each header spells out
// WrapperRoutineName, which the runner is given; change them together.
constexpr WrapperSyntax Syntaxes[] = {
    {"uses %s;", "procedure Zentrel5253; begin", ";", "end;"},
    {"//USEUNIT %s", "function Zentrel5253() {", "()", "}"},
    {"'USEUNIT %s", "Sub Zentrel5253()", "", "End Sub"},
};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const WrapperSyntax* WrapperSyntaxFor(int languageCode) {
  if (languageCode < 0 || languageCode >= static_cast<int>(std::size(Syntaxes))) return nullptr;
  return &Syntaxes[languageCode];
}

std::string WrapperUsesLine(const WrapperSyntax& syntax, const std::string& unitName) {
  std::string line = syntax.usesFormat;
  // With code 0 and unit "Main" this gives "uses Main;".
  line.replace(line.find("%s"), 2, unitName);
  return line;
}

std::string WrapperCallLine(const WrapperSyntax& syntax, const std::string& procName) {
  return procName + syntax.separator;
}

bool IsPlainIdentifier(const std::string& name) {
  if (name.empty() || !IsLetter(name[0])) return false;
  for (char c : name) {
    if (!IsLetter(c) && !IsDigit(c)) return false;
  }
  return true;
}

std::string TrimBlanks(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  // Text of blanks alone gives an empty string, which CalledAround takes as no routine.
  return text.substr(begin, end - begin);
}
