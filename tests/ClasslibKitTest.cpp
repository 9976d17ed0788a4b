// The library's small kit: scope guards, unique handles, device-context scopes, the COM
// reference's interface queries, and the shared text rules.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "classlib/Com.h"
#include "classlib/GdiScope.h"
#include "classlib/Handle.h"
#include "classlib/Scope.h"
#include "classlib/Text.h"

using namespace classlib;

namespace {

// ------------------------------------------------------------------------------ scopes ---

TEST(ScopeGuards, AScopeExitRunsOnUnwindingAndNotOnceDismissed) {
  int runs = 0;
  try {
    // Declared in the try block, so the guard is destroyed by the unwinding, before the handler is
    // entered. The count is then 1.
    const ScopeExit step([&] { ++runs; });
    throw std::runtime_error("leaves the scope");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(1, runs);
  {
    ScopeExit step([&] { ++runs; });
    // A dismissed guard is still destroyed at the end of the block but does nothing, so the count
    // stays at 1.
    step.Dismiss();
  }
  EXPECT_EQ(1, runs);
}

TEST(ScopeGuards, AScopedValueRestoresTheOldValueOrTheGivenOne) {
  std::string text = "old";
  try {
    // With two arguments the guard remembers the old value and puts it back, here while an
    // exception passes.
    const ScopedValue changed(text, std::string("new"));
    EXPECT_EQ("new", text);
    throw std::runtime_error("leaves the scope");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ("old", text);

  int value = 0;
  int* current = &value;
  {
    int other = 0;
    // The third argument is the value to leave behind in place of the old one. The pointer ends as
    // null, although it pointed at value before.
    const ScopedValue running(current, &other, nullptr);
    EXPECT_EQ(&other, current);
  }
  EXPECT_EQ(nullptr, current);
}

TEST(ScopeGuards, AScopedFlagIsLoweredAtTheEndEvenIfItWasUpBefore) {
  // The flag differs from ScopedValue in that it remembers nothing. Starting from true is the
  // telling case: a guard that restored the old state would leave it true, but it has to end
  // false.
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before);
    bool flag = before;
    try {
      const ScopedFlag raised(flag);
      EXPECT_TRUE(flag);
      throw std::runtime_error("leaves the scope");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(flag);
  }
}

// ----------------------------------------------------------------------------- handles ---

// A kind of handle whose closes are counted, to show how often each one is closed.
struct CountedTraits {
  using Type = int;
  // Shared by all handles of this kind, so a test clears it before it starts counting.
  static inline std::vector<int> closed;
  static Type Invalid() { return 0; }
  // The attempt is recorded before the answer is given, so the refused handle also shows up in the
  // list.
  static bool Close(Type h) {
    closed.push_back(h);
    return h != 13;  // one handle that the system refuses to close
  }
};
using Counted = UniqueHandle<CountedTraits>;

// Handle 1 passes from a to b to c, and only the last owner may close it. The list of closes is
// compared after each stage, so a handle closed too early, twice or not at all would show.
TEST(UniqueHandles, EachHandleIsClosedOnceByItsLastOwner) {
  CountedTraits::closed.clear();
  {
    Counted a(1);
    Counted b(std::move(a));
    EXPECT_FALSE(a);
    Counted c(2);
    c = std::move(b);  // 2 goes now, 1 moves on
    EXPECT_EQ(std::vector<int>{2}, CountedTraits::closed);
    // Taking 3 closes 1, the handle held until now, which gives the list 2, 1.
    c.Reset(3);
    c.Reset(3);  // the same handle again is kept, not closed
    EXPECT_EQ((std::vector<int>{2, 1}), CountedTraits::closed);
    Counted kept(4);
    // Release hands the handle to the caller without closing it, and for that reason 4 never
    // appears in the list.
    EXPECT_EQ(4, kept.Release());
    EXPECT_FALSE(kept.Valid());
  }
  // At the end of the block only c still holds something, and it adds 3. The owners that were
  // moved from or released are empty and close nothing.
  EXPECT_EQ((std::vector<int>{2, 1, 3}), CountedTraits::closed);
}

TEST(UniqueHandles, CloseAnswersWhatTheSystemSaid) {
  CountedTraits::closed.clear();
  Counted refused(13), fine(5), none;
  // The answer is false, yet the owner gives the handle up all the same. Its destructor then does
  // not try again, and 13 is in the list only once.
  EXPECT_FALSE(refused.Close());
  EXPECT_TRUE(fine.Close());
  // An empty owner has nothing to close. It answers true and does not call the traits, so the list
  // has no entry for it.
  EXPECT_TRUE(none.Close());
  EXPECT_FALSE(refused.Valid());
  EXPECT_EQ((std::vector<int>{13, 5}), CountedTraits::closed);
}

TEST(UniqueHandles, AMenuGoesWithItsOwnerUnlessReleased) {
  HMENU freed = nullptr, released = nullptr;
  {
    const UniqueMenu owned(CreatePopupMenu());
    UniqueMenu given(CreatePopupMenu());
    ASSERT_TRUE(owned && given);
    freed = owned.Get();
    released = given.Release();
  }
  EXPECT_FALSE(IsMenu(freed));
  EXPECT_TRUE(IsMenu(released));
  // After Release the menu belongs to the test, which has to destroy it by hand.
  DestroyMenu(released);

  const UniqueFile none;
  // A file's empty value is INVALID_HANDLE_VALUE and not null, so the test for emptiness must go
  // by the kind of handle.
  EXPECT_EQ(INVALID_HANDLE_VALUE, none.Get());
  EXPECT_FALSE(none);
}

// --------------------------------------------------------------------- device contexts ---

TEST(GdiScopes, ASelectedObjectPutsTheOldOneBack) {
  // A null window asks for the device context of the whole screen, which the memory context below
  // is made to match.
  const ClientDC screen(nullptr);
  ASSERT_TRUE(screen.Get());
  const MemoryDC dc(screen);
  ASSERT_TRUE(dc.Get());
  const HGDIOBJ before = GetCurrentObject(dc, OBJ_FONT);
  const HGDIOBJ font = GetStockObject(ANSI_FIXED_FONT);
  // If the stock font were already selected, putting the old one back could not be told from doing
  // nothing.
  ASSERT_NE(before, font);
  try {
    const SelectedObject selected(dc, font);
    EXPECT_EQ(font, GetCurrentObject(dc, OBJ_FONT));
    throw std::runtime_error("leaves the scope");
  } catch (const std::runtime_error&) {
  }
  // Read after the guard has gone but while the memory context still exists; the old object has to
  // be back before the context itself is deleted.
  EXPECT_EQ(before, GetCurrentObject(dc, OBJ_FONT));
}

TEST(GdiScopes, APaintDCValidatesTheWindow) {
  // A popup without border or caption, so its client area is the full 40 by 30 and the paint
  // rectangle can be compared with the window's width.
  const UniqueWindow window(
      CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(window);
  InvalidateRect(window.Get(), nullptr, FALSE);
  // Makes sure that there is something to paint; otherwise the empty update region at the end
  // would prove nothing.
  ASSERT_TRUE(GetUpdateRect(window.Get(), nullptr, FALSE));
  {
    // Painting is what clears the update region. A window that handled its paint message without
    // it would be asked to paint again and again.
    const PaintDC dc(window.Get());
    EXPECT_TRUE(dc.Get());
    EXPECT_EQ(40, dc.Info().rcPaint.right);
  }
  EXPECT_FALSE(GetUpdateRect(window.Get(), nullptr, FALSE));
}

// --------------------------------------------------------------------- COM references ---

ULONG References(IUnknown* object) {
  // Release returns the count that is left, so the pair reads the number of references and leaves
  // it as it was.
  object->AddRef();
  return object->Release();
}

TEST(ComReferences, CopiesCountTheirReferenceAndMovesHandItOn) {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(S_OK, CreateErrorInfo(create.Out()));
  // The tests compare with this starting count instead of assuming that a new object reports 1.
  const ULONG alone = References(create.Get());
  {
    const ComPtr<ICreateErrorInfo> copy(create);
    ComPtr<ICreateErrorInfo> assigned;
    assigned = copy;
    // The copy and the assigned pointer hold one reference each, hence two more than at the start.
    EXPECT_EQ(alone + 2, References(create.Get()));
    // A move passes the reference on and empties its source, so the number stays at two more.
    const ComPtr<ICreateErrorInfo> moved(std::move(assigned));
    EXPECT_FALSE(assigned);
    EXPECT_EQ(alone + 2, References(create.Get()));
  }
  EXPECT_EQ(alone, References(create.Get()));
}

TEST(ComReferences, AsGivesTheOtherInterfaceOrEmptiesItsOutput) {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(S_OK, CreateErrorInfo(create.Out()));
  const ULONG alone = References(create.Get());

  ComPtr<IErrorInfo> info;
  // A successful query brings a reference of its own, which the output pointer now owns; the count
  // of the shared object goes up by one.
  EXPECT_EQ(S_OK, create.As(IID_IErrorInfo, &info));
  ASSERT_TRUE(info);
  EXPECT_EQ(alone + 1, References(create.Get()));

  ComPtr<IDispatch> dispatch;
  EXPECT_EQ(E_NOINTERFACE, create.As(IID_IDispatch, &dispatch));
  EXPECT_FALSE(dispatch);
  // What the output held before is let go of, also when the question fails.
  EXPECT_EQ(E_NOINTERFACE, create.As(IID_IDispatch, &info));
  EXPECT_FALSE(info);
  EXPECT_EQ(alone, References(create.Get()));

  const ComPtr<ICreateErrorInfo> none;
  info = ComPtr<IErrorInfo>();
  // Without an object there is nothing to ask, and the answer is E_POINTER instead of a call
  // through null.
  EXPECT_EQ(E_POINTER, none.As(IID_IErrorInfo, &info));
  EXPECT_FALSE(info);
}

TEST(ComReferences, CopyToHandsOutANewReference) {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(S_OK, CreateErrorInfo(create.Out()));
  const ULONG alone = References(create.Get());
  ICreateErrorInfo* out = nullptr;
  // The reference handed out belongs to the caller, who has to release the plain pointer by hand,
  // as is done below.
  EXPECT_EQ(S_OK, create.CopyTo(&out));
  EXPECT_EQ(create.Get(), out);
  EXPECT_EQ(alone + 1, References(create.Get()));
  out->Release();

  const ComPtr<ICreateErrorInfo> none;
  // The pointer is filled first, so that the null afterwards must have been written by CopyTo. It
  // carries no reference of its own, and overwriting it loses none.
  out = create.Get();
  EXPECT_EQ(S_OK, none.CopyTo(&out));
  EXPECT_EQ(nullptr, out);
}

// -------------------------------------------------------------------------------- text ---

TEST(TextRules, FoldingTouchesOnlyTheAsciiLetters) {
  struct Case {
    char in, out;
  };
  // The signs next to the letters mark the ends of the range: ` stands just before a, { just after
  // z, @ just before A and [ just after Z. The bytes above 0x7f stay as they are, even \xe4, which
  // some code pages treat as a small letter.
  const Case cases[] = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'},   {'`', '`'},       {'{', '{'},       {'@', '@'},
                        {'[', '['}, {'0', '0'}, {'\0', '\0'}, {'\xe4', '\xe4'}, {'\xff', '\xff'}, {'\xc4', '\xc4'}};
  for (const Case& c : cases) {
    // Goes through unsigned char so that a byte such as \xe4 is shown as 228 and not as a negative
    // number.
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.in)));
    EXPECT_EQ(c.out, FoldAscii(c.in));
  }
  EXPECT_EQ(L'Q', FoldAscii(L'q'));
  EXPECT_EQ(L'\u00e4', FoldAscii(L'\u00e4'));
  EXPECT_EQ(L'\u0161', FoldAscii(L'\u0161'));
  EXPECT_EQ("ORDERS_2\xe4\xb5", UpperAscii("oRdErs_2\xe4\xb5"));
  EXPECT_EQ("", UpperAscii(""));
}

// Both ways to the host's wide text read every byte as the system's conversion does, 7-bit
// texts (widened without it) as much as texts with bytes of the code page's upper half.
TEST(TextRules, AnsiTextWidensAsTheSystemConvertsIt) {
  // The text with a zero inside needs its length given, or it would end at "a".
  const std::string cases[] = {"",          "Unit7", std::string("a\0b", 3), "\x7f~ ",
                               "Z\xe4hler", "\x80",  "Login\xff\xe9Tests"};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    // Room enough for the result, which is then cut to the length the system reports. For the
    // empty text the call returns 0, and the expected text becomes empty as well.
    std::wstring expected(text.size() * 2 + 1, L'\0');
    expected.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                                            expected.data(), static_cast<int>(expected.size()))));
    EXPECT_EQ(expected, ToWide(text));
    const Bstr s = ToBstr(text);
    ASSERT_NE(nullptr, s.Get()) << "an empty text is an empty BSTR, not none";
    // Built from pointer and length, since a zero inside the text would otherwise end the
    // comparison early.
    EXPECT_EQ(expected, std::wstring(s.Get(), s.Length()));
    // Beyond its counted length a BSTR also ends in a zero, which code that takes it for an
    // ordinary wide string relies on.
    EXPECT_EQ(L'\0', s.Get()[s.Length()]);
  }
}

