// The INI file object against the operating system's private-profile functions: on the same
// bytes both must answer alike, and what the object writes the system must read back the same.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "classlib/Exceptions.h"
#include "classlib/IniFile.h"
#include "tests/support/HeapCount.h"

using classlib::IniFile;

namespace {

// The encodings that the system tells by a byte-order mark, beside plain 8-bit text.
enum class Form { Ansi, Utf8, Utf16Le, Utf16Be };
const Form kForms[] = {Form::Ansi, Form::Utf8, Form::Utf16Le, Form::Utf16Be};
const Form kUnicodeForms[] = {Form::Utf8, Form::Utf16Le, Form::Utf16Be};

const char* FormName(Form form) {
  switch (form) {
    case Form::Ansi:
      return "8-bit";
    case Form::Utf8:
      return "UTF-8";
    case Form::Utf16Le:
      return "UTF-16 LE";
    case Form::Utf16Be:
      return "UTF-16 BE";
  }
  return "?";
}

std::wstring FromAnsi(const std::string& bytes) {
  std::wstring wide(bytes.size(), L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                                    static_cast<int>(wide.size()));
  wide.resize(static_cast<size_t>(n));
  return wide;
}

// The text as a file of that form, byte-order mark first.
std::string Encoded(const std::wstring& text, Form form) {
  if (form == Form::Utf8) {
    std::string utf8(text.size() * 4, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                                      static_cast<int>(utf8.size()), nullptr, nullptr);
    utf8.resize(static_cast<size_t>(n));
    return "\xEF\xBB\xBF" + utf8;
  }
  std::string bytes;
  for (wchar_t c : L"\xFEFF" + text) {
    const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
    bytes += form == Form::Utf16Be ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// An 8-bit test file, as a file of that form with the same characters.
std::string InForm(const std::string& bytes, Form form) {
  return form == Form::Ansi ? bytes : Encoded(FromAnsi(bytes), form);
}

// It holds 2047 characters and the closing NUL. A longer value is cut there, and IniFile must cut
// at the same place to answer alike.
constexpr DWORD kBuffer = 2048;  // the buffer behind a value that the system reads

// Empties a folder from the bottom up, since RemoveDirectory takes only empty folders. A path that
// does not exist is no error: the search finds nothing and the last call fails without effect.
// Results are not checked, so a file that is held open stays behind, and its folder with it.
void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = data.cFileName;
      // Without this the recursion would enter the folder itself and its parent.
      if (name == "." || name == "..") continue;
      const std::string child = path + "\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        DeleteFileA(child.c_str());
      }
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  RemoveDirectoryA(path.c_str());
}

// Process IDs come round again under Wine: a folder left by an earlier run is emptied first.
std::string FolderForTests() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  // GetTempPath ends its answer with a backslash, so none is added here.
  std::string folder = std::string(temp) + "zentrel_ini_" + std::to_string(GetCurrentProcessId());
  RemoveTree(folder);
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// The folder is emptied and made at the first call only; a test that runs later finds the files of
// earlier ones still there.
const std::string& Folder() {
  static const std::string folder = FolderForTests();
  return folder;
}

// A folder of its own inside the tests' folder, for a case that looks at every file in it.
std::string NewFolder(const std::string& name) {
  std::string folder = Folder() + "\\" + name;
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

class RemoveFolderAtEnd : public testing::Environment {
 public:
  void TearDown() override { RemoveTree(Folder()); }
};
const testing::Environment* const kRemoveFolder = testing::AddGlobalTestEnvironment(new RemoveFolderAtEnd);

// Every file gets a name of its own: the system keeps files it has read and must not answer
// from what it kept.
std::string FreshName(const char* stem = "f") {
  // One counter serves all stems, so names differ by number even where the stem is the same: f1,
  // w2, o3.
  static int counter = 0;
  return Folder() + "\\" + stem + std::to_string(++counter) + ".ini";
}

// Replaces the whole file. The assertions leave only this helper, so a caller goes on after a
// failure here, and they compile only because the function returns void.
void PutBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  CloseHandle(h);
}

std::string GetBytes(const std::string& path) {
  std::string bytes;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<no file>";
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(h);
  return bytes;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = data.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return names;
}

// Shown with its control and upper-half bytes in hex; a long text by its start and length.
std::string Printable(const std::string& s) {
  std::string out;
  // The loop variable is unsigned so that upper-half bytes print as two hex digits and not as a
  // negative number. The backslash is written in hex too, so that an escape in the output cannot
  // be taken for text of the file: a tab between a and b shows as a\x09b.
  for (unsigned char c : s.substr(0, 120)) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  if (s.size() > 120) out += "... (" + std::to_string(s.size()) + " bytes)";
  return out;
}

std::string Trimmed(const std::string& s) {
  // Control-Z counts as a blank here, beside the usual ones. A text of nothing but blanks gives
  // "", which needs its own branch because substr would throw on a start of npos.
  const char* blanks = " \t\v\f\r\n\x1a";
  const size_t first = s.find_first_not_of(blanks);
  return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

std::string Upper(std::string s) {
  // The cast is needed: toupper is undefined for the negative values that upper-half bytes have in
  // a signed char.
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string OsString(const std::string& path, const std::string& section, const std::string& key,
                     const std::string& def) {
  char buffer[kBuffer];
  const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buffer, kBuffer, path.c_str());
  return std::string(buffer, n);
}

// A section holds keys when the system's list of its key names starts with a name.
bool OsSectionExists(const std::string& path, const std::string& section) {
  std::vector<char> buffer(1 << 16);
  GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer.data(), static_cast<DWORD>(buffer.size()),
                           path.c_str());
  return buffer[0] != '\0';
}

bool OsHasSectionNamed(const std::string& path, const std::string& section) {
  std::vector<char> buffer(1 << 16);
  const DWORD n = GetPrivateProfileSectionNamesA(buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
  for (const char* name = buffer.data(); name < buffer.data() + n && *name; name += strlen(name) + 1) {
    if (Upper(name) == Upper(section)) return true;
  }
  return false;
}

struct Query {
  std::string section, key;
};

// The system takes the blanks off a default's end and its quotes off when it reads the file.
const std::vector<std::string> kAllDefaults = {"<default>", "", "\"quoted\"  ", "   "};
const std::vector<std::string> kOneDefault = {"<default>"};

// One answer for every query with every default, then whether each section asked exists; the
// system's or ours, in the same order.
struct Answers {
  std::vector<std::string> labels, values;
};

template <class ReadString, class SectionExists>
Answers Ask(const std::vector<Query>& queries, const std::vector<std::string>& defaults, ReadString readString,
            SectionExists sectionExists) {
  Answers answers;
  for (const Query& q : queries) {
    for (const std::string& def : defaults) {
      answers.labels.push_back("[" + Printable(q.section) + "] " + Printable(q.key) + " default " + Printable(def));
      answers.values.push_back(readString(q.section, q.key, def));
    }
  }
  std::vector<std::string> sections;
  for (const Query& q : queries) {
    if (std::find(sections.begin(), sections.end(), q.section) != sections.end()) continue;
    sections.push_back(q.section);
    answers.labels.push_back("SectionExists [" + Printable(q.section) + "]");
    answers.values.push_back(sectionExists(q.section) ? "true" : "false");
  }
  return answers;
}

Answers SystemAnswers(const std::string& path, const std::vector<Query>& queries,
                      const std::vector<std::string>& defaults = kOneDefault) {
  return Ask(
      queries, defaults,
      [&](const std::string& s, const std::string& k, const std::string& d) { return OsString(path, s, k, d); },
      [&](const std::string& s) { return OsSectionExists(path, s); });
}

Answers OurAnswers(IniFile& ini, const std::vector<Query>& queries,
                   const std::vector<std::string>& defaults = kOneDefault) {
  return Ask(
      queries, defaults,
      [&](const std::string& s, const std::string& k, const std::string& d) { return ini.ReadString(s, k, d); },
      [&](const std::string& s) { return ini.SectionExists(s); });
}

std::vector<std::string> Compare(const Answers& expected, const Answers& actual, const char* expectedName = "system",
                                 const char* actualName = "ours") {
  std::vector<std::string> differences;
  for (size_t i = 0; i < expected.values.size(); ++i) {
    if (expected.values[i] != actual.values[i]) {
      differences.push_back(expected.labels[i] + ": " + expectedName + " '" + Printable(expected.values[i]) + "', " +
                            actualName + " '" + Printable(actual.values[i]) + "'");
    }
  }
  return differences;
}

std::vector<std::string> Differences(const std::string& path, IniFile& ours, const std::vector<Query>& queries,
                                     const std::vector<std::string>& defaults = kOneDefault) {
  return Compare(SystemAnswers(path, queries, defaults), OurAnswers(ours, queries, defaults));
}

std::vector<std::string> DifferencesOnBytes(const std::string& bytes, const std::vector<Query>& queries,
                                            const std::vector<std::string>& defaults = kOneDefault) {
  const std::string path = FreshName();
  PutBytes(path, bytes);
  IniFile ours(path);
  return Differences(path, ours, queries, defaults);
}

// Gives "" for an empty list, so a test can compare with "" and have every difference printed when
// it fails.
std::string Join(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// Each name as given, in other letter case and with blanks around; every section with every key.
std::vector<Query> Crossed(const std::vector<std::string>& sections, const std::vector<std::string>& keys) {
  auto variants = [](const std::vector<std::string>& names) {
    std::vector<std::string> all;
    for (const std::string& n : names) {
      for (const std::string& v : {n, Upper(n), Lower(n), " " + n + "\t"}) {
        if (std::find(all.begin(), all.end(), v) == all.end()) all.push_back(v);
      }
    }
    all.push_back("Absent");
    return all;
  };
  std::vector<Query> queries;
  for (const std::string& s : variants(sections)) {
    for (const std::string& k : variants(keys)) queries.push_back({s, k});
  }
  return queries;
}

// Hand-made files with the odd cases of the format.
struct HandCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> sections, keys;
};

std::string Long(size_t n) {
  // The alphabet over and over rather than one letter, so that a text which was shifted or lost a
  // piece in the middle differs from the right one even at the same length. Long(28) ends in
  // "zab".
  std::string s(n, 'x');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

std::vector<HandCase> HandCases() {
  using namespace std::string_literals;
  return {
      {"plain", "[Sec]\r\nKey=Value\r\nOther=2\r\n", {"Sec"}, {"Key", "Other"}},
      {"letter case of names", "[MiXeD]\r\nCaMeL=1\r\n", {"mixed", "MIXED"}, {"camel"}},
      {"blanks around names and values",
       "  [ Sp ]  \r\n\t key \t=\t  v a l  \t\r\n=\r\nk2 =\r\n",
       {"Sp", " Sp "},
       {"key", "k2", ""}},
      {"quotes",
       "[Q]\r\nd=\"dq\"\r\ns='sq'\r\nl=\"left\r\nm=\"mixed'\r\no=\"\r\ne=\"\"\r\nb= \"x\" \r\n"
       "i=a\"b\"\r\nt='\r\n",
       {"Q"},
       {"d", "s", "l", "m", "o", "e", "b", "i", "t"}},
      {"duplicate sections and keys",
       "[Dup]\r\nk=first\r\nk=second\r\n[dup]\r\nk=third\r\nonlyInSecond=1\r\n[Dup]\r\nz=1\r\n",
       {"Dup"},
       {"k", "onlyInSecond", "z"}},
      {"lines without equals and comments",
       "[C]\r\nnoequals\r\n;comment=1\r\n; spaced\r\n#hash=2\r\nreal=3\r\n[OnlyComments]\r\n;a=1\r\n"
       "bare\r\n",
       {"C", "OnlyComments"},
       {"noequals", ";comment", "#hash", "real", ";a", "bare"}},
      {"line ends",
       "[CR]\rk=cr\r[LF]\nk=lf\n[CRLF]\r\nk=crlf\r\n\n\r[LFCR]\n\rk=lfcr\n\r",
       {"CR", "LF", "CRLF", "LFCR"},
       {"k"}},
      {"no final line end", "[S]\r\nk=v", {"S"}, {"k"}},
      {"headers with trailing text or no bracket",
       "[Hdr] trailing\r\nh=1\r\n[a]b]\r\nab=2\r\n[noclose\r\nnc=3\r\n[]\r\ne=4\r\n",
       {"Hdr", "Hdr] trailing", "a]b", "a", "noclose", ""},
       {"h", "ab", "nc", "[noclose", "e"}},
      {"keys before the first section", "top=1\r\n\r\n[S]\r\nk=2\r\n", {"", "S"}, {"top", "k"}},
      {"empty key names", "[E]\r\n=a\r\n=b\r\nk=1\r\n[F]\r\nx=1\r\n=c\r\n", {"E", "F"}, {"", "k", "x"}},
      {"NUL bytes",
       "[N]\r\nk=ab\0cd\r\nn \0m=y\r\nv=  ab \0 cd  \r\n\0\r\n=z\r\nw=1\r\n[a \0b]\r\nq=1\r\n"s,
       {"N", "a", "a "},
       {"k", "n", "n ", "v", "", "w", "q"}},
      {"control-Z and tabs", "[Z]\r\n\tk\t=\tv\t\r\nz=\x1az\x1a\r\n\x1a", {"Z"}, {"k", "z"}},
      {"bytes of the upper half",
       "[\xc9t\xe9]\r\n\xe9=lower\r\n\xc9=upper\r\n\xa0k\xa0=\xa0v\xa0\r\n",
       {"\xc9t\xe9", "\xe9t\xe9", "\xc9T\xc9"},
       {"\xe9", "\xc9", "\xa0k\xa0", "k"}},
      {"long values",
       "[L]\r\nlong=" + Long(3000) + "\r\nq=\"" + Long(3000) + "\"\r\nq2046=\"" + Long(2046) + "\"\r\nq2047=\"" +
           Long(2047) + "\"\r\nexact=" + Long(2047) + "\r\nline=" + Long(100000) + "\r\nafter=1\r\n",
       {"L"},
       {"long", "q", "q2046", "q2047", "exact", "line", "after"}},
      {"empty file", "", {"S"}, {"k"}},
  };
}

TEST(IniFileRead, HandMadeFilesAnswerAsTheSystemDoes) {
  for (const Form form : kForms) {
    for (const HandCase& c : HandCases()) {
      SCOPED_TRACE(std::string(FormName(form)) + ": " + c.name);
      EXPECT_EQ("", Join(DifferencesOnBytes(InForm(c.bytes, form), Crossed(c.sections, c.keys), kAllDefaults)));
    }
  }
}

// A header is found by its "[" and its line's end, looked for many units at a time: each case is
// put at every place against such a block, padded by 0 to 33 units, at the file's start and end.
TEST(IniFileRead, HeadersAtAnyPlaceAnswerAsTheSystemDoes) {
  struct Case {
    const char* name;
    std::string (*make)(const std::string& pad);  // `pad` is that many "p"s
    std::vector<Query> queries;                   // kPad in a name stands for the same "p"s
  };
  static const std::string kPad = "\x01";
  // Blanks of each kind that may stand before a header's "[".
  static const auto blanks = [](const std::string& pad) {
    std::string text;
    for (size_t i = 0; i < pad.size(); ++i) text += " \t\v\f\x1a"[i % 5];
    return text;
  };
  const Case cases[] = {
      {"after a line of any length",
       [](const std::string& pad) { return pad + "\r\n[S]\r\nk=1\r\n" + pad + "=v\r\n[T]\r\nk=2\r\n"; },
       {{"", kPad}, {"S", "k"}, {"S", kPad}, {"T", "k"}}},
      {"after blanks, at the file's start and after a line feed, the last line without line end",
       [](const std::string& pad) { return blanks(pad) + "[S]\nk=1\n" + blanks(pad) + "[T]\nk=2"; },
       {{"S", "k"}, {"T", "k"}, {"", "[S]"}}},
      {"brackets that start no line",
       [](const std::string& pad) {
         const std::string brackets(pad.size(), '[');
         return "[A]\r\nk=" + brackets + "]\r\nx" + brackets + "[B]\r\n[B]\r\nk=2\r\n";
       },
       {{"A", "k"}, {"A", "x"}, {"B", "k"}}},
      {"carriage returns alone",
       [](const std::string& pad) { return "[A]\rk=1\r" + pad + "\r[B]\rk=2\r" + pad + "[C]\rk=3"; },
       {{"A", "k"}, {"B", "k"}, {"C", "k"}, {"B", kPad + "[C]"}}},
      {"a \"[\" as the last unit, after text and alone on a line",
       [](const std::string& pad) { return "[A]\r\nk=1\r\n" + pad + "[\r\n" + pad + "\r\n["; },
       {{"A", "k"}, {"A", kPad + "["}, {"A", "["}}},
      {"a header as the last line, its \"]\" the last unit",
       [](const std::string& pad) { return "[A]\r\nk=1\r\n" + pad + "\r\n[B]"; },
       {{"A", "k"}, {"A", "[B]"}, {"B", "k"}}},
  };
  for (const Form form : kForms) {
    for (const Case& c : cases) {
      for (size_t n = 0; n <= 33; ++n) {
        SCOPED_TRACE(std::string(FormName(form)) + ": " + c.name + ", padded by " + std::to_string(n));
        std::vector<Query> queries = c.queries;
        for (Query& q : queries) {
          for (std::string* name : {&q.section, &q.key}) {
            if (const size_t at = name->find(kPad); at != std::string::npos) name->replace(at, 1, std::string(n, 'p'));
          }
        }
        EXPECT_EQ("", Join(DifferencesOnBytes(InForm(c.make(std::string(n, 'p')), form), queries)));
      }
    }
  }
}

// Sections and the keys of a large section are found by a hash of their names that folds a word
// of them at a time: names of 1 to 9 characters with the first and last letters and the
// characters beside them at every place of a word, asked in other letter case and out of order.
TEST(IniFileRead, NamesFoundByTheirHashInAnyLetterCase) {
  const std::string characters = "aAzZ@[`{m0\xe1\xc1\xfa\xda";
  std::vector<std::string> names;
  for (size_t i = 0; i < 60; ++i) {
    std::string name;
    for (size_t j = 0; j <= i % 9; ++j) name += characters[(i * 7 + j * 3) % characters.size()];
    names.push_back(name);
  }
  std::string bytes;
  for (size_t i = 0; i < names.size(); ++i) bytes += "[" + names[i] + "]\r\nk=" + std::to_string(i) + "\r\n";
  bytes += "[Keys]\r\n";
  for (size_t i = 0; i < names.size(); ++i) bytes += names[i] + "=" + std::to_string(i) + "\r\n";
  std::vector<Query> queries;
  for (size_t i = names.size(); i-- > 0;) {
    queries.push_back({i % 2 ? Upper(names[i]) : Lower(names[i]), "k"});
    queries.push_back({"Keys", i % 2 ? Lower(names[i]) : Upper(names[i])});
  }
  for (const Form form : kForms) {
    SCOPED_TRACE(FormName(form));
    EXPECT_EQ("", Join(DifferencesOnBytes(InForm(bytes, form), queries)));
  }
}

// Files whose characters the code page lacks, broken encodings and bare byte-order marks. The
// system's ANSI functions give a look-alike or "?" for such characters and find no name by it.
// UTF-8 files follow Wine's functions, compared with here, which drop the mark and read UTF-8;
// Windows reads the mark as 8-bit text, so that the first line of such a file is no header.
TEST(IniFileRead, UnicodeFilesAnswerAsTheSystemDoes) {
  const std::wstring outside =
      L"[S]\r\nlatin=\u0100b\u0101\r\ncjk=\u4E2D\u6587\r\npair=a\xD834\xDD1E b\r\nlone=\xD800x\r\n"
      L"quoted=\"\u4E2D\"\r\nlong=" +
      std::wstring(3000, L'\u4E2D') +
      L"\r\n"
      L"[\u0100]\r\nx=in A macron\r\n[A]\r\nx=in A\r\n\u0100=key A macron\r\n[\xC9]\r\n\xE9=1\r\n";
  const std::vector<std::string> sections = {"S", "A", "\xc9", "\xe9", "?"};
  const std::vector<std::string> keys = {"latin", "cjk", "pair", "lone", "quoted", "long", "x", "A", "?", "\xe9"};
  struct Case {
    std::string name, bytes;
  };
  std::vector<Case> cases;
  for (const Form form : kUnicodeForms)
    cases.push_back({std::string(FormName(form)) + " outside the code page", Encoded(outside, form)});
  cases.push_back(
      {"UTF-8 with bytes that are no UTF-8",
       "\xEF\xBB\xBF[S]\r\nk=v\xC3\xA9\xE9z\xE4\xB8\r\nbad\xFF=1\r\nx=\xC0\xAF\xED\xA0\x80\r\n[\xC3\xA9]\r\nx=2\r\n"
       "[\xE9]\r\ny=3\r\nlatin=\xE4\xB8"});
  // The system reads a last half character from beyond its data, which differs from run to run:
  // no question is asked about it here (its own test is below).
  cases.push_back({"UTF-16 with half a character at the end", Encoded(L"[S]\r\nk=v\r\nz=w", Form::Utf16Le) + "x"});
  cases.push_back(
      {"UTF-16 BE with half a character at the end", Encoded(L"[S]\r\nlatin=v\r\nz=w", Form::Utf16Be) + "\x01"});
  for (const char* mark : {"\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF", "\xFF\xFE[", "\xEF\xBB", "\xFF", "\xFE"}) {
    cases.push_back({"a mark " + Printable(mark), std::string(mark) + "[S]\r\nk=1\r\n"});
    cases.push_back({"only a mark " + Printable(mark), mark});
  }
  cases.push_back({"a mark that is no mark in 8-bit text", "[S]\r\nk=\xEF\xBB\xBF\xFF\xFE\r\n\xFF\xFE=2\r\n"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ("", Join(DifferencesOnBytes(c.bytes, Crossed(sections, keys), kAllDefaults)));
  }
}

// Half a character at the end of a UTF-16 file is no character of the code page, and it is no
// reason to lose the rest.
TEST(IniFileRead, HalfACharacterAtTheEndReadsAsNoCharacter) {
  for (const Form form : {Form::Utf16Le, Form::Utf16Be}) {
    SCOPED_TRACE(FormName(form));
    const std::string path = FreshName();
    PutBytes(path, Encoded(L"[S]\r\nk=v\r\nz=w", form) + "x");
    IniFile ini(path);
    EXPECT_EQ("v", ini.ReadString("S", "k", ""));
    EXPECT_EQ("w?", ini.ReadString("S", "z", ""));
  }
}

TEST(IniFileRead, MissingFileAndMissingFolderAnswerAsTheSystemDoes) {
  const std::vector<Query> queries = Crossed({"S"}, {"k"});
  for (const std::string& path : {Folder() + "\\missing.ini", Folder() + "\\no such folder\\missing.ini", Folder()}) {
    SCOPED_TRACE(path);
    IniFile ours(path);
    EXPECT_EQ("", Join(Differences(path, ours, queries, kAllDefaults)));
    EXPECT_EQ("dflt", ours.ReadString("S", "k", "dflt"));
    EXPECT_EQ(-5, ours.ReadInteger("S", "k", -5));
    EXPECT_FALSE(ours.SectionExists("S"));
  }
}

// Asked in any order, each key is the first line of its name, as the system answers; also when
// sections are asked in turn and for a section of many lines.
TEST(IniFileRead, KeysAskedInAnyOrderAnswerAsTheSystemDoes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Query> queries;  // asked in this order
  };
  std::string large = "[Big]\r\n";
  for (int i = 0; i < 60; ++i) large += "key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  large += "key7=again\r\n";
  const Case cases[] = {
      {"in the order of the lines, then backwards",
       "[S]\r\na=1\r\nb=2\r\nc=3\r\n",
       {{"S", "a"}, {"S", "b"}, {"S", "c"}, {"S", "c"}, {"S", "b"}, {"S", "a"}}},
      {"a name again further down: the first one counts",
       "[S]\r\nk=1\r\nx=2\r\nk=3\r\nK=4\r\n",
       {{"S", "x"}, {"S", "k"}, {"S", "x"}, {"S", "K"}}},
      {"names with the same first letter",
       "[S]\r\nab=1\r\nac=2\r\nad=3\r\nAb=4\r\n",
       {{"S", "ad"}, {"S", "ab"}, {"S", "ac"}, {"S", "AB"}}},
      {"names that begin other names",
       "[S]\r\nProcX=1\r\nProc=2\r\nPro=3\r\nProc=4\r\n",
       {{"S", "Proc"}, {"S", "Pro"}, {"S", "ProcX"}, {"S", "Proc"}}},
      {"letter case and blanks",
       "[S]\r\n  Key = 1 \r\n\tkEY2\t=2\r\n\x1a k3=3\r\n",
       {{"S", "key2"}, {"S", "KEY"}, {"S", "k3"}, {"S", " key\t"}}},
      {"missing keys between", "[S]\r\na=1\r\nb=2\r\n", {{"S", "a"}, {"S", "zz"}, {"S", "b"}, {"S", "bb"}, {"S", "a"}}},
      {"a line without equals, comments and the header's name",
       "[S]\r\n;k=0\r\nk\r\nk=1\r\nj=2\r\n[S]=5\r\n",
       {{"S", "j"}, {"S", "k"}, {"S", ";k"}, {"S", "[S]"}, {"S", "k"}}},
      {"a key holding a line end", "[S]\r\na\r\nb=1\r\n", {{"S", "a\r\nb"}, {"S", "b"}, {"S", "a"}}},
      {"two sections in turn, and the part before the first",
       "t=0\r\n[A]\r\nk=1\r\nj=2\r\n[B]\r\nk=3\r\nj=4\r\n[a]\r\nz=5\r\n",
       {{"A", "j"}, {"B", "k"}, {"A", "k"}, {"B", "j"}, {"", "t"}, {"a", "z"}, {"A", "k"}}},
      {"lone CR and LF line ends", "[S]\rk=1\n\nj=2\r\rk=3", {{"S", "j"}, {"S", "k"}, {"S", "j"}}},
      {"a section too large to search in its text",
       large,
       {{"Big", "key59"}, {"Big", "key7"}, {"Big", "key0"}, {"Big", "KEY30"}}},
  };
  for (const Form form : kForms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(FormName(form)) + ": " + c.name);
      EXPECT_EQ("", Join(DifferencesOnBytes(InForm(c.bytes, form), c.queries)));
    }
  }
}

TEST(IniFileRead, TheCasesCallersRelyOn) {
  const std::string path = FreshName();
  PutBytes(path,
           "[Proc0]\r\nHexDollar=$10\r\nHexX=0x10\r\nNegative=-3\r\nLetters=abc\r\n"
           "Long=" +
               Long(2100) + "\r\n[Empty]\r\n");
  IniFile ini(path);
  EXPECT_EQ(16, ini.ReadInteger("Proc0", "HexDollar", 7));
  EXPECT_EQ(16, ini.ReadInteger("proc0", "HEXX", 7));
  EXPECT_EQ(-3, ini.ReadInteger("PROC0", "negative", 7));
  EXPECT_EQ(0, ini.ReadInteger("Proc0", "Letters", 0));
  EXPECT_EQ(7, ini.ReadInteger("Proc0", "Missing", 7));
  EXPECT_EQ(Long(2047), ini.ReadString("Proc0", "Long", ""));
  EXPECT_EQ("", ini.ReadString("Proc0", "Missing", ""));
  EXPECT_TRUE(ini.SectionExists("proc0"));
  EXPECT_FALSE(ini.SectionExists("Empty"));
  EXPECT_FALSE(ini.SectionExists("Proc1"));
}

TEST(IniFileRead, IntegerRules) {
  struct Case {
    const char* text;
    int32_t expected;  // the default is 77
  };
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"-42", -42},
      {"+42", 42},
      {"007", 7},
      {"-0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", 77},
      {"-2147483649", 77},
      {"99999999999", 77},
      {"$10", 16},
      {"0x10", 16},
      {"0X1f", 31},
      {"$ff", 255},
      {"0xFFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"0x000000010", 16},
      {"0x100000000", 77},
      {"$", 77},
      {"0x", 77},
      {"-$10", 77},
      {"$1g", 77},
      {"0x-1", 77},
      {"", 77},
      {"abc", 77},
      {"12abc", 77},
      {"1 2", 77},
      {"-", 77},
      {"+", 77},
      {"1.5", 77},
      {"  12  ", 12},
      {"\"12\"", 12},
      {"'-3'", -3},
  };
  std::string bytes = "[I]\r\n";
  for (size_t i = 0; i < std::size(cases); ++i) {
    bytes += "k" + std::to_string(i) + "=" + cases[i].text + "\r\n";
  }
  const std::string path = FreshName();
  PutBytes(path, bytes);
  IniFile ini(path);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].expected, ini.ReadInteger("I", "k" + std::to_string(i), 77)) << "'" << cases[i].text << "'";
  }
}

