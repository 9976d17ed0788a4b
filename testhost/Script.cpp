#include "testhost/Script.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace testhost::detail {

namespace {

enum class TokenKind { Name, Number, String, Symbol };

// Names, numbers and symbols are read in place in the line, which outlives its tokens.
struct Token {
  TokenKind kind;
  std::wstring_view text;
  int number = 0;
  std::wstring string;  // a string's text, its quotes and escapes resolved
};

// A line that does not read; the caller adds the line number.
struct LineError {
  std::wstring message;
};

// Only ASCII letters and the underscore count, so an accented letter becomes a symbol token and
// cannot be part of a name.
bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_'; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
// Takes in tabs and all other control characters up to the space.
bool IsBlank(wchar_t c) { return c <= L' '; }

// The words compared are the languages' own, all ASCII; a text of ASCII alone compares with them
// without asking the system, whose case rules matter only beyond ASCII.
bool SameWord(std::wstring_view a, const wchar_t* b, bool caseMatters) {
  size_t i = 0;
  for (; i < a.size() && a[i] < 0x80 && b[i] != 0; ++i) {
    if (caseMatters ? a[i] != b[i] : AsciiCapital(a[i]) != AsciiCapital(b[i])) return false;
  }
  if (i == a.size()) return b[i] == 0;
  if (b[i] == 0) return false;
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b, -1, caseMatters ? FALSE : TRUE) == CSTR_EQUAL;
}

// Fills tokens, whose room is kept from line to line.
void Tokenize(const std::wstring& line, int language, std::vector<Token>& tokens) {
  tokens.clear();
  const size_t n = line.size();
  size_t i = 0;
  while (i < n) {
    const wchar_t c = line[i];
    if (IsBlank(c)) {
      ++i;
    } else if ((language != 2 && c == L'/' && i + 1 < n && line[i + 1] == L'/') || (language == 2 && c == L'\'')) {
      break;
    } else if (IsLetter(c)) {
      const size_t start = i;
      while (i < n && (IsLetter(line[i]) || IsDigit(line[i]))) ++i;
      const std::wstring_view name = std::wstring_view(line).substr(start, i - start);
      // VBScript's Rem at the start of a statement makes the rest of the line a comment.
      if (language == 2 && tokens.empty() && SameWord(name, L"Rem", false)) break;
      tokens.push_back({TokenKind::Name, name, 0, {}});
    } else if (IsDigit(c)) {
      long long value = 0;
      const size_t start = i;
      while (i < n && IsDigit(line[i])) {
        value = value * 10 + (line[i] - L'0');
        if (value > 0x7FFFFFFFLL) throw LineError{L"number too large"};
        ++i;
      }
      tokens.push_back(
          {TokenKind::Number, std::wstring_view(line).substr(start, i - start), static_cast<int>(value), {}});
    } else if ((language == 0 && c == L'\'') || (language == 1 && (c == L'"' || c == L'\'')) ||
               (language == 2 && c == L'"')) {
      const wchar_t quote = c;
      std::wstring text;
      bool closed = false;
      for (++i; i < n; ++i) {
        if (language == 1 && line[i] == L'\\' && i + 1 < n) {
          const wchar_t e = line[++i];
          text += e == L'n' ? L'\n' : e == L't' ? L'\t' : e;
        } else if (line[i] == quote) {
          // Pascal and VBScript write a quote inside a string as two.
          if (language != 1 && i + 1 < n && line[i + 1] == quote) {
            text += quote;
            ++i;
          } else {
            closed = true;
            ++i;
            break;
          }
        } else {
          text += line[i];
        }
      }
      if (!closed) throw LineError{L"unterminated string"};
      tokens.push_back({TokenKind::String, {}, 0, std::move(text)});
    } else {
      tokens.push_back({TokenKind::Symbol, std::wstring_view(line).substr(i, 1), 0, {}});
      ++i;
    }
  }
}

// The reserved words of each language, in capitals where case does not matter, for a lookup
// per name instead of a comparison with each word.
class ReservedSet {
 public:
  explicit ReservedSet(int language) : caseMatters_(language == 1) {
    for (const wchar_t* word : ReservedWords(language)) {
      std::wstring key(word);
      if (!caseMatters_) std::transform(key.begin(), key.end(), key.begin(), AsciiCapital);
      longest_ = std::max(longest_, key.size());
      keys_.push_back(std::move(key));
    }
    words_.insert(keys_.begin(), keys_.end());
  }
  ReservedSet(const ReservedSet&) = delete;  // its views are of its own keys
  ReservedSet& operator=(const ReservedSet&) = delete;
  // Names read from a line are ASCII: their letters compare as capitals.
  bool Contains(std::wstring_view name) const {
    wchar_t key[32];
    if (name.size() > longest_ || name.size() > std::size(key)) return false;
    std::transform(name.begin(), name.end(), key, caseMatters_ ? [](wchar_t c) { return c; } : AsciiCapital);
    return words_.count(std::wstring_view(key, name.size())) != 0;
  }