TEST(TextRules, SameAsciiIgnoresOnlyTheCaseOfAsciiLetters) {
  struct Case {
    const char *a, *b;
    bool same;
  };
  // The pairs [ and {, @ and `, and \xe4 and \xc4 differ in the same single bit as a small and a
  // capital letter. A comparison that merely ignored that bit would wrongly call them equal.
  const Case cases[] = {
      {"", "", true},          {"Orders", "oRDERS", true}, {"Orders", "Order", false},
      {"\xe4", "\xc4", false}, {"\xe4x", "\xe4X", true},   {"a", "\xc1", false},
      {"[", "{", false},       {"@", "`", false},          {"a b", "A B", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(c.same, SameAscii(c.a, c.b));
    // Asked the other way round too, as the answer may not depend on which text comes first.
    EXPECT_EQ(c.same, SameAscii(c.b, c.a));
  }
}

TEST(TextRules, TrimAsciiSpaceCutsTheSixSpacesOfTheCLocaleAtBothEnds) {
  struct Case {
    std::string in, out;
  };
  // Blanks inside a text stay, and a text of nothing but blanks becomes empty. The last case gives
  // its length, because its zeros would otherwise end it before it began.
  const Case cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {" \t a b \r\n", "a b"},
      {"x", "x"},
      {"\x1a x \x1a", "\x1a x \x1a"},  // the end-of-file byte is no blank here
      {"\xa0x\xa0", "\xa0x\xa0"},      // nor is a byte above 0x7f
      {std::string("\0x\0", 3), std::string("\0x\0", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, TrimAsciiSpace(c.in));
  }
}

TEST(TextRules, ErrorTextsLoseTheirTrailingBlanksControlsAndFullStops) {
  struct Case {
    std::string in, out;
  };
  // Blanks, controls and full stops are cut in any mixture, so " . \r\n" leaves nothing, but only
  // from the end: "a.b" and " lead" stay whole. The byte \xe9 is negative where char is signed and
  // must not be taken for a control.
  const Case cases[] = {
      {"", ""},       {"...", ""},        {" . \r\n", ""},         {"Done.\r\n", "Done"},
      {"a.b", "a.b"}, {" lead", " lead"}, {"caf\xe9.", "caf\xe9"}, {"x\x1f\x01", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, TrimTrailingDotsAndBlanks(c.in));
  }
}

TEST(TextRules, TheSystemsMessageIsTrimmedAndEmptyForAnUnknownCode) {
  // The wording depends on the system's language, so the test asks only that there is a text and
  // that trimming it once more changes nothing.
  const std::string text = SystemMessage(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text, TrimTrailingDotsAndBlanks(text));
  // A code without a message gives an empty text and not an exception, so a caller has to be ready
  // for that.
  EXPECT_EQ("", SystemMessage(0x2000BEEF));
}

TEST(TextRules, HashColoursNeedSixHexDigits) {
  struct Case {
    const char* text;
    std::optional<COLORREF> rgb;
  };
  // The wrong texts fail for different reasons. Some have the wrong length or lack the #, while
  // "#10 030" and "#-10203" have the right length and hold a blank or a sign that a general number
  // reader might let through.
  const Case cases[] = {
      {"#102030", RGB(0x10, 0x20, 0x30)},
      {"#abcdef", RGB(0xAB, 0xCD, 0xEF)},
      {"#ABCDEF", RGB(0xAB, 0xCD, 0xEF)},
      {"#000000", RGB(0, 0, 0)},
      {"#ffffff", RGB(255, 255, 255)},
      {"#12345", std::nullopt},
      {"#1234567", std::nullopt},
      {"#GGGGGG", std::nullopt},
      {"1020304", std::nullopt},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"#10 030", std::nullopt},
      {"#10203\xe9", std::nullopt},
      {"#-10203", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.rgb, ParseHashRgb(c.text));
  }
  EXPECT_EQ(15, HexDigit('f'));
  // The first letter past the digits; -1 cannot be mistaken for a value, as those run from 0 to
  // 15.
  EXPECT_EQ(-1, HexDigit('g'));
  // \xe6 is the letter f with the top bit set, so a reader that dropped this bit would wrongly
  // answer 15.
  EXPECT_EQ(-1, HexDigit('\xe6'));
}

}  // namespace