// The constructor does not read the file. The first question does, and later changes on disk are
// not seen by the object, neither a new value nor a new key.
TEST(IniFileRead, TheFileIsReadOnceAtFirstUse) {
  const std::string path = FreshName();
  PutBytes(path, "[S]\r\nk=before\r\n");
  IniFile ini(path);
  PutBytes(path, "[S]\r\nk=at first use\r\n");  // made before the first use: this one counts
  EXPECT_EQ("at first use", ini.ReadString("S", "k", ""));
  PutBytes(path, "[S]\r\nk=later\r\nj=1\r\n");
  EXPECT_EQ("at first use", ini.ReadString("S", "k", ""));
  EXPECT_EQ("none", ini.ReadString("S", "j", "none"));
}

// A few hundred generated files with the odd cases mixed at random.
class Generator {
 public:
  // A fixed seed makes a run repeatable with the same standard library. Every choice draws from
  // this one generator, so adding or moving a single draw changes all the files that follow.
  explicit Generator(uint32_t seed) : random_(seed) {}

  const std::vector<std::string>& Sections() const { return sections_; }
  const std::vector<std::string>& Keys() const { return keys_; }

  std::string File(bool withNul, bool withNamelessHeaders = true) {
    std::string bytes;
    // Zero lines are possible, so empty files occur too.
    const int lines = Pick(0, 40);
    for (int i = 0; i < lines; ++i) {
      bytes += Line(withNul, withNamelessHeaders);
      bytes += LineEnd();
    }
    if (Chance(30)) bytes += Line(withNul, withNamelessHeaders);  // no final line end
    return bytes;
  }