 private:
  bool caseMatters_;
  size_t longest_ = 0;
  std::vector<std::wstring> keys_;
  std::unordered_set<std::wstring_view> words_;  // views of keys_
};

bool SameReserved(std::wstring_view name, int language) {
  static const ReservedSet sets[] = {ReservedSet(0), ReservedSet(1), ReservedSet(2)};
  return language >= 0 && language <= 2 && sets[language].Contains(name);
}

// Reads one line's tokens from left to right.
class Cursor {
 public:
  // Keeps a reference to the tokens, so the vector must outlive the cursor.
  Cursor(const std::vector<Token>& tokens, int language) : tokens_(tokens), language_(language) {}

  bool AtEnd() const { return i_ == tokens_.size(); }
  bool Empty() const { return tokens_.empty(); }

  bool Word(const wchar_t* word) {
    if (i_ < tokens_.size() && tokens_[i_].kind == TokenKind::Name &&
        SameWord(tokens_[i_].text, word, language_ == 1)) {
      ++i_;
      return true;
    }
    return false;
  }

  bool Symbol(wchar_t symbol) {
    if (i_ < tokens_.size() && tokens_[i_].kind == TokenKind::Symbol && tokens_[i_].text[0] == symbol) {
      ++i_;
      return true;
    }
    return false;
  }

  // In place in the line.
  std::optional<std::wstring_view> NameText() {
    if (i_ >= tokens_.size() || tokens_[i_].kind != TokenKind::Name) return std::nullopt;
    if (SameReserved(tokens_[i_].text, language_)) return std::nullopt;
    return tokens_[i_++].text;
  }

  std::optional<std::wstring> Name() {
    const auto name = NameText();
    return name ? std::optional<std::wstring>(*name) : std::nullopt;
  }

  std::optional<int> Number() {
    const size_t start = i_;
    const bool negative = Symbol(L'-');
    if (i_ < tokens_.size() && tokens_[i_].kind == TokenKind::Number) {
      const int value = tokens_[i_++].number;
      return negative ? -value : value;
    }
    // Puts a minus sign back when no number follows it, so that the error message names the sign
    // as the thing found.
    i_ = start;
    return std::nullopt;
  }

  std::optional<std::wstring> String() {
    if (i_ < tokens_.size() && tokens_[i_].kind == TokenKind::String) return tokens_[i_++].string;
    return std::nullopt;
  }

  // What stands where reading stopped, for a message.
  std::wstring Here() const {
    if (AtEnd()) return L"end of line";
    const Token& t = tokens_[i_];
    return t.kind == TokenKind::String ? L"a string" : L"\"" + std::wstring(t.text) + L"\"";
  }

  [[noreturn]] void Expected(const std::wstring& what) const {
    throw LineError{what + L" expected but " + Here() + L" found"};
  }

  void Require(wchar_t symbol) {
    if (!Symbol(symbol)) Expected(L"\"" + std::wstring(1, symbol) + L"\"");
  }

  void RequireEnd() {
    if (!AtEnd()) Expected(L"end of line");
  }

  // Accepts only an empty pair, as routines take no parameters: no "(" gives false, while "("
  // followed by anything but ")" throws.
  bool Parentheses() {
    if (!Symbol(L'(')) return false;
    Require(L')');
    return true;
  }

 private:
  const std::vector<Token>& tokens_;
  int language_;
  size_t i_ = 0;
};

const wchar_t* HeaderWord(int language) { return language == 0 ? L"procedure" : language == 1 ? L"function" : L"Sub"; }
const wchar_t* EndText(int language) { return language == 0 ? L"\"end;\"" : language == 1 ? L"\"}\"" : L"\"End Sub\""; }

// Whether the line's first token is that word; a line whose first token is another cannot be a
// routine header, and is passed over without being read.
bool StartsWithWord(const std::wstring& line, const wchar_t* word, bool caseMatters) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  const size_t start = i;
  if (i == line.size() || !IsLetter(line[i])) return false;
  while (i < line.size() && (IsLetter(line[i]) || IsDigit(line[i]))) ++i;
  return SameWord(std::wstring_view(line).substr(start, i - start), word, caseMatters);
}

