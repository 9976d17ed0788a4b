#include "window/WrapperRoutine.h"

#include <iterator>

#include "window/UnitName.h"

namespace {

// ---- words that must not stand as a name in the wrapper --------------------------------------
// A plain identifier can still be a word of the syntax: as a call line it would close, open or
// leave the wrapper, or fail to compile. One table per syntax.

// Code 0, Pascal, in any case: the reserved words, and the standard routines that leave the
// routine they stand in or stop the script, so that the rest of the wrapper (the end routine
// among it) would not run.
constexpr SyntaxWord PascalWords[] = {
    {"and"},
    {"array"},
    {"as"},
    {"asm"},
    {"begin"},
    {"case"},
    {"class"},
    {"const"},
    {"constructor"},
    {"destructor"},
    {"dispinterface"},
    {"div"},
    {"do"},
    {"downto"},
    {"else"},
    {"end"},
    {"except"},
    {"exports"},
    {"file"},
    {"finalization"},
    {"finally"},
    {"for"},
    {"function"},
    {"goto"},
    {"if"},
    {"implementation"},
    {"in"},
    {"inherited"},
    {"initialization"},
    {"inline"},
    {"interface"},
    {"is"},
    {"label"},
    {"library"},
    {"mod"},
    {"nil"},
    {"not"},
    {"object"},
    {"of"},
    {"or"},
    {"out"},
    {"packed"},
    {"procedure"},
    {"program"},
    {"property"},
    {"raise"},
    {"record"},
    {"repeat"},
    {"resourcestring"},
    {"set"},
    {"shl"},
    {"shr"},
    {"string"},
    {"then"},
    {"threadvar"},
    {"to"},
    {"try"},
    {"type"},
    {"unit"},
    {"until"},
    {"uses"},
    {"var"},
    {"while"},
    {"with"},
    {"xor"},
    {"Exit", SyntaxWord::Kind::LeavingRoutine},
    {"Halt", SyntaxWord::Kind::LeavingRoutine},
};

// Code 1, JScript, with case as the language has it: keywords, words reserved for the future,
// the literals.
constexpr SyntaxWord JScriptWords[] = {
    {"abstract"}, {"boolean"},   {"break"},      {"byte"},     {"case"},         {"catch"},  {"char"},
    {"class"},    {"const"},     {"continue"},   {"debugger"}, {"default"},      {"delete"}, {"do"},
    {"double"},   {"else"},      {"enum"},       {"export"},   {"extends"},      {"false"},  {"final"},
    {"finally"},  {"float"},     {"for"},        {"function"}, {"goto"},         {"if"},     {"implements"},
    {"import"},   {"in"},        {"instanceof"}, {"int"},      {"interface"},    {"long"},   {"native"},
    {"new"},      {"null"},      {"package"},    {"private"},  {"protected"},    {"public"}, {"return"},
    {"short"},    {"static"},    {"super"},      {"switch"},   {"synchronized"}, {"this"},   {"throw"},
    {"throws"},   {"transient"}, {"true"},       {"try"},      {"typeof"},       {"var"},    {"void"},
    {"volatile"}, {"while"},     {"with"},
};

// Code 2, VBScript, in any case: the reserved words. "Rem" would turn the call line into a
// comment.
constexpr SyntaxWord VBScriptWords[] = {
    {"And"},        {"As"},     {"Boolean"},  {"ByRef"},    {"Byte"},       {"ByVal"},    {"Call"},    {"Case"},
    {"Class"},      {"Const"},  {"Currency"}, {"Debug"},    {"Dim"},        {"Do"},       {"Double"},  {"Each"},
    {"Else"},       {"ElseIf"}, {"Empty"},    {"End"},      {"EndIf"},      {"Enum"},     {"Eqv"},     {"Event"},
    {"Exit"},       {"False"},  {"For"},      {"Function"}, {"Get"},        {"GoTo"},     {"If"},      {"Imp"},
    {"Implements"}, {"In"},     {"Integer"},  {"Is"},       {"Let"},        {"Like"},     {"Long"},    {"Loop"},
    {"LSet"},       {"Me"},     {"Mod"},      {"New"},      {"Next"},       {"Not"},      {"Nothing"}, {"Null"},
    {"On"},         {"Option"}, {"Optional"}, {"Or"},       {"ParamArray"}, {"Preserve"}, {"Private"}, {"Public"},
    {"RaiseEvent"}, {"ReDim"},  {"Rem"},      {"Resume"},   {"RSet"},       {"Select"},   {"Set"},     {"Shared"},
    {"Single"},     {"Static"}, {"Stop"},     {"Sub"},      {"Then"},       {"To"},       {"True"},    {"Type"},
    {"TypeOf"},     {"Until"},  {"Variant"},  {"Wend"},     {"While"},      {"With"},     {"Xor"},
};

constexpr WrapperSyntax Syntaxes[] = {
    {"uses %s;", "procedure Zentrel5253; begin", ";", "end;", PascalWords, false, true},
    {"//USEUNIT %s", "function Zentrel5253() {", "()", "}", JScriptWords, true, false},
    {"'USEUNIT %s", "Sub Zentrel5253()", "", "End Sub", VBScriptWords, false, false},
};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Words compare as the syntax compares them; without case, only ASCII letters fold, as names do.
bool SameWord(const std::string& name, const char* word, bool caseSensitive) {
  return caseSensitive ? name == word : SameUnitName(name, word);
}

// The word of the syntax that the name is, if any.
const SyntaxWord* WordOf(const WrapperSyntax& syntax, const std::string& name) {
  for (const SyntaxWord& word : syntax.words) {
    if (SameWord(name, word.text, syntax.caseSensitive)) return &word;
  }
  return nullptr;
}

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

// The wrapper's own name would make the wrapper call itself without end.
bool IsCallableName(const WrapperSyntax& syntax, const std::string& name) {
  return !WordOf(syntax, name) && !SameWord(name, WrapperRoutineName, syntax.caseSensitive);
}

bool IsUsableUnitName(const WrapperSyntax& syntax, const std::string& name) {
  if (!syntax.unitNamedInCode) return true;
  const SyntaxWord* word = WordOf(syntax, name);
  return !word || word->kind != SyntaxWord::Kind::Reserved;
}

std::string TrimBlanks(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  // Text of blanks alone gives an empty string, which CalledAround takes as no routine.
  return text.substr(begin, end - begin);
}
