// The dock form, positions 7 to 30, as the host drives it, and the notifications that need no
// window.
#include "tests/support/PlugInFixture.h"

#include <utility>

#include "classlib/Exceptions.h"
#include "tests/support/RecordingWindow.h"

using classlib::Bstr;
using classlib::ComPtr;
using namespace plugintest;

namespace {

// Each test starts with a dock form that has been given no container, so it has no window.
class DockFormTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    form = Start();
    // A fatal failure in SetUp keeps the test body from running with a null form.
    ASSERT_TRUE(form);
  }

  ComPtr<vuriro::IPTDockForm> form;
};

std::wstring Text(const Bstr& text) { return text.Wide(); }

// A window that goes as soon as a look into the queue (without taking) finds a message of it.
HWND doomed = nullptr;
LRESULT CALLBACK DestroyDoomedWhenLookedAt(int code, WPARAM wParam, LPARAM lParam) {
  const MSG* msg = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && wParam == PM_NOREMOVE && doomed && msg->hwnd == doomed)
    DestroyWindow(std::exchange(doomed, nullptr));
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(DockFormTest, AnswersBeforeAnyContainer) {
  // Starting the plug-in may have called the host already; an empty journal makes the check at the
  // end count only the calls below.
  host->ClearJournal();
  Bstr caption, helpFile, position14;
  ASSERT_EQ(S_OK, form->Caption(caption.Out()));
  EXPECT_EQ(L"Zentrel", Text(caption));
  EXPECT_EQ(7u, caption.Length());
  ASSERT_EQ(S_OK, form->HelpFile(helpFile.Out()));
  EXPECT_EQ(0u, helpFile.Length());
  ASSERT_EQ(S_OK, form->Position14(position14.Out()));
  EXPECT_EQ(nullptr, position14.Get());

  // The value holds 7 before each call, so one that answers S_OK without writing its result is
  // caught.
  LONG value = 7;
  EXPECT_EQ(S_OK, form->HelpContext(&value));
  EXPECT_EQ(0, value);
  value = 7;
  EXPECT_EQ(S_OK, form->Position13(&value));
  EXPECT_EQ(0, value);
  value = 7;
  EXPECT_EQ(S_OK, form->GetHelpContextFilter(&value));
  EXPECT_EQ(0, value);
  VARIANT_BOOL visible = 7;
  EXPECT_EQ(S_OK, form->GetVisible(&visible));
  EXPECT_EQ(VARIANT_FALSE, visible);

  ComPtr<vuriro::IPTContainer> container;
  EXPECT_EQ(S_OK, form->GetContainer(container.Out()));
  EXPECT_FALSE(container);
  ComPtr<vuriro::IPTSettings> settings;
  EXPECT_EQ(S_OK, form->Settings(settings.Out()));
  EXPECT_FALSE(settings);
  ComPtr<IUnknown> p27, p28;
  EXPECT_EQ(S_OK, form->Position27(p27.Out()));
  EXPECT_EQ(S_OK, form->Position28(p28.Out()));
  EXPECT_FALSE(p27);
  EXPECT_FALSE(p28);

  // A handle that cannot be mistaken for an answer: success here has to come with a null window,
  // not an untouched variable.
  HWND window = reinterpret_cast<HWND>(0x77);
  EXPECT_EQ(S_OK, form->AttachWindow(GetDesktopWindow(), &window));
  EXPECT_EQ(nullptr, window);
  EXPECT_EQ(S_OK, form->DetachWindow());
  EXPECT_EQ(S_OK, form->SetParentWindow(GetDesktopWindow()));
  EXPECT_EQ(S_OK, form->DestroyForm());

  for (LONG word : {0, 1, -1, 0x7FFFFFFF}) {
    EXPECT_EQ(S_OK, form->Position7());
    EXPECT_EQ(S_OK, form->Position9(word));
    EXPECT_EQ(S_OK, form->Position10(word));
    EXPECT_EQ(S_OK, form->Position19());
    EXPECT_EQ(S_OK, form->Position26(word));
  }
  EXPECT_TRUE(host->Calls().empty()) << "none of these calls the host";
}

TEST_F(DockFormTest, VisibleTakesTheLowSixteenBits) {
  struct Case {
    LONG given;
    VARIANT_BOOL answered;
  };
  const Case cases[] = {{-1, VARIANT_TRUE},     {1, VARIANT_TRUE},  {0x10000, VARIANT_FALSE},
                        {0xFFFF, VARIANT_TRUE}, {0, VARIANT_FALSE}, {0x12340001, VARIANT_TRUE}};
  for (const Case& c : cases) {
    EXPECT_EQ(S_OK, form->SetVisible(c.given));
    VARIANT_BOOL visible = 7;
    EXPECT_EQ(S_OK, form->GetVisible(&visible));
    EXPECT_EQ(c.answered, visible) << std::hex << c.given;
  }
}