  // Both ends are included.
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int percent) { return Pick(1, 100) <= percent; }
  template <class T>
  const T& Any(const std::vector<T>& from) {
    // The list must not be empty, or the upper end would be -1.
    return from[static_cast<size_t>(Pick(0, static_cast<int>(from.size()) - 1))];
  }

  // The system takes a quarter of a millisecond for each answer here: each file is asked a
  // different part of all the questions.
  std::vector<Query> Sample(const std::vector<Query>& all, size_t count) {
    std::vector<Query> chosen = all;
    std::shuffle(chosen.begin(), chosen.end(), random_);
    // The minimum keeps resize from padding a short list with empty queries.
    chosen.resize(std::min(count, chosen.size()));
    return chosen;
  }

  std::string Case(std::string s) {
    if (Chance(20)) return Upper(s);
    if (Chance(20)) return Lower(s);
    return s;
  }
  std::string Blanks() {
    static const std::vector<std::string> blanks = {"", "", "", " ", "  ", "\t", " \t", "\x1a", "\v"};
    return Any(blanks);
  }
  std::string Value() {
    static const std::vector<std::string> pieces = {"v",   "value", "a b",   "\"",   "'",    "=",  ";",
                                                    "[",   "]",     "\xe9",  "\xa0", "\x81", "12", "-7",
                                                    "$1F", "0x10",  "\"q\"", "'s'",  " "};
    std::string v;
    if (Chance(3)) return std::string(static_cast<size_t>(Pick(2040, 2060)), 'L');
    const int n = Pick(0, 4);
    for (int i = 0; i < n; ++i) v += Any(pieces);
    if (Chance(15)) v = "\"" + v + "\"";
    if (Chance(5)) v = "'" + v + "'";
    return v;
  }
  std::string Line(bool withNul, bool withNamelessHeaders) {
    const int kind = Pick(0, 99);
    std::string line;
    if (kind < 20) {
      std::string name = Any(sections_);
      if (!withNamelessHeaders) {
        while (name.empty()) name = Any(sections_);
      }
      line = Blanks() + "[" + Blanks() + Case(name) + Blanks() + "]" + (Chance(10) ? " trailing]x" : "") + Blanks();
    } else if (kind < 70) {
      line = Blanks() + Case(Any(keys_)) + Blanks() + "=" + Blanks() + Value() + Blanks();
    } else if (kind < 76) {
      line = ";" + Any(keys_) + "=" + Value();
    } else if (kind < 82) {
      line = Blanks() + Case(Any(keys_)) + Blanks();  // no "="
    } else if (kind < 86) {
      line = "=" + Value();
    } else if (kind < 89) {
      line = "[" + Any(sections_);  // no "]"
    } else {
      line = Blanks();
    }
    if (withNul && Chance(10)) line.insert(static_cast<size_t>(Pick(0, static_cast<int>(line.size()))), 1, '\0');
    return line;
  }
  std::string LineEnd() {
    static const std::vector<std::string> ends = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\n\r", "\r\n\r\n"};
    return Any(ends);
  }
  // The file in that form, some of its "\xe9" characters (in names and values) made characters
  // that the code page lacks, and in UTF-8 some made a byte that is no UTF-8.
  std::string InForm(const std::string& bytes, Form form) {
    if (form == Form::Ansi) return bytes;
    std::wstring text;
    for (wchar_t c : FromAnsi(bytes)) {
      if (c != L'\xE9' || Chance(40)) {
        text += c;
        continue;
      }
      static const std::vector<std::wstring> outside = {L"\u0100", L"\u4E2D", L"\xD834\xDD1E", L"\xE9\u0301"};
      text += Any(outside);
    }
    std::string encoded = Encoded(text, form);
    if (form == Form::Utf8 && Chance(30)) {
      const size_t at = encoded.find("\xC3\xA9");
      if (at != std::string::npos) encoded.replace(at, 2, "\xE9");
    }
    return encoded;
  }

 private:
  std::mt19937 random_;
  // A short list, so that sections and keys come up more than once in a file and the rule for
  // duplicates is put to the test. It holds names with a blank inside, with upper-half letters and
  // with no text at all.
  std::vector<std::string> sections_ = {"Zentrel", "StartProc", "Proc0", "Proc1", "a b", "\xc9t\xe9", ""};
  std::vector<std::string> keys_ = {"Unit", "Proc", "Count", "ListCount1", "x y", "\xe9", ""};
};