struct Header {
  std::wstring_view name;  // in the line
  bool opened;             // the body begins on the next line
};

// A routine header, none when the line is no header; a header keyword followed by anything
// else is an error.
std::optional<Header> ReadHeader(const std::vector<Token>& tokens, int language) {
  Cursor c(tokens, language);
  if (!c.Word(HeaderWord(language))) return std::nullopt;
  const auto name = c.NameText();
  if (!name) c.Expected(L"a routine name");
  Header header{*name, language == 2};
  if (language == 0) {
    c.Parentheses();
    c.Require(L';');
    header.opened = c.Word(L"begin");
  } else if (language == 1) {
    if (!c.Parentheses()) c.Expected(L"\"()\"");
    header.opened = c.Symbol(L'{');
  } else {
    c.Parentheses();
  }
  c.RequireEnd();
  return header;
}

// The unit that a uses line names, none when the line is no uses line (code 0: "uses A, B;"
// gives every name through all).
std::optional<std::vector<std::wstring>> ReadUses(const std::wstring& line, const std::vector<Token>& tokens,
                                                  int language) {
  if (language == 0) {
    Cursor c(tokens, language);
    if (!c.Word(L"uses")) return std::nullopt;
    std::vector<std::wstring> names;
    do {
      const auto name = c.Name();
      if (!name) c.Expected(L"a unit name");
      names.push_back(*name);
    } while (c.Symbol(L','));
    c.Require(L';');
    c.RequireEnd();
    return names;
  }
  // Codes 1 and 2 name units in a comment: "//USEUNIT A", "'USEUNIT A".
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  const std::wstring marker = language == 1 ? L"//" : L"'";
  if (line.compare(i, marker.size(), marker) != 0) return std::nullopt;
  i += marker.size();
  while (i < line.size() && IsBlank(line[i])) ++i;
  const std::wstring keyword = L"USEUNIT";
  if (line.size() - i < keyword.size() || !SameWord(line.substr(i, keyword.size()), keyword.c_str(), false)) {
    return std::nullopt;
  }
  i += keyword.size();
  const size_t blanks = i;
  while (i < line.size() && IsBlank(line[i])) ++i;
  const size_t start = i;
  while (i < line.size() && (IsLetter(line[i]) || (i > start && IsDigit(line[i])))) ++i;
  const size_t end = i;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (blanks == start || start == end || i != line.size())
    throw LineError{L"USEUNIT must be followed by one unit name"};
  return std::vector<std::wstring>{line.substr(start, end - start)};
}

bool IsEndLine(const std::vector<Token>& tokens, int language) {
  Cursor c(tokens, language);
  if (language == 0) {
    if (!c.Word(L"end")) return false;
    // In code 0 an "end" without its semicolon throws and does not count as an ordinary line.
    c.Require(L';');
  } else if (language == 1) {
    if (!c.Symbol(L'}')) return false;
  } else {
    if (!c.Word(L"End")) return false;
    if (!c.Word(L"Sub")) c.Expected(L"\"Sub\"");
  }
  c.RequireEnd();
  return true;
}

// Answers false without throwing, so that the caller can word the error. Code 2 never gets here
// from Parser, as its headers open the body themselves.
bool IsOpenLine(const std::vector<Token>& tokens, int language) {
  Cursor c(tokens, language);
  const bool open = language == 0 ? c.Word(L"begin") : c.Symbol(L'{');
  return open && c.AtEnd();
}

struct ParsedStatement {
  Statement statement;
  bool terminated;  // ended with ";"
};

ParsedStatement ReadStatement(const std::vector<Token>& tokens, int language) {
  Cursor c(tokens, language);
  Statement s{StatementKind::Call, {}};
  if (c.Word(L"Log")) {
    c.Require(L'.');
    if (c.Word(L"Error")) {
      s.kind = StatementKind::Error;
    } else if (c.Word(L"Warning")) {
      s.kind = StatementKind::Warning;
    } else {
      c.Expected(L"\"Error\" or \"Warning\"");
    }
    const bool parenthesised = c.Symbol(L'(');
    if (!parenthesised && language != 2) c.Expected(L"\"(\"");
    const auto text = c.String();
    if (!text) c.Expected(L"a string");
    s.text = *text;
    if (parenthesised) c.Require(L')');
  } else if (c.Word(L"Runner")) {
    c.Require(L'.');
    if (!c.Word(L"Result")) c.Expected(L"\"Result\"");
    const bool parenthesised = c.Symbol(L'(');
    if (!parenthesised && language != 2) c.Expected(L"\"(\"");
    const auto value = c.Number();
    if (!value) c.Expected(L"a number");
    s.kind = StatementKind::Result;
    s.value = *value;
    if (parenthesised) c.Require(L')');
  } else {
    if (language == 2) c.Word(L"Call");
    const auto name = c.Name();
    if (!name) c.Expected(L"a statement");
    s.text = *name;
    if (!c.Parentheses() && language == 1) c.Expected(L"\"()\"");
    // Pascal's standard routines that leave the routine or stop the script.
    if (language == 0 && SameWord(s.text, L"Exit", false)) s.kind = StatementKind::Exit;
    if (language == 0 && SameWord(s.text, L"Halt", false)) s.kind = StatementKind::Halt;
  }
  const bool terminated = language != 2 && c.Symbol(L';');
  c.RequireEnd();
  return {s, terminated};
}

