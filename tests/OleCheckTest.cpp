/*
 * Checks how failed COM statuses and system errors turn into exceptions, and how text converts
 * between ANSI and wide. OleCheck takes its message from the thread's error information, then from
 * the system, then from the bare number; OleSysCheck leaves that information unread. Error
 * information stays on the thread until it is read or replaced, so a test that needs a clean start
 * has to clear it first.
 */
#include <gtest/gtest.h>

#include "classlib/Com.h"
#include "classlib/Exceptions.h"

using namespace classlib;

namespace {

// Leaves error information on the thread as a host does before it returns a failure.
void LeaveErrorInfo(const wchar_t* description, const wchar_t* source = L"", DWORD helpContext = 0,
                    const wchar_t* helpFile = L"") {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(S_OK, CreateErrorInfo(create.Out()));
  // The setters are declared with non-const strings but only read them, which is why the casts are
  // harmless.
  create->SetDescription(const_cast<LPOLESTR>(description));
  create->SetSource(const_cast<LPOLESTR>(source));
  create->SetHelpContext(helpContext);
  create->SetHelpFile(const_cast<LPOLESTR>(helpFile));
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(S_OK, create.As(IID_IErrorInfo, &info));
  // SetErrorInfo keeps a reference of its own, so the object outlives the two local pointers.
  ASSERT_EQ(S_OK, SetErrorInfo(0, info.Get()));
}

struct Case {
  const char* name;
  HRESULT status;
  const wchar_t* description;  // nullptr: no error information on the thread
  std::string message;         // empty: the system's own text is expected
};

TEST(OleCheck, NonNegativeStatusesPass) {
  // Only the sign bit marks a failure: the values include the largest positive number and a
  // success code with a facility set.
  for (HRESULT status : {S_OK, S_FALSE, static_cast<HRESULT>(0x7FFFFFFF), static_cast<HRESULT>(0x00040000)}) {
    EXPECT_NO_THROW(OleCheck(status)) << std::hex << status;
    EXPECT_NO_THROW(OleSysCheck(status)) << std::hex << status;
  }
}

// The system's own failures are not failed host calls: no error information is read for them,
// and a failed system call keeps its code.
TEST(RaiseSystemError, EachFormRaisesItsOwnKind) {
  LeaveErrorInfo(L"a host's text, not read");
  // The handler for EOleException must come first. It derives from EOleSysError, so in the other
  // order the wrong kind would be caught as the right one.
  try {
    OleSysCheck(E_OUTOFMEMORY);
    ADD_FAILURE() << "no exception";
  } catch (const EOleException&) {
    ADD_FAILURE() << "raised as a failed host call";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(E_OUTOFMEMORY, e.ErrorCode());
    EXPECT_EQ(OleErrorText(E_OUTOFMEMORY), e.Message());
  }
  try {
    RaiseSystemError("Cannot destroy the window of Panel1", ERROR_INVALID_WINDOW_HANDLE);
  } catch (const EOSError& e) {
    EXPECT_EQ(DWORD{ERROR_INVALID_WINDOW_HANDLE}, e.ErrorCode());
    EXPECT_EQ(e.Message(), e.what());
    // Position 0 means that the message begins with this text; the system's description may follow
    // the number.
    EXPECT_EQ(0u, e.Message().find("Cannot destroy the window of Panel1: system error 1400")) << e.Message();
  }
}

TEST(OleCheck, MessageComesFromErrorInfoElseSystemElseNumber) {
  // "Unit not found. \r\n" loses its line end, blank and stop. " .\r\n" loses everything that way
  // and so counts as no description.
  const Case cases[] = {
      {"description kept", E_FAIL, L"Unit not found", "Unit not found"},
      {"trailing full stop and line end cut", E_FAIL, L"Unit not found. \r\n", "Unit not found"},
      {"several stops and tabs cut", E_FAIL, L"Bad\t..\t", "Bad"},
      {"inner stops kept", E_FAIL, L"a.b. c", "a.b. c"},
      {"blank description falls back to system text", E_OUTOFMEMORY, L" .\r\n", ""},
      {"no error information gives system text", E_OUTOFMEMORY, nullptr, ""},
      {"unknown status without text", static_cast<HRESULT>(0x8004BEEF), nullptr, "OLE error 8004beef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what an earlier case or test may have left, or the cases without a description would
    // pick it up.
    SetErrorInfo(0, nullptr);
    if (c.description) LeaveErrorInfo(c.description, L"Host.Source", 77, L"host.hlp");
    try {
      OleCheck(c.status);
      ADD_FAILURE() << "no exception";
    } catch (const EOleException& e) {
      EXPECT_EQ(c.status, e.ErrorCode());
      const std::string expected = c.message.empty() ? OleErrorText(c.status) : c.message;
      EXPECT_EQ(expected, e.Message());
      EXPECT_FALSE(e.Message().empty());
      // Holds for the system's texts too, which Windows usually ends with a full stop and a line
      // break.
      EXPECT_NE('.', e.Message().back());
      EXPECT_NE('\n', e.Message().back());
      // Source and help details are expected even where the description was blank and the message
      // came from the system.
      if (c.description) {
        EXPECT_EQ("Host.Source", e.Source());
        EXPECT_EQ("host.hlp", e.HelpFile());
        EXPECT_EQ(77u, e.HelpContext());
      } else {
        EXPECT_EQ("", e.Source());
        EXPECT_EQ(0u, e.HelpContext());
      }
    }
  }
}

TEST(OleCheck, SystemTextIsTheOperatingSystemsOwn) {
  // Looks for an English word, so it relies on English system messages.
  EXPECT_NE(std::string::npos, OleErrorText(E_OUTOFMEMORY).find("memory")) << OleErrorText(E_OUTOFMEMORY);
  EXPECT_EQ("OLE error 8004beef", OleErrorText(static_cast<HRESULT>(0x8004BEEF)));
}

TEST(OleCheck, ErrorInfoIsConsumed) {
  LeaveErrorInfo(L"first");
  EXPECT_THROW(OleCheck(E_FAIL), EOleException);
  try {
    // The first check has taken "first" off the thread, so this one must fall back to the system
    // text.
    OleCheck(E_OUTOFMEMORY);
  } catch (const EOleException& e) {
    EXPECT_EQ(OleErrorText(E_OUTOFMEMORY), e.Message());
  }
}

TEST(OleCheck, OleExceptionIsAnOleSysError) {
  try {
    OleCheck(E_ACCESSDENIED);
  } catch (const EOleSysError& e) {
    EXPECT_EQ(E_ACCESSDENIED, e.ErrorCode());
    return;
  }
  ADD_FAILURE() << "not raised as EOleSysError";
}

TEST(Text, AnsiWideRoundTrip) {
  // The expected wide text holds only where the ANSI code page maps byte E4 to U+00E4, as 1252
  // does.
  const std::string ansi = "Unit\xE4 1";  // a-umlaut in code page 1252
  const std::wstring wide = ToWide(ansi);
  EXPECT_EQ(L"Unit\u00E4 1", wide);
  EXPECT_EQ(ansi, ToAnsi(wide));
  Bstr b(wide);
  EXPECT_EQ(ansi, ToAnsi(b));
  // A null BSTR is COM's other way to write an empty string.
  EXPECT_EQ("", ToAnsi(static_cast<BSTR>(nullptr)));
}

}  // namespace