TEST(IniFileRead, GeneratedFilesAnswerAsTheSystemDoes) {
  Generator generator(20240611);
  const std::vector<Query> all = Crossed(generator.Sections(), generator.Keys());
  int failed = 0;
  for (int i = 0; i < 420 && failed < 5; ++i) {
    // The first 300 in 8-bit text, then 40 in each Unicode form.
    const Form form = i < 300 ? Form::Ansi : kUnicodeForms[(i - 300) / 40];
    const std::string bytes = generator.InForm(generator.File(i % 4 == 3), form);
    const std::vector<Query> queries = generator.Sample(all, 100);
    const std::string differences = Join(DifferencesOnBytes(bytes, queries));
    if (!differences.empty()) {
      ++failed;
      ADD_FAILURE() << FormName(form) << " file " << i << " '" << Printable(bytes) << "'\n" << differences;
    }
  }
}

// Writes through our object, then asks the system about the file it wrote.
TEST(IniFileWrite, WrittenFilesReadBackTheSameThroughTheSystem) {
  const std::string path = FreshName();
  {
    IniFile ini(path);
    ini.WriteString("Zentrel", "Name", "value with blanks inside");
    ini.WriteInteger("Zentrel", "ListCount1", 3);
    ini.WriteString("Proc0", "Unit", "Unit1");
    ini.WriteString("Proc0", "Proc", Long(2047));
    ini.WriteString("\xc9t\xe9", "\xe9", "\xe9\xa0\x81");
    for (int32_t v : {0, 1, -1, 100000000, INT32_MIN, INT32_MAX}) {
      ini.WriteInteger("Ints", "v" + std::to_string(v), v);
    }
    ini.WriteString("Zentrel", "NAME", "replaced");
    EXPECT_FALSE(Exists(path)) << "nothing reaches the disk before UpdateFile";
    ini.UpdateFile();
  }
  EXPECT_EQ("replaced", OsString(path, "Zentrel", "Name", ""));
  EXPECT_EQ(3, static_cast<int>(GetPrivateProfileIntA("Zentrel", "ListCount1", -9, path.c_str())));
  EXPECT_EQ("Unit1", OsString(path, "Proc0", "Unit", ""));
  EXPECT_EQ(Long(2047), OsString(path, "Proc0", "Proc", ""));
  EXPECT_EQ("\xe9\xa0\x81", OsString(path, "\xc9t\xe9", "\xe9", ""));
  for (int32_t v : {0, 1, -1, 100000000, INT32_MIN, INT32_MAX}) {
    const std::string key = "v" + std::to_string(v);
    EXPECT_EQ(std::to_string(v), OsString(path, "Ints", key, ""));
    EXPECT_EQ(v, static_cast<int32_t>(GetPrivateProfileIntA("Ints", key.c_str(), 5, path.c_str())));
  }
  EXPECT_EQ("[Zentrel]\r\nName=replaced\r\nListCount1=3\r\n[Proc0]\r\nUnit=Unit1\r\nProc=" + Long(2047) +
                "\r\n[\xc9t\xe9]\r\n\xe9=\xe9\xa0\x81\r\n[Ints]\r\nv0=0\r\nv1=1\r\nv-1=-1\r\n"
                "v100000000=100000000\r\nv-2147483648=-2147483648\r\nv2147483647=2147483647\r\n",
            GetBytes(path));
}