class Parser {
 public:
  Parser(const std::vector<std::wstring>& lines, int language) : lines_(lines), language_(language) {}

  Script Run() {
    if (language_ < 0 || language_ > 2) {
      throw ScriptError{0, L"unknown script language " + std::to_wstring(language_)};
    }
    for (size_t i = 0; i < lines_.size(); ++i) {
      line_ = static_cast<int>(i) + 1;
      try {
        Line(lines_[i]);
      } catch (const LineError& e) {
        throw ScriptError{line_, e.message};
      }
    }
    if (state_ != State::Outside) {
      throw ScriptError{static_cast<int>(lines_.size()),
                        std::wstring(EndText(language_)) + L" expected for " + script_.routines.back().name};
    }
    return std::move(script_);
  }

 private:
  // Opening lies between a header and its separate "begin" or "{" line.
  enum class State { Outside, Opening, Body };

  void Line(const std::wstring& text) {
    Tokenize(text, language_, tokens_);
    const std::vector<Token>& tokens = tokens_;
    switch (state_) {
      case State::Outside:
        Outside(text, tokens);
        break;
      case State::Opening:
        if (tokens.empty()) return;
        if (!IsOpenLine(tokens, language_)) throw LineError{language_ == 0 ? L"\"begin\" expected" : L"\"{\" expected"};
        state_ = State::Body;
        break;
      case State::Body:
        Body(tokens);
        break;
    }
  }

  void Outside(const std::wstring& text, const std::vector<Token>& tokens) {
    if (auto names = ReadUses(text, tokens, language_)) {
      if (!script_.routines.empty()) throw LineError{L"units are named before the first routine"};
      if (line_ == 1) script_.firstLineUnit = names->front();
      script_.uses.insert(script_.uses.end(), names->begin(), names->end());
      return;
    }
    if (tokens.empty()) return;
    const auto header = ReadHeader(tokens, language_);
    if (!header) throw LineError{L"a routine header expected"};
    script_.routines.push_back({std::wstring(header->name), line_, {}});
    unterminated_ = 0;
    state_ = header->opened ? State::Body : State::Opening;
  }

  void Body(const std::vector<Token>& tokens) {
    if (tokens.empty()) return;
    // Tested before the semicolon rule, so the last statement of a routine can go without one.
    if (IsEndLine(tokens, language_)) {
      state_ = State::Outside;
      return;
    }
    // Pascal separates statements by ";": only the last one before "end;" may go without.
    if (language_ == 0 && unterminated_ != 0) throw ScriptError{unterminated_, L"\";\" expected"};
    ParsedStatement parsed = ReadStatement(tokens, language_);
    parsed.statement.line = line_;
    unterminated_ = parsed.terminated ? 0 : line_;
    script_.routines.back().body.push_back(std::move(parsed.statement));
  }

  const std::vector<std::wstring>& lines_;
  int language_;
  int line_ = 0;
  int unterminated_ = 0;
  State state_ = State::Outside;
  Script script_;
  std::vector<Token> tokens_;  // the line's, read in place
};

}  // namespace

