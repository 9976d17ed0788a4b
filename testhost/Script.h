// Reading a unit's lines in one of the host's three script syntaxes (the grammar is described
// in Host.h).
#pragma once

#include <string>
#include <vector>

namespace testhost::detail {

// The capital of an ASCII letter, any other character as it is: ASCII texts compare so without
// asking the system, whose case rules give the same answer for them.
inline wchar_t AsciiCapital(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

enum class StatementKind { Call, Error, Warning, Result, Exit, Halt };

struct Statement {
  StatementKind kind;
  std::wstring text;  // the routine called, or the message logged
  int value = 0;      // the result set
  int line = 0;       // from 1
};

struct Routine {
  std::wstring name;
  int line = 0;
  std::vector<Statement> body;
};

struct Script {
  std::wstring firstLineUnit;  // the unit that line 1 names; empty when it names none
  std::vector<std::wstring> uses;
  std::vector<Routine> routines;
};

struct ScriptError {
  int line;  // from 1
  std::wstring message;
};

// Throws ScriptError; a language code other than 0, 1 and 2 is one.
Script ParseScript(const std::vector<std::wstring>& lines, int language);

// The names of the routine headers among the lines, in order, CR LF between; lines that do not
// read are skipped.
std::wstring RoutineNameList(const std::vector<std::wstring>& lines, int language);

// The words that no routine or unit name of the language may be.
const std::vector<const wchar_t*>& ReservedWords(int language);

// Routine names compare as the language does: code 1 with case, the others without.
bool SameRoutine(const std::wstring& a, const std::wstring& b, int language);

}  // namespace testhost::detail