// Puts `before` into a new file in that form, changes it through one object and saves it; gives
// the path. `then` gets the object after its save.
std::string ChangedFile(const std::string& before, Form form, void (*change)(IniFile&),
                        const std::function<void(IniFile&)>& then = {}) {
  const std::string path = FreshName();
  PutBytes(path, InForm(before, form));
  IniFile ini(path);
  change(ini);
  ini.UpdateFile();
  if (then) then(ini);
  return path;
}

TEST(IniFileWrite, UntouchedLinesKeepTheirBytes) {
  struct Case {
    const char* name;
    std::string before;
    void (*change)(IniFile&);
    std::string after;
  };
  const Case cases[] = {
      {"new key after the section's last line, before its blank lines", "; head\r\n[A]\r\n  x = 1 \r\n\r\n\r\n[B]\ny=2",
       [](IniFile& i) { i.WriteString("a", "z", "3"); }, "; head\r\n[A]\r\n  x = 1 \r\nz=3\r\n\r\n\r\n[B]\ny=2"},
      {"replaced value keeps the name's spelling and the line end", "[A]\nKey = old ; x\n\n[B]\ny=2",
       [](IniFile& i) { i.WriteString("A", "KEY", "new"); }, "[A]\nKey=new\n\n[B]\ny=2"},
      {"new section after a last line without line end", "[A]\r\nx=1", [](IniFile& i) { i.WriteInteger("B", "n", -5); },
       "[A]\r\nx=1\r\n[B]\r\nn=-5\r\n"},
      {"new key into a last line without line end", "[A]\r\nx=1", [](IniFile& i) { i.WriteString("A", "y", "2"); },
       "[A]\r\nx=1\r\ny=2\r\n"},
      {"erased sections go with all their lines, every one of that name",
       "top=1\r\n[A]\r\nx=1\r\n;c\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\n", [](IniFile& i) { i.EraseSection("A"); },
       "top=1\r\n[B]\r\ny=2\r\n"},
      {"erase then write makes the section anew at the end", "[A]\r\nold=1\r\nmore=2\r\n[B]\r\ny=2\r\n",
       [](IniFile& i) {
         i.EraseSection("A");
         i.WriteString("A", "new", "1");
       },
       "[B]\r\ny=2\r\n[A]\r\nnew=1\r\n"},
      {"the same value written again changes nothing", "[A]\r\nx = 1\r\n",
       [](IniFile& i) {
         i.WriteString("A", "x", "2");
         i.WriteString("A", "x", "1");
       },
       "[A]\r\nx=1\r\n"},
      {"a key in the part before the first section", "x=1\r\n[A]\r\n", [](IniFile& i) { i.WriteString("", "y", "2"); },
       "x=1\r\ny=2\r\n[A]\r\n"},
      {"line ends at the edges of names and value, and after a NUL, fall away", "[A]\r\n",
       [](IniFile& i) { i.WriteString("\r\n A \n", "\t\x1a k\r", std::string_view("v \0\r\nw", 7)); },
       "[A]\r\nk=v\r\n"},
      // A key's value is compared in the section's text while the section is not in use.
      {"the same value into a section not in use keeps its line as it stands", "[A]\r\n  x = 1 \r\n[B]\r\ny=2\r\n",
       [](IniFile& i) { i.WriteString("a", "X", " 1 "); }, "[A]\r\n  x = 1 \r\n[B]\r\ny=2\r\n"},
      {"a value that differs in letter case only", "[A]\r\nx = v\r\n", [](IniFile& i) { i.WriteString("A", "x", "V"); },
       "[A]\r\nx=V\r\n"},
      {"a quoted value is another value", "[A]\r\nx=\"1\"\r\n", [](IniFile& i) { i.WriteString("A", "x", "1"); },
       "[A]\r\nx=1\r\n"},
      {"a key without equals gets one", "[A]\r\nx\r\n", [](IniFile& i) { i.WriteString("A", "x", ""); },
       "[A]\r\nx=\r\n"},
      {"the first line of the name is the one compared, also after a write further down",
       "[A]\r\nx=1\r\ny=2\r\nx=3\r\n",
       [](IniFile& i) {
         i.WriteString("A", "y", "2");
         i.WriteString("A", "x", "3");
       },
       "[A]\r\nx=3\r\ny=2\r\nx=3\r\n"},
      {"a section written, left and written again, its lines now elsewhere",
       "[A]\r\nx=100000\r\ny=1\r\ny=2\r\n[B]\r\nz=3\r\n",
       [](IniFile& i) {
         i.WriteString("A", "x", "1");
         i.WriteString("C", "n", "1");  // leaves A, which is put together anew
         i.WriteString("A", "y", "2");
         EXPECT_EQ("2", i.ReadString("A", "y", ""));
         i.WriteString("B", "z", "3");
       },
       "[A]\r\nx=1\r\ny=2\r\ny=2\r\n[B]\r\nz=3\r\n[C]\r\nn=1\r\n"},
  };
  // Each file in each form: a Unicode file is written back in its own encoding.
  for (const Form form : kForms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(FormName(form)) + ": " + c.name);
      const std::string after = GetBytes(ChangedFile(c.before, form, c.change));
      EXPECT_EQ(InForm(c.after, form), after) << Printable(after);
    }
  }
}

// A section that the writes make is built straight as its text; whatever comes after that (a key
// written again, a refused key, a section too long for one block of text, coming back to it
// later) must give the bytes that the same writes into any other section give.
TEST(IniFileWrite, SectionsMadeByWritesHoldWhatWasWritten) {
  struct Case {
    const char* name;
    std::string before;
    void (*change)(IniFile&);
    std::string after;
    const char *section, *key, *value;  // read back through the same object
  };
  const auto longValue = [](int i) { return std::string(2000, static_cast<char>('a' + i % 26)); };
  const auto longSection = [&](int keys) {
    std::string text = "[L]\r\n";
    for (int i = 0; i < keys; ++i) text += "k" + std::to_string(i) + "=" + longValue(i) + "\r\n";
    return text;
  };
  const std::string top = "[Top]\r\nt=1\r\n";
  const Case cases[] = {
      {"keys in the order written", top,
       [](IniFile& i) {
         i.WriteString("S", "a", "1");
         i.WriteInteger("S", "b", -2);
         i.WriteString("S", "c", "x y");
       },
       top + "[S]\r\na=1\r\nb=-2\r\nc=x y\r\n", "S", "c", "x y"},
      {"a key written again, in another case", top,
       [](IniFile& i) {
         i.WriteString("S", "Key", "1");
         i.WriteString("S", "b", "2");
         i.WriteString("S", "KEY", "3");
       },
       top + "[S]\r\nKey=3\r\nb=2\r\n", "S", "key", "3"},
      {"the same value again", top,
       [](IniFile& i) {
         i.WriteString("S", "a", "1");
         i.WriteString("S", "a", "1");
         i.WriteString("S", "b", "2");
       },
       top + "[S]\r\na=1\r\nb=2\r\n", "S", "b", "2"},
      {"the section named in another case", top,
       [](IniFile& i) {
         i.WriteString("Sec", "a", "1");
         i.WriteString("SEC", "b", "2");
         i.WriteString("sec", "a", "3");
       },
       top + "[Sec]\r\na=3\r\nb=2\r\n", "SEC", "A", "3"},
      {"refused keys leave nothing", top,
       [](IniFile& i) {
         EXPECT_THROW(i.WriteString("S", "[k]", "v"), classlib::Exception);
         i.WriteString("S", "a", "1");
         EXPECT_THROW(i.WriteString("S", "x=y", "v"), classlib::Exception);
         i.WriteString("S", "b", "2");
       },
       top + "[S]\r\na=1\r\nb=2\r\n", "S", "b", "2"},
      {"a key without a name, and one after it", top,
       [](IniFile& i) {
         i.WriteString("S", "", "1");
         i.WriteString("S", "b", "2");
       },
       top + "[S]\r\n=1\r\nb=2\r\n", "S", "", "1"},
      {"every section of the name erased, then written", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\n",
       [](IniFile& i) {
         i.EraseSection("A");
         i.WriteString("A", "z", "4");
         i.WriteString("a", "x", "5");
       },
       "[B]\r\ny=2\r\n[A]\r\nz=4\r\nx=5\r\n", "A", "x", "5"},
      {"left for another section and written again", top,
       [](IniFile& i) {
         i.WriteString("A", "a", "1");
         i.WriteString("B", "b", "1");
         i.WriteString("A", "c", "2");
         i.WriteString("A", "a", "3");
       },
       top + "[A]\r\na=3\r\nc=2\r\n[B]\r\nb=1\r\n", "A", "a", "3"},
      {"more keys than are searched one by one", top,
       [](IniFile& i) {
         for (int k = 0; k < 20; ++k) i.WriteInteger("S", "k" + std::to_string(k), k);
         i.WriteString("S", "K5", "five");
       },
       [&] {
         std::string text = top + "[S]\r\n";
         for (int k = 0; k < 20; ++k)
           text += "k" + std::to_string(k) + "=" + (k == 5 ? "five" : std::to_string(k)) + "\r\n";
         return text;
       }(),
       "S", "k5", "five"},
      {"longer than a block of text", top,
       [](IniFile& i) {
         for (int k = 0; k < 40; ++k)
           i.WriteString("L", "k" + std::to_string(k), std::string(2000, static_cast<char>('a' + k % 26)));
       },
       top + longSection(40), "L", "k39", nullptr},
  };
  for (const Form form : kForms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(FormName(form)) + ": " + c.name);
      const std::string value = c.value ? c.value : longValue(39);
      const std::string path = ChangedFile(
          c.before, form, c.change, [&](IniFile& ini) { EXPECT_EQ(value, ini.ReadString(c.section, c.key, "none")); });
      EXPECT_EQ(Printable(InForm(c.after, form)), Printable(GetBytes(path)));
      EXPECT_EQ(value, OsString(path, c.section, c.key, "none"));
    }
  }
}