const std::vector<const wchar_t*>& ReservedWords(int language) {
  // Pascal: reserved words, in any case.
  static const std::vector<const wchar_t*> code0 = {L"and",
                                                    L"array",
                                                    L"as",
                                                    L"asm",
                                                    L"begin",
                                                    L"case",
                                                    L"class",
                                                    L"const",
                                                    L"constructor",
                                                    L"destructor",
                                                    L"dispinterface",
                                                    L"div",
                                                    L"do",
                                                    L"downto",
                                                    L"else",
                                                    L"end",
                                                    L"except",
                                                    L"exports",
                                                    L"file",
                                                    L"finalization",
                                                    L"finally",
                                                    L"for",
                                                    L"function",
                                                    L"goto",
                                                    L"if",
                                                    L"implementation",
                                                    L"in",
                                                    L"inherited",
                                                    L"initialization",
                                                    L"inline",
                                                    L"interface",
                                                    L"is",
                                                    L"label",
                                                    L"library",
                                                    L"mod",
                                                    L"nil",
                                                    L"not",
                                                    L"object",
                                                    L"of",
                                                    L"or",
                                                    L"out",
                                                    L"packed",
                                                    L"procedure",
                                                    L"program",
                                                    L"property",
                                                    L"raise",
                                                    L"record",
                                                    L"repeat",
                                                    L"resourcestring",
                                                    L"set",
                                                    L"shl",
                                                    L"shr",
                                                    L"string",
                                                    L"then",
                                                    L"threadvar",
                                                    L"to",
                                                    L"try",
                                                    L"type",
                                                    L"unit",
                                                    L"until",
                                                    L"uses",
                                                    L"var",
                                                    L"while",
                                                    L"with",
                                                    L"xor"};
  // JScript: keywords, future reserved words and the literals, with case.
  static const std::vector<const wchar_t*> code1 = {
      L"break",  L"case",    L"catch",     L"continue", L"debugger",     L"default", L"delete",     L"do",
      L"else",   L"finally", L"for",       L"function", L"if",           L"in",      L"instanceof", L"new",
      L"return", L"switch",  L"this",      L"throw",    L"try",          L"typeof",  L"var",        L"void",
      L"while",  L"with",    L"abstract",  L"boolean",  L"byte",         L"char",    L"class",      L"const",
      L"double", L"enum",    L"export",    L"extends",  L"final",        L"float",   L"goto",       L"implements",
      L"import", L"int",     L"interface", L"long",     L"native",       L"package", L"private",    L"protected",
      L"public", L"short",   L"static",    L"super",    L"synchronized", L"throws",  L"transient",  L"volatile",
      L"null",   L"true",    L"false"};
  // VBScript: reserved words, in any case.
  static const std::vector<const wchar_t*> code2 = {
      L"And",      L"As",       L"Boolean",    L"ByRef", L"Byte",   L"ByVal",      L"Call", L"Case",       L"Class",
      L"Const",    L"Currency", L"Debug",      L"Dim",   L"Do",     L"Double",     L"Each", L"Else",       L"ElseIf",
      L"Empty",    L"End",      L"EndIf",      L"Enum",  L"Eqv",    L"Event",      L"Exit", L"False",      L"For",
      L"Function", L"Get",      L"GoTo",       L"If",    L"Imp",    L"Implements", L"In",   L"Integer",    L"Is",
      L"Let",      L"Like",     L"Long",       L"Loop",  L"LSet",   L"Me",         L"Mod",  L"New",        L"Next",
      L"Not",      L"Nothing",  L"Null",       L"On",    L"Option", L"Optional",   L"Or",   L"ParamArray", L"Preserve",
      L"Private",  L"Public",   L"RaiseEvent", L"ReDim", L"Rem",    L"Resume",     L"RSet", L"Select",     L"Set",
      L"Shared",   L"Single",   L"Static",     L"Stop",  L"Sub",    L"Then",       L"To",   L"True",       L"Type",
      L"TypeOf",   L"Until",    L"Variant",    L"Wend",  L"While",  L"With",       L"Xor"};
  static const std::vector<const wchar_t*> none;
  return language == 0 ? code0 : language == 1 ? code1 : language == 2 ? code2 : none;
}

Script ParseScript(const std::vector<std::wstring>& lines, int language) { return Parser(lines, language).Run(); }

std::wstring RoutineNameList(const std::vector<std::wstring>& lines, int language) {
  std::wstring names;
  if (language < 0 || language > 2) return names;
  std::vector<Token> tokens;
  for (const std::wstring& line : lines) {
    if (!StartsWithWord(line, HeaderWord(language), language == 1)) continue;
    try {
      Tokenize(line, language, tokens);
      if (const auto header = ReadHeader(tokens, language)) {
        if (!names.empty()) names += L"\r\n";
        names += header->name;
      }
    } catch (const LineError&) {
    }
  }
  return names;
}

bool SameRoutine(const std::wstring& a, const std::wstring& b, int language) {
  // Both lengths are passed, so neither string has to end in a null. Case matters in code 1 only.
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                              language == 1 ? FALSE : TRUE) == CSTR_EQUAL;
}

}  // namespace testhost::detail
