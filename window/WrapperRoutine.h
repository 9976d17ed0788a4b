// The text of the wrapper routine that runs one item, in each of the host's script syntaxes.
#pragma once

#include <span>
#include <string>

inline constexpr const char* WrapperRoutineName = "Zentrel5253";

// A word of a script syntax that no name of the wrapper may be.
struct SyntaxWord {
  enum class Kind { Reserved, LeavingRoutine };  // a routine's name only: units may bear it
  const char* text;
  Kind kind = Kind::Reserved;
};

struct WrapperSyntax {
  const char* usesFormat;  // first line, %s: the item's unit
  const char* header;
  const char* separator;  // after each start, call and end routine name
  const char* last;
  std::span<const SyntaxWord> words;
  bool caseSensitive;    // how the syntax compares words
  bool unitNamedInCode;  // the first line names the unit in code, not in a comment
};

// The syntax of a language code; none for a code the system writes no text for.
const WrapperSyntax* WrapperSyntaxFor(int languageCode);

std::string WrapperUsesLine(const WrapperSyntax& syntax, const std::string& unitName);
std::string WrapperCallLine(const WrapperSyntax& syntax, const std::string& procName);

// Letters A-Z and a-z, digits and underscore, not starting with a digit: the only names that
// go into script text, so that no name read from a file can change what the wrapper does.
bool IsPlainIdentifier(const std::string& name);

// Whether a plain identifier may be called in this syntax's wrapper: it is no reserved word of
// the syntax, nor a standard routine that would leave the wrapper before its end, nor the
// wrapper's own name.
bool IsCallableName(const WrapperSyntax& syntax, const std::string& name);
// Whether a plain identifier may stand as the unit in the first line: only where that line is
// code does a reserved word change it.
bool IsUsableUnitName(const WrapperSyntax& syntax, const std::string& name);

// The name less every character of code 32 and below at both ends.
std::string TrimBlanks(const std::string& text);
