#include "window/WrapperRoutine.h"

#include <iterator>

namespace {

// ---- words that must not stand as a name in the wrapper --------------------------------------
// A plain identifier can still be a word of the syntax: as a call line it would close, open or
// leave the wrapper, or fail to compile. One table per syntax, as each language reserves them.

// Code 0, Pascal: reserved words, in any case.
constexpr const char* PascalReserved[] = {
    "and",       "array",          "as",       "asm",       "begin",          "case",       "class",
    "const",     "constructor",    "destructor", "dispinterface", "div",      "do",         "downto",
    "else",      "end",            "except",   "exports",   "file",           "finalization", "finally",
    "for",       "function",       "goto",     "if",        "implementation", "in",         "inherited",
    "initialization", "inline",    "interface", "is",       "label",          "library",    "mod",
    "nil",       "not",            "object",   "of",        "or",             "out",        "packed",
    "procedure", "program",        "property", "raise",     "record",         "repeat",     "resourcestring",
    "set",       "shl",            "shr",      "string",    "then",           "threadvar",  "to",
    "try",       "type",           "unit",     "until",     "uses",           "var",        "while",
    "with",      "xor",
};
// Code 0, Pascal: standard routines that leave the routine they stand in, or stop the script, so
// that the rest of the wrapper (the end routine among it) would not run. In any case.
constexpr const char* PascalLeaving[] = {"Exit", "Halt"};

// Code 1, JScript: reserved words (keywords, words reserved for the future, the literals), with
// case as the language has it.
constexpr const char* JScriptReserved[] = {
    "abstract", "boolean",    "break",     "byte",      "case",       "catch",     "char",
    "class",    "const",      "continue",  "debugger",  "default",    "delete",    "do",
    "double",   "else",       "enum",      "export",    "extends",    "false",     "final",
    "finally",  "float",      "for",       "function",  "goto",       "if",        "implements",
    "import",   "in",         "instanceof", "int",      "interface",  "long",      "native",
    "new",      "null",       "package",   "private",   "protected",  "public",    "return",
    "short",    "static",     "super",     "switch",    "synchronized", "this",    "throw",
    "throws",   "transient",  "true",      "try",       "typeof",     "var",       "void",
    "volatile", "while",      "with",
};

// Code 2, VBScript: reserved words, in any case. "Rem" would turn the call line into a comment.
constexpr const char* VBScriptReserved[] = {
    "And",      "As",       "Boolean",  "ByRef",    "Byte",     "ByVal",      "Call",     "Case",
    "Class",    "Const",    "Currency", "Debug",    "Dim",      "Do",         "Double",   "Each",
    "Else",     "ElseIf",   "Empty",    "End",      "EndIf",    "Enum",       "Eqv",      "Event",
    "Exit",     "False",    "For",      "Function", "Get",      "GoTo",       "If",       "Imp",
    "Implements", "In",     "Integer",  "Is",       "Let",      "Like",       "Long",     "Loop",
    "LSet",     "Me",       "Mod",      "New",      "Next",     "Not",        "Nothing",  "Null",
    "On",       "Option",   "Optional", "Or",       "ParamArray", "Preserve", "Private",  "Public",
    "RaiseEvent", "ReDim",  "Rem",      "Resume",   "RSet",     "Select",     "Set",      "Shared",
    "Single",   "Static",   "Stop",     "Sub",      "Then",     "To",         "True",     "Type",
    "TypeOf",   "Until",    "Variant",  "Wend",     "While",    "With",       "Xor",
};

constexpr WrapperSyntax Syntaxes[] = {
    {"uses %s;", "procedure Zentrel5253; begin", ";", "end;", PascalReserved, PascalLeaving, false, true},
    {"//USEUNIT %s", "function Zentrel5253() {", "()", "}", JScriptReserved, {}, true, false},
    {"'USEUNIT %s", "Sub Zentrel5253()", "", "End Sub", VBScriptReserved, {}, false, false},
};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameWord(const std::string& name, const char* word, bool caseSensitive) {
  size_t i = 0;
  for (; i < name.size() && word[i]; ++i) {
    if (caseSensitive ? name[i] != word[i] : FoldAscii(name[i]) != FoldAscii(word[i])) return false;
  }
  return i == name.size() && !word[i];
}

bool IsOneOf(const std::string& name, std::span<const char* const> words, bool caseSensitive) {
  for (const char* word : words) {
    if (SameWord(name, word, caseSensitive)) return true;
  }
  return false;
}

}  // namespace

const WrapperSyntax* WrapperSyntaxFor(int languageCode) {
  if (languageCode < 0 || languageCode >= static_cast<int>(std::size(Syntaxes))) return nullptr;
  return &Syntaxes[languageCode];
}

std::string WrapperUsesLine(const WrapperSyntax& syntax, const std::string& unitName) {
  std::string line = syntax.usesFormat;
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

bool IsCallableName(const WrapperSyntax& syntax, const std::string& name) {
  return !IsOneOf(name, syntax.reserved, syntax.caseSensitive) && !IsOneOf(name, syntax.leaving, syntax.caseSensitive);
}

bool IsUsableUnitName(const WrapperSyntax& syntax, const std::string& name) {
  return !syntax.unitNamedInCode || !IsOneOf(name, syntax.reserved, syntax.caseSensitive);
}

std::string TrimBlanks(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}