// What the plug-in did not write keeps its characters, also those that the code page lacks and
// the bytes of a UTF-8 file that are no UTF-8; what it writes is in the file's encoding.
TEST(IniFileWrite, UnicodeFilesKeepWhatWasNotWritten) {
  const std::wstring before = L"[Other]\r\nname=\u4E2D\u6587 \xD834\xDD1E\r\n[Proc0]\r\nUnit=\u0100\r\nProc=old\r\n";
  const std::wstring after =
      L"[Other]\r\nname=\u4E2D\u6587 \xD834\xDD1E\r\n[Proc0]\r\nUnit=\u0100\r\nProc=n\xE9w\r\n"
      L"[Zentrel]\r\nListCount1=1\r\n";
  struct Case {
    std::string name, before, after;
  };
  std::vector<Case> cases;
  for (const Form form : kUnicodeForms) cases.push_back({FormName(form), Encoded(before, form), Encoded(after, form)});
  cases.push_back(
      {"UTF-8 with a byte that is no UTF-8", "\xEF\xBB\xBF[Other]\r\nname=\xE9\xFF\r\n[Proc0]\r\nProc=old\r\n",
       "\xEF\xBB\xBF[Other]\r\nname=\xE9\xFF\r\n[Proc0]\r\nProc=n\xC3\xA9w\r\n[Zentrel]\r\nListCount1=1\r\n"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = FreshName();
    PutBytes(path, c.before);
    {
      IniFile ini(path);
      EXPECT_EQ("old", ini.ReadString("Proc0", "Proc", ""));
      ini.WriteString("Proc0", "Proc", "n\xe9w");
      ini.WriteInteger("Zentrel", "ListCount1", 1);
      ini.UpdateFile();
    }
    EXPECT_EQ(Printable(c.after), Printable(GetBytes(path)));
    EXPECT_EQ("n\xe9w", OsString(path, "Proc0", "Proc", ""));
    EXPECT_EQ("1", OsString(path, "Zentrel", "ListCount1", ""));
  }
}

// Random writes into generated files; the same writes through WritePrivateProfileStringA into a
// copy. Afterwards the system answers alike on both files, our object answers as the system does,
// and sections that no write named answer as before.
TEST(IniFileWrite, RandomWritesMatchTheSystemsOwnWrites) {
  Generator generator(77);
  const std::vector<Query> all = Crossed(generator.Sections(), generator.Keys());
  int failed = 0;
  for (int i = 0; i < 180 && failed < 5; ++i) {
    // The first 120 in 8-bit text, then 20 in each Unicode form.
    const Form form = i < 120 ? Form::Ansi : kUnicodeForms[(i - 120) / 20];
    const std::vector<Query> queries = generator.Sample(all, 100);
    // The system's writer drops NUL bytes and the headers of sections without a name.
    const std::string bytes = generator.InForm(generator.File(false, false), form);
    const std::string ours = FreshName("w");
    const std::string theirs = FreshName("o");
    PutBytes(ours, bytes);
    PutBytes(theirs, bytes);
    std::vector<std::string> touched;
    std::string log;
    Answers sameObject;
    {
      IniFile ini(ours);
      const int writes = generator.Pick(1, 8);
      for (int w = 0; w < writes; ++w) {
        const std::string section = generator.Case(generator.Any(generator.Sections()));
        const std::string key = generator.Case(generator.Any(generator.Keys()));
        touched.push_back(Upper(Trimmed(section)));
        // Not the part before the first section: the system's writer would put the keys of a
        // part made anew after the last section, where they are read as that section's.
        if (generator.Chance(20) && !Trimmed(section).empty()) {
          log += "erase [" + Printable(section) + "]\n";
          ini.EraseSection(section);
          // The system erases the first section of the name at each call; ours erases them all,
          // so that a section written anew holds only what is written into it.
          do {
            WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, theirs.c_str());
          } while (OsHasSectionNamed(theirs, section));
        } else {
          std::string value = generator.Value();
          if (generator.Chance(20)) value = std::to_string(generator.Pick(-1000, 1000));
          log += "write [" + Printable(section) + "] " + Printable(key) + "=" + Printable(value) + "\n";
          ini.WriteString(section, key, value);
          WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), theirs.c_str());
        }
      }
      ini.UpdateFile();
      sameObject = OurAnswers(ini, queries);
    }
    const std::string written = GetBytes(ours);
    IniFile fresh(ours);
    const Answers system = SystemAnswers(ours, queries);
    std::vector<std::string> differences = Compare(system, OurAnswers(fresh, queries));
    const std::vector<std::string> more = Compare(system, sameObject, "system", "writing object");
    differences.insert(differences.end(), more.begin(), more.end());

    const std::string copyOfTheirs = FreshName("c");
    PutBytes(copyOfTheirs, GetBytes(theirs));  // read afresh, not from the system's own memory
    for (const std::string& d : Compare(system, SystemAnswers(copyOfTheirs, queries), "ours", "the system's writer")) {
      differences.push_back(d);
    }
    const std::string original = FreshName("b");
    PutBytes(original, bytes);
    const Answers before = SystemAnswers(original, queries);
    for (size_t q = 0; q < queries.size(); ++q) {
      const bool named = std::find(touched.begin(), touched.end(), Upper(Trimmed(queries[q].section))) != touched.end();
      if (!named && system.values[q] != before.values[q]) {
        differences.push_back("untouched section changed: " + system.labels[q]);
      }
    }
    if (!differences.empty()) {
      ++failed;
      ADD_FAILURE() << FormName(form) << " file " << i << " '" << Printable(bytes) << "'\n"
                    << log << "ours '" << Printable(written) << "'\n"
                    << Join(differences);
    }
  }
}

TEST(IniFileWrite, ANameWithoutFolderIsInTheWindowsDirectory) {
  // The process ID keeps two runs at the same time from sharing the file.
  const std::string name = "zentrel_ini_test_" + std::to_string(GetCurrentProcessId()) + ".ini";
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string full = std::string(windows) + "\\" + name;
  {
    IniFile ini(name);
    EXPECT_EQ(name, ini.FileName());
    ini.WriteString("S", "k", "in windows");
    ini.UpdateFile();
  }
  // Asked by the bare name, so the system itself looks in the Windows directory. The bytes at the
  // full path then show that IniFile put the file in that same place.
  EXPECT_EQ("in windows", OsString(name, "S", "k", ""));
  EXPECT_EQ("[S]\r\nk=in windows\r\n", GetBytes(full));
  IniFile again(name);
  EXPECT_EQ("in windows", again.ReadString("S", "k", ""));
  // The file lies outside the tests' folder, so the clean-up at the end would not reach it.
  DeleteFileA(full.c_str());
}

TEST(IniFileWrite, UpdateFileWritesWhatChangedOrWhatIsMissing) {
  const std::string path = FreshName();
  {
    IniFile ini(path);
    ini.UpdateFile();
  }
  EXPECT_EQ("", GetBytes(path)) << "a missing file is made, even with nothing written";

  PutBytes(path, "[S]\nk = 1\n");
  FILETIME before{};
  {
    IniFile ini(path);
    ini.WriteString("S", "k", "1");  // the same value as the file's
    // Erasing what is not there must not count as a change, just as little as writing the value
    // the file already has.
    ini.EraseSection("Absent");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    GetFileTime(h, nullptr, nullptr, &before);
    CloseHandle(h);
    // Longer than a usual tick of the system clock, so that a file written again would show a
    // later time.
    Sleep(20);
    ini.UpdateFile();
  }
  FILETIME after{};
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  GetFileTime(h, nullptr, nullptr, &after);
  CloseHandle(h);
  // The blanks around the equals sign are still there, so the line was not put into the writer's
  // own form either.
  EXPECT_EQ("[S]\nk = 1\n", GetBytes(path));
  EXPECT_EQ(0, CompareFileTime(&before, &after)) << "an unchanged file is not written again";

  IniFile ini(path);
  ini.WriteString("S", "k", "2");
  EXPECT_EQ("[S]\nk = 1\n", GetBytes(path)) << "a write waits for UpdateFile";
  ini.UpdateFile();
  EXPECT_EQ("[S]\nk=2\n", GetBytes(path));
  ini.WriteString("S", "j", "3");
  ini.UpdateFile();
  EXPECT_EQ("[S]\nk=2\nj=3\n", GetBytes(path)) << "the same object writes again, in the file's kind of line end";
}