TEST_F(DockFormTest, HelpContextFilterKeepsAnyValue) {
  // Zero, a negative value and both ends of a LONG have to come back unchanged, so the filter may
  // be neither clamped nor refused. The last literal needs the cast because it does not fit a
  // signed long.
  for (LONG filter : {5L, 0L, -1L, 0x7FFFFFFFL, static_cast<LONG>(0x80000000)}) {
    EXPECT_EQ(S_OK, form->SetHelpContextFilter(filter));
    LONG read = 7;
    EXPECT_EQ(S_OK, form->GetHelpContextFilter(&read));
    EXPECT_EQ(filter, read);
  }
}

TEST_F(DockFormTest, ProcessMessagesDispatchesEveryWaitingMessageAndDropsQuit) {
  std::vector<testsupport::Received> log;
  testsupport::RecordingWindow counting(false, log);
  ASSERT_NE(nullptr, counting.Handle());
  PostMessageA(counting.Handle(), WM_APP, 0, 0);
  PostQuitMessage(3);
  PostMessageA(counting.Handle(), WM_APP, 0, 0);
  EXPECT_EQ(S_OK, form->ProcessMessages());
  EXPECT_EQ(2, counting.Count());
  MSG left;
  EXPECT_FALSE(PeekMessageA(&left, nullptr, 0, 0, PM_REMOVE)) << "message " << left.message << " left";
}

// The host's windows may be Unicode ones: a character outside the code page reaches them as it
// was posted, and those of 8-bit windows stay 8-bit, in the order they came.
TEST_F(DockFormTest, ProcessMessagesKeepsCharactersOfUnicodeAndAnsiWindows) {
  std::vector<testsupport::Received> log;
  testsupport::RecordingWindow wide(true, log), narrow(false, log);
  ASSERT_TRUE(IsWindowUnicode(wide.Handle()));
  ASSERT_FALSE(IsWindowUnicode(narrow.Handle()));
  constexpr WPARAM han = 0x4E2D, eAcute = 0xE9;  // outside the code page; inside it
  PostMessageW(wide.Handle(), WM_CHAR, han, 0);
  PostMessageA(narrow.Handle(), WM_CHAR, eAcute, 0);
  PostMessageW(wide.Handle(), WM_CHAR, eAcute, 0);
  PostMessageW(narrow.Handle(), WM_APP, 7, 0);
  EXPECT_EQ(S_OK, form->ProcessMessages());
  const std::vector<testsupport::Received> expected = {{wide.Handle(), WM_CHAR, han},
                                                       {narrow.Handle(), WM_CHAR, eAcute},
                                                       {wide.Handle(), WM_CHAR, eAcute},
                                                       {narrow.Handle(), WM_APP, 7}};
  EXPECT_EQ(expected, log);
}

// The message looked at may be gone when it is taken: here its window goes while the pump looks
// (a message hook stands for whatever runs inside that look). What is taken then is still
// taken with the function that suits its own window.
TEST_F(DockFormTest, ProcessMessagesKeepsCharactersWhenTheMessageLookedAtIsGone) {
  std::vector<testsupport::Received> log;
  testsupport::RecordingWindow wide(true, log);
  doomed = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(doomed);
  const HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, DestroyDoomedWhenLookedAt, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(hook);
  constexpr WPARAM han = 0x4E2D;  // outside the code page
  PostMessageA(doomed, WM_APP, 0, 0);
  PostMessageW(wide.Handle(), WM_CHAR, han, 0);
  EXPECT_EQ(S_OK, form->ProcessMessages());
  UnhookWindowsHookEx(hook);
  if (doomed) DestroyWindow(std::exchange(doomed, nullptr));
  const std::vector<testsupport::Received> expected = {{wide.Handle(), WM_CHAR, han}};
  EXPECT_EQ(expected, log);
}

