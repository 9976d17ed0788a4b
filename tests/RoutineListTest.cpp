/*
 * Checks the pure text rules behind the run list and the generated wrapper script: splitting a
 * routine list, comparing unit names, judging names and trimming blanks. Most tests walk a table
 * of inputs and print the failing entry, so a new case is one more row. The word lists come from
 * the test host, which ties the name checks to what its script runner treats as reserved. The
 * tests share no state and run in any order.
 */
#include <gtest/gtest.h>

#include "classlib/Com.h"
#include "testhost/Script.h"
#include "window/RoutineList.h"
#include "window/UnitName.h"
#include "window/WrapperRoutine.h"

namespace {

using Lines = std::vector<std::string>;

TEST(RoutineList, LineEndsSplitAsTheHostWritesThem) {
  struct Case {
    const char* name;
    std::string text;
    Lines lines;
  };
  // CR LF counts as one line end, but LF CR as two, hence the empty entry between. The NUL case
  // passes its length, 10, because a plain literal would be cut at the NUL before the splitter saw
  // it.
  const Case cases[] = {
      {"CR LF", "Login\r\nLogout\r\n", {"Login", "Logout"}},
      {"CR LF CR LF gives an empty routine between", "First\r\n\r\nSecond", {"First", "", "Second"}},
      {"lone LF at the end adds nothing", "Login\n", {"Login"}},
      {"lone CR", "First\rSecond", {"First", "Second"}},
      {"LF CR ends two lines", "First\n\rSecond", {"First", "", "Second"}},
      {"empty text", "", {}},
      {"only a line end", "\r\n", {""}},
      {"text ends at its first NUL", std::string("A\r\nB\0C\r\nD", 10), {"A", "B"}},
      {"lines are not trimmed or deduplicated", " A \r\n A \r\n", {" A ", " A "}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.lines, SplitRoutineList(c.text)) << c.name;
  }
}

TEST(UnitName, FoldsOnlyAsciiLetters) {
  struct Case {
    std::string a, b;
    bool same;
  };
  // '[' and '{' differ by 0x20, just as 'A' and 'a' do, so a fold that merely flips that bit would
  // wrongly match them.
  const Case cases[] = {
      {"Orders", "ORDERS", true},
      {"orders_1", "ORDERS_1", true},
      {"Orders", "Order", false},
      {"\xE4rger", "\xC4rger", false},  // accented letters must match byte for byte
      {"\xE4rger", "\xE4RGER", true},
      {"[a]", "{A}", false},  // bytes next to the letters are not folded
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.same, SameUnitName(c.a, c.b)) << c.a << " / " << c.b;
  }
}

TEST(WrapperRoutine, OnlyPlainIdentifiersGoIntoScriptText) {
  for (const char* ok : {"Test1", "_setup", "A", "Unit_2b", "z9"}) EXPECT_TRUE(IsPlainIdentifier(ok)) << ok;
  // A line break inside a name would add a line of its own to the script.
  for (const char* bad : {"", "1Test", "Test 1", "Test;", "Test()\r\nEvil", "x.y", "Te-st", " Setup", "\xE4rger", "a'b",
                          "a\"b", "Test1//"}) {
    EXPECT_FALSE(IsPlainIdentifier(bad)) << bad;
  }
}

// Changes ASCII letters only, whatever the locale.
std::string Upper(std::string text) {
  for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}
std::string Lower(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

// Every word that the test host's runner reads as the language does is refused, in every case
// where the language ignores case; JScript's words differ from other names by their case.
TEST(WrapperRoutine, TheWordsOfEachSyntaxAreNoCallableNames) {
  for (int code : {0, 1, 2}) {
    SCOPED_TRACE(code);
    const WrapperSyntax& syntax = *WrapperSyntaxFor(code);
    const auto& words = testhost::detail::ReservedWords(code);
    // A short or empty word list would let the loop below pass while checking little.
    ASSERT_GT(words.size(), 20u);
    for (const wchar_t* wide : words) {
      const std::string word = classlib::ToAnsi(std::wstring(wide));
      EXPECT_FALSE(IsCallableName(syntax, word)) << word;
      // This holds only while each word listed for code 1 contains a lower-case letter; otherwise
      // Upper would return the reserved word itself.
      if (code == 1) {
        EXPECT_TRUE(IsCallableName(syntax, Upper(word))) << word;
      } else {
        EXPECT_FALSE(IsCallableName(syntax, Upper(word))) << word;
        EXPECT_FALSE(IsCallableName(syntax, Lower(word))) << word;
      }
      // Only code 0 names its unit in code.
      EXPECT_EQ(code != 0, IsUsableUnitName(syntax, word)) << word;
      EXPECT_EQ(code != 0, IsUsableUnitName(syntax, Upper(word))) << word;
    }
  }
  const WrapperSyntax& code0 = *WrapperSyntaxFor(0);
  for (const char* leaving : {"Exit", "exit", "HALT"}) {
    EXPECT_FALSE(IsCallableName(code0, leaving)) << leaving;
    EXPECT_TRUE(IsUsableUnitName(code0, leaving)) << leaving << ": a unit may bear the name";
  }
  // Exit is left out here because code 2 reserves it.
  for (int code : {1, 2}) EXPECT_TRUE(IsCallableName(*WrapperSyntaxFor(code), "Halt"));
  // Words that only begin or end like one stay names.
  for (int code : {0, 1, 2}) {
    for (const char* name : {"Test1", "Ending", "begins", "Exit2", "Return_", "Remark", "_end"}) {
      EXPECT_TRUE(IsCallableName(*WrapperSyntaxFor(code), name)) << code << " " << name;
      EXPECT_TRUE(IsUsableUnitName(*WrapperSyntaxFor(code), name)) << code << " " << name;
    }
  }
}

TEST(WrapperRoutine, BlanksAreEveryCodeUpToSpace) {
  EXPECT_EQ("Setup", TrimBlanks("\t Setup \r\n"));
  // The four bytes are 0x01, 0x20, 0x1F and 0x20, all blanks, so nothing remains.
  EXPECT_EQ("", TrimBlanks(std::string("\x01 \x1f\x20", 4)));
  EXPECT_EQ("a b", TrimBlanks(" a b "));
}

}  // namespace