// Expects UpdateFile to raise with the file name as it was given to the object. An exception of
// another kind passes through and fails the calling test.
void ExpectRefused(IniFile& ini, const std::string& fileName) {
  try {
    ini.UpdateFile();
    ADD_FAILURE() << "UpdateFile did not raise";
  } catch (const classlib::Exception& e) {
    EXPECT_EQ("Unable to write to " + fileName, e.Message());
  }
}

TEST(IniFileWrite, ARefusedWriteRaisesAndLeavesTheFileAsItWas) {
  {
    SCOPED_TRACE("a folder that does not exist");
    const std::string name = Folder() + "\\no such folder\\list.ZRL";
    IniFile ini(name);
    ini.WriteString("S", "k", "v");
    ExpectRefused(ini, name);
    EXPECT_FALSE(Exists(name));
  }
  {
    SCOPED_TRACE("a folder where the file should be");
    const std::string folder = NewFolder("refused");
    const std::string name = folder + "\\list.ZRL";
    ASSERT_TRUE(CreateDirectoryA(name.c_str(), nullptr));
    IniFile ini(name);
    ini.WriteString("S", "k", "v");
    ExpectRefused(ini, name);
    EXPECT_EQ(std::vector<std::string>{"list.ZRL"}, FolderEntries(folder));
    EXPECT_TRUE(FolderEntries(name).empty());
  }
  {
    SCOPED_TRACE("a file held open so that it cannot be replaced");
    const std::string folder = NewFolder("held");
    const std::string name = folder + "\\list.ZRL";
    const std::string original = "; keep me\r\n[S]\r\nk=old\r\nx=1";
    PutBytes(name, original);
    IniFile ini(name);
    ini.EraseSection("S");
    ini.WriteString("S", "k", "new");
    HANDLE held =
        CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    ExpectRefused(ini, name);
    CloseHandle(held);
    EXPECT_EQ(original, GetBytes(name)) << "the file keeps its bytes";
    EXPECT_EQ(std::vector<std::string>{"list.ZRL"}, FolderEntries(folder)) << "no temporary file left";
    ini.UpdateFile();  // once the file is free, the same object writes it
    EXPECT_EQ("; keep me\r\n[S]\r\nk=new\r\n", GetBytes(name));
  }
  {
    // As root under Wine the file could be replaced; the flag still says no.
    SCOPED_TRACE("a read-only file");
    const std::string folder = NewFolder("readonly");
    const std::string name = folder + "\\list.ZRL";
    const std::string original = "[S]\r\nk=old\r\n";
    PutBytes(name, original);
    ASSERT_TRUE(SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_READONLY));
    IniFile ini(name);
    ini.WriteString("S", "k", "new");
    ExpectRefused(ini, name);
    EXPECT_EQ(original, GetBytes(name)) << "the file keeps its bytes";
    EXPECT_EQ(DWORD(FILE_ATTRIBUTE_READONLY), GetFileAttributesA(name.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(std::vector<std::string>{"list.ZRL"}, FolderEntries(folder)) << "no temporary file left";
    SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// The new file takes the old one's place with its attributes. (Wine sets the archive flag with
// any other.)
TEST(IniFileWrite, AReplacedFileKeepsItsAttributes) {
  for (const DWORD attributes : {DWORD(FILE_ATTRIBUTE_ARCHIVE), DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
                                 DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE)}) {
    SCOPED_TRACE(attributes);
    const std::string folder = NewFolder("attributes" + std::to_string(attributes));
    const std::string name = folder + "\\list.ZRR";
    PutBytes(name, "[S]\r\nk=old\r\n");
    ASSERT_TRUE(SetFileAttributesA(name.c_str(), attributes));
    ASSERT_EQ(attributes, GetFileAttributesA(name.c_str()));
    {
      IniFile ini(name);
      ini.WriteString("S", "k", "new");
      ini.UpdateFile();
    }
    EXPECT_EQ("[S]\r\nk=new\r\n", GetBytes(name));
    EXPECT_EQ(attributes, GetFileAttributesA(name.c_str()));
    EXPECT_EQ(std::vector<std::string>{"list.ZRR"}, FolderEntries(folder));
    SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST(IniFileWrite, TextThatWouldMakeOtherLinesIsRefused) {
  const std::string path = FreshName();
  PutBytes(path, "[S]\r\nk=1\r\n");
  IniFile ini(path);
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"S", "k", "v\r\n[Other]\r\nx=1"},
      {"S", "k", "v\nx=1"},
      {"S\r\nX", "k", "v"},
      {"S", "k\rj", "v"},
      {"S", "a=b", "v"},
      {"S", "[x]", "v"},
      {"S", "k", "v \r w"},
      {"\t\x1a S\n\x1a T", "k", "v"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.section) + " " + Printable(c.key) + " " + Printable(c.value));
    try {
      ini.WriteString(c.section, c.key, c.value);
      ADD_FAILURE() << "no exception";
    } catch (const classlib::Exception& e) {
      EXPECT_EQ("Unable to write to " + path, e.Message());
    }
  }
  ini.UpdateFile();
  EXPECT_EQ("[S]\r\nk=1\r\n", GetBytes(path));
}

// The calls that take a section's keys at once, against the calls for one key each on the same
// files: the same answers, the same errors, the same bytes.
struct Replacement {
  std::string section;
  std::vector<std::pair<std::string, std::string>> entries;
};

std::vector<Replacement> Replacements() {
  using namespace std::string_literals;
  const std::vector<std::pair<std::string, std::string>> item = {
      {"Unit", "Unit1"}, {"Proc", "Routine1"}, {"Count", "3"}, {"Errors", "0"}, {"Warnings", "1"}, {"Result", "1001"}};
  std::vector<std::pair<std::string, std::string>> many;
  for (int i = 0; i < 17; ++i) many.push_back({"k" + std::to_string(i), std::to_string(i)});
  return {
      {"Proc0", item},
      {"StartProc", item},
      {"PROC1", item},
      {" Proc0 ", item},
      {"Zentrel", {{"ListCount1", "2"}}},
      {"a b", {{"x y", " v a l "}}},
      {"a]b", {{"k", "1"}}},
      {"\xc9t\xe9", {{"\xe9", "\xe9"}}},
      {"New", {{"Unit", "U"}, {"Proc", "\"quoted\""}}},
      {"", {{"Unit", "before the first header"}}},
      {"Proc1", {{"k", "1"}, {"K", "2"}}},
      {"Proc1", {{"", "1"}, {"k", "2"}}},
      {"Proc0", {{"a=b", "1"}}},
      {"Proc0", {{"[x]", "1"}}},
      {"Proc0", {{"Unit", "U"}, {"Proc", "v\r\nx=1"}}},
      {"Proc0\r\n[x]", {{"Unit", "U"}}},
      {"Proc1", {{"k\0j"s, "v\0w"s}, {"Count", " 7 "}}},
      {"Proc0", {}},
      {"Zentrel", many},
  };
}

// Replays the replacements on a file of those bytes, through ReplaceSection or through the key
// calls, with a key read after each; gives the outcomes, the reads and the bytes saved.
std::string Replayed(const std::string& bytes, const std::vector<Replacement>& replacements, bool together) {
  const std::string path = FreshName();
  PutBytes(path, bytes);
  IniFile ini(path);
  std::string log;
  for (const Replacement& r : replacements) {
    std::vector<IniFile::Entry> entries;
    for (const auto& [key, value] : r.entries) entries.push_back({key, value});
    try {
      if (together) {
        ini.ReplaceSection(r.section, entries);
      } else {
        if (ini.SectionExists(r.section)) ini.EraseSection(r.section);
        for (const IniFile::Entry& e : entries) ini.WriteString(r.section, e.key, e.value);
      }
      log += "written";
    } catch (const classlib::Exception& e) {
      log += e.Message() == "Unable to write to " + path ? "refused" : e.Message();
    }
    log += " [" + Printable(r.section) + "] exists=" + (ini.SectionExists(r.section) ? "1" : "0");
    for (const auto& [key, value] : r.entries)
      log += " " + Printable(key) + "=" + ini.ReadString(r.section, key, "<none>");
    log += "\n";
  }
  // Later key writes meet what the replacements left.
  ini.WriteString("Proc0", "Later", "1");
  ini.WriteString("New", "Unit", "again");
  ini.UpdateFile();
  std::string saved;
  for (const char c : GetBytes(path)) saved += c == '\n' ? std::string("\\n\n") : Printable(std::string(1, c));
  return log + saved;
}

TEST(IniFileSections, AReplacedSectionIsWhatErasingAndWritingItLeaves) {
  const std::vector<Replacement> all = Replacements();
  std::vector<std::string> files;
  for (const HandCase& c : HandCases()) files.push_back(c.bytes);
  files.push_back("[Proc0]\r\n;only a comment\r\n[Proc1]\r\n\r\n[proc0]\r\nUnit=second\r\n");
  files.push_back("[Proc0]\r\n=nameless\r\nUnit=x\r\n[Zentrel]\r\nListCount1=1\r\n");
  Generator generator(20261231);
  for (int i = 0; i < 60; ++i) files.push_back(generator.File(i % 3 == 2));
  int failed = 0;
  for (size_t f = 0; f < files.size() && failed < 3; ++f) {
    for (const Form form : kForms) {
      // Every replacement once in the table's order, then a random few in a random order.
      std::vector<Replacement> replayed = all;
      for (int n = generator.Pick(1, 6); n > 0; --n) replayed.push_back(generator.Any(all));
      std::shuffle(replayed.begin() + static_cast<ptrdiff_t>(all.size()), replayed.end(), std::mt19937(f));
      const std::string bytes = InForm(files[f], form);
      const std::string keyByKey = Replayed(bytes, replayed, false);
      const std::string together = Replayed(bytes, replayed, true);
      if (keyByKey != together && ++failed <= 3) {
        ADD_FAILURE() << FormName(form) << " file '" << Printable(files[f]) << "'\nkey by key:\n"
                      << keyByKey << "\ntogether:\n"
                      << together;
      }
    }
  }
}

TEST(IniFileSections, KeysReadTogetherAnswerAsEachKeyRead) {
  using namespace std::string_literals;
  const std::vector<std::vector<std::string>> keySets = {
      {"a=b", "Unit"},
      {"[x", "Unit", "x"},
      {"Unit", "Proc", "Count", "Errors", "Warnings", "Result"},
      {"proc", "UNIT", " Count\t", "Absent", "ListCount1"},
      {"x y", "\xe9", "k", "Unit", "Unit"},
      {"", "Unit", "k"},
      {"Key", "Other", "h", "ab", "nc", "e", "long", "q", "exact", "line", "after"},
      {"k\0j"s, "n \0m"s, "v", "w", "q", "z"},
      {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "Unit"},
  };
  // A header is no key, though a name asked for begins it; a key's name ends at its first "=".
  std::vector<std::string> files = {"[x=1]\r\n[x=2\r\nUnit=3\r\na=b=4\r\n"};
  std::vector<std::string> sections = {"Absent", "", " Proc0 ", "x=1"};
  for (const HandCase& c : HandCases()) {
    files.push_back(c.bytes);
    sections.insert(sections.end(), c.sections.begin(), c.sections.end());
  }
  Generator generator(20261230);
  for (int i = 0; i < 120; ++i) files.push_back(generator.File(i % 3 == 2));
  for (const std::string& name : generator.Sections()) sections.push_back(Upper(name));
  int failed = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    const std::string& file = files[f];
    // The first file and the hand-made ones are asked every set of keys in every section, each set
    // on the file untouched: no earlier call has taken a section apart for it.
    const bool everySet = f <= HandCases().size();
    for (const Form form : kForms) {
      const std::string path = FreshName();
      PutBytes(path, InForm(file, form));
      for (size_t set = 0; set < (everySet ? keySets.size() : 1); ++set) {
        IniFile together(path), keyByKey(path);
        for (const std::string& section : sections) {
          // Now and then the section was just written to, so that it is the one in use.
          if (!everySet && generator.Chance(20)) {
            together.WriteString(section.empty() ? "x" : section, "Unit", "written");
            keyByKey.WriteString(section.empty() ? "x" : section, "Unit", "written");
          }
          const std::vector<std::string>& keys = everySet ? keySets[set] : generator.Any(keySets);
          std::vector<std::string_view> asked(keys.begin(), keys.end());
          std::vector<std::string_view> values(keys.size(), "<unset>");
          together.ReadKeys(section, asked, values);
          for (size_t i = 0; i < keys.size(); ++i) {
            const std::string expected = keyByKey.ReadString(section, keys[i], "");
            if (std::string(values[i]) != expected && ++failed <= 3) {
              ADD_FAILURE() << FormName(form) << " file '" << Printable(file) << "' [" << Printable(section) << "] "
                            << Printable(keys[i]) << ": together '" << Printable(std::string(values[i]))
                            << "', key by key '" << Printable(expected) << "'";
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(0, failed);
}

TEST(IniFileSections, IntegersReadTogetherFollowTheKeyReadsRules) {
  const std::string path = FreshName();
  PutBytes(path, "[S]\r\nhex=$10\r\nx=0X1f\r\nneg=-3\r\nbig=2147483648\r\nletters=12a\r\nempty=\r\n");
  IniFile ini(path);
  for (const char* key : {"hex", "x", "neg", "big", "letters", "empty", "absent"}) {
    SCOPED_TRACE(key);
    const std::string_view keys[] = {key};
    std::string_view values[1];
    ini.ReadKeys("S", keys, values);
    EXPECT_EQ(ini.ReadInteger("S", key, -9), IniFile::ToInteger(values[0], -9));
  }
}

// The writer's road through the object: every section asked, erased and written anew.
void WriteRunList(IniFile& ini, int items) {
  // The count is written before the items, and each section is erased first so that no key of an
  // older list stays in it.
  if (ini.SectionExists("Zentrel")) ini.EraseSection("Zentrel");
  ini.WriteInteger("Zentrel", "ListCount1", items);
  for (int i = 0; i < items; ++i) {
    const std::string section = "Proc" + std::to_string(i);
    if (ini.SectionExists(section)) ini.EraseSection(section);
    // The values follow from the index and repeat in short cycles: item 9 gets Unit9, Count 3,
    // Errors 0 and Warnings 4. Result is the index itself, which lets the reader check each item.
    ini.WriteString(section, "Unit", "Unit" + std::to_string(i % 50));
    ini.WriteString(section, "Proc", "Routine" + std::to_string(i));
    ini.WriteInteger(section, "Count", i % 7 + 1);
    ini.WriteInteger(section, "Errors", i % 3);
    ini.WriteInteger(section, "Warnings", i % 5);
    ini.WriteInteger(section, "Result", i);
  }
}

void ReadRunList(IniFile& ini, int items) {
  ASSERT_EQ(items, ini.ReadInteger("Zentrel", "ListCount1", 0));
  for (int i = 0; i < items; ++i) {
    const std::string section = "Proc" + std::to_string(i);
    ASSERT_EQ("Unit" + std::to_string(i % 50), ini.ReadString(section, "Unit", ""));
    ASSERT_EQ("Routine" + std::to_string(i), ini.ReadString(section, "Proc", ""));
    ASSERT_EQ(i % 7 + 1, ini.ReadInteger(section, "Count", 0));
    ASSERT_EQ(i % 3, ini.ReadInteger(section, "Errors", -1));
    ASSERT_EQ(i % 5, ini.ReadInteger(section, "Warnings", -1));
    ASSERT_EQ(i, ini.ReadInteger(section, "Result", -1));
  }
}

// The reader's and the writer's roads over a file of 100,000 items: what comes back is what went
// in, and the object holds the file once, with little beside it for its sections.
TEST(IniFileScale, AHundredThousandItemsTakeMemoryByTheFilesSize) {
  const int items = 100000;
  const std::string path = FreshName();
  PutBytes(path, "[Other]\r\nkeep=1\r\n");
  {
    IniFile ini(path);
    WriteRunList(ini, items);
    ini.UpdateFile();
  }
  const std::string written = GetBytes(path);
  const size_t size = written.size();
  const size_t writeOver = heap::Peak([&] {
    IniFile ini(path);  // over the full file: every section is there to be erased
    WriteRunList(ini, items);
    ini.UpdateFile();
  });
  EXPECT_EQ(written, GetBytes(path)) << "written again, the same bytes";
  const size_t read = heap::Peak([&] {
    IniFile ini(path);
    ReadRunList(ini, items);
  });
  std::printf("%zu bytes: %zu heap bytes at most to read, %zu to write over\n", size, read, writeOver);
  EXPECT_LT(read, size * 2) << "read";
  // The old file, the sections written anew, their records beside the old ones and a buffer for
  // the disk.
  EXPECT_LT(writeOver, size * 7 / 2) << "write";
  EXPECT_EQ("1", OsString(path, "Other", "keep", ""));
  EXPECT_EQ("Routine99999", OsString(path, "Proc99999", "Proc", ""));
}

// The heap follows the lines of the file, not the bytes that look like the start of a header.
TEST(IniFileScale, MemoryFollowsTheFilesRealContent) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::string brackets(40 << 20, '[');
  const Case cases[] = {
      {"a value of 40 MB of brackets", "[S]\r\nbefore=1\r\nvalue=" + brackets + "\r\nafter=2\r\n"},
      {"8 MB of lines that open no section",
       [] {
         std::string bytes = "[S]\r\nbefore=1\r\n";
         while (bytes.size() < (8 << 20)) bytes += "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\r\n";
         return bytes + "after=2\r\n";
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = FreshName();
    PutBytes(path, c.bytes);
    std::string value;
    const size_t peak = heap::Peak([&] {
      IniFile ini(path);
      EXPECT_TRUE(ini.SectionExists("S"));
      EXPECT_EQ(1, ini.ReadInteger("S", "before", 0));
      EXPECT_EQ(2, ini.ReadInteger("S", "after", 0));
      value = ini.ReadString("S", "value", "none");
    });
    EXPECT_EQ(c.bytes.size() > brackets.size() ? brackets.substr(0, 2047) : "none", value);
    // The file, and the lines of the section asked for.
    EXPECT_LT(peak, c.bytes.size() * 3) << "heap for a file of " << c.bytes.size() << " bytes";
    EXPECT_EQ(value, OsString(path, "S", "value", "none"));
    DeleteFileA(path.c_str());
  }
}

}  // namespace