TEST_F(DockFormTest, NullResultPointerIsInvalidPointerAndNothingElse) {
  const ComPtr<vuriro::IPTProjectEvents> project = Query<vuriro::IPTProjectEvents>(form, vuriro::IID_IPTProjectEvents);
  const ComPtr<IDispatch> dispatch = Query<IDispatch>(form, IID_IDispatch);
  const NamedCall cases[] = {
      {"Settings", [&] { return form->Settings(nullptr); }},
      {"Caption", [&] { return form->Caption(nullptr); }},
      {"Position13", [&] { return form->Position13(nullptr); }},
      {"Position14", [&] { return form->Position14(nullptr); }},
      {"HelpFile", [&] { return form->HelpFile(nullptr); }},
      {"HelpContext", [&] { return form->HelpContext(nullptr); }},
      {"GetContainer", [&] { return form->GetContainer(nullptr); }},
      {"AttachWindow", [&] { return form->AttachWindow(nullptr, nullptr); }},
      {"GetVisible", [&] { return form->GetVisible(nullptr); }},
      {"Position27", [&] { return form->Position27(nullptr); }},
      {"Position28", [&] { return form->Position28(nullptr); }},
      {"GetHelpContextFilter", [&] { return form->GetHelpContextFilter(nullptr); }},
      {"Modified", [&] { return project->Modified(nullptr); }},
      {"GetTypeInfoCount", [&] { return dispatch->GetTypeInfoCount(nullptr); }},
      {"GetTypeInfo", [&] { return dispatch->GetTypeInfo(0, 0, nullptr); }},
  };
  const std::wstring message = classlib::ToWide(classlib::OleErrorText(E_POINTER));
  for (const NamedCall& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(E_POINTER, c.call());
    EXPECT_EQ(message, TakeErrorDescription().value_or(L"(none)"));
  }
}

TEST_F(DockFormTest, NotificationsWithoutAWindowSucceedAndChangeNothing) {
  testhost::Notifier notify = host->Notify();
  host->AddUnit(L"Unit1", {L"procedure Test1;", L"begin", L"end;"});
  const std::vector<HRESULT> one = {S_OK};
  EXPECT_EQ(one, notify.TestStarted(L"Test1"));
  EXPECT_EQ(one, notify.ErrorAdded());
  EXPECT_EQ(one, notify.WarningAdded());
  EXPECT_EQ(one, notify.TestEnded());
  EXPECT_EQ(one, notify.UnitCreated(L"Unit1"));
  EXPECT_EQ(one, notify.UnitAdded(L"Unit1"));
  EXPECT_EQ(one, notify.UnitRenamed(L"Unit1", L"Unit2"));
  EXPECT_EQ(one, notify.UnitChanged(L"Unit1"));
  EXPECT_EQ(one, notify.UnitRemoved(L"Unit1"));
  EXPECT_EQ(one, notify.ProjectOpened());
  EXPECT_EQ(one, notify.ProjectClosing());
  EXPECT_EQ(one, notify.ProjectClosed());
  EXPECT_EQ(std::vector<bool>{false}, notify.Modified());

  // The positions without a name, straight through the method tables.
  const auto test = Query<vuriro::IPTTestEvents>(form, vuriro::IID_IPTTestEvents);
  const auto units = Query<vuriro::IPTUnitEvents>(form, vuriro::IID_IPTUnitEvents);
  const auto project = Query<vuriro::IPTProjectEvents>(form, vuriro::IID_IPTProjectEvents);
  const auto log = Query<vuriro::IPTLogEvents>(form, vuriro::IID_IPTLogEvents);
  ASSERT_TRUE(test && units && project && log);
  for (LONG word : {0, -1, 12345}) {
    EXPECT_EQ(S_OK, test->Position3());
    EXPECT_EQ(S_OK, test->Position4());
    EXPECT_EQ(S_OK, test->Position5());
    EXPECT_EQ(S_OK, test->Position6());
    EXPECT_EQ(S_OK, test->Position9());
    EXPECT_EQ(S_OK, test->Position10());
    EXPECT_EQ(S_OK, test->Position11(word));
    EXPECT_EQ(S_OK, test->TestStarted(nullptr));
    EXPECT_EQ(S_OK, units->Position10(word));
    EXPECT_EQ(S_OK, units->Position12());
    EXPECT_EQ(S_OK, units->Position13());
    EXPECT_EQ(S_OK, units->Position14());
    EXPECT_EQ(S_OK, units->Position15());
    EXPECT_EQ(S_OK, units->Position16(word));
    EXPECT_EQ(S_OK, units->Position17(word, ~word));
    EXPECT_EQ(S_OK, project->Position5(word, ~word));
    EXPECT_EQ(S_OK, project->Position6(word, ~word, word));
  }
  VARIANT_BOOL modified = 7;
  EXPECT_EQ(S_OK, project->Modified(&modified));
  EXPECT_EQ(VARIANT_FALSE, modified);
}

}  // namespace
