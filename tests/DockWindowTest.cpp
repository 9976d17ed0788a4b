// The dock form's window as the host gives it a container, parents, shows, detaches and frees
// it, with the test host's container: a real top-level window.
#include "tests/support/PlugInFixture.h"

#include "classlib/Exceptions.h"
#include "tests/support/RecordingWindow.h"

using classlib::ComPtr;
using namespace plugintest;

namespace {

class DockWindowTest : public DockedPlugInTest {
 protected:
  HWND ContainerWindow() {
    HWND window = nullptr;
    container->Window(&window);
    return window;
  }
  // The handles the container was told, in order: each window as it is made and a null entry when
  // it goes.
  std::vector<HWND> Clients() { return host->ClientWindows(container.Get()); }
  HWND Attach(HWND parent) {
    HWND window = nullptr;
    EXPECT_EQ(S_OK, form->AttachWindow(parent, &window));
    return window;
  }

  // Lets go of the plug-in, the window freed by the host first or never, and unloads the
  // library: nothing of it may be left.
  void UnloadAndExpectNothingLeft(bool hostFreesTheWindow);
};

// A top-level window of the test's own, as another parent the host may give.
struct OtherWindow {
  OtherWindow()
      : handle(CreateWindowA("STATIC", "other", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr)) {}
  // Destroying a window destroys its children too, so a dock window moved under this one goes with
  // it, before TearDown frees the form.
  ~OtherWindow() { DestroyWindow(handle); }
  HWND handle;
};

TEST_F(DockWindowTest, BuildingAsksForTheContainerAndMakesNoSystemWindowYet) {
  ComPtr<vuriro::IPTContainer> given;
  EXPECT_EQ(S_OK, form->GetContainer(given.Out()));
  EXPECT_EQ(container.Get(), given.Get());
  EXPECT_GE(host->CallCount("IPTContainer.Window"), 1);
  EXPECT_TRUE(Clients().empty());
}

TEST_F(DockWindowTest, AttachMakesAChildOfTheContainerThatFillsItsClientArea) {
  const HWND window = Attach(nullptr);
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(ContainerWindow(), GetParent(window));
  EXPECT_EQ(std::vector<HWND>{window}, Clients());
  RECT client{}, docked{};
  GetClientRect(ContainerWindow(), &client);
  GetClientRect(window, &docked);
  EXPECT_EQ(client.right, docked.right);
  EXPECT_EQ(client.bottom, docked.bottom);
}

TEST_F(DockWindowTest, AttachWithZeroMakesANewWindowAndAnswersIt) {
  const HWND first = Attach(ContainerWindow());
  // A null parent asks for a fresh window: the old one is destroyed first, which the container
  // hears as null, and then it is told the new handle.
  const HWND second = Attach(nullptr);
  EXPECT_FALSE(IsWindow(first));
  ASSERT_TRUE(IsWindow(second));
  EXPECT_EQ(ContainerWindow(), GetParent(second));
  EXPECT_EQ((std::vector<HWND>{first, nullptr, second}), Clients());
}

TEST_F(DockWindowTest, AttachUnderAnotherWindowMovesTheSameHandle) {
  OtherWindow other;
  const HWND first = Attach(ContainerWindow());
  // With a system window present, a parent moves it: the handle stays, and the container gets no
  // further entry.
  EXPECT_EQ(first, Attach(other.handle));
  EXPECT_EQ(other.handle, GetParent(first));
  EXPECT_EQ(std::vector<HWND>{first}, Clients());
}

TEST_F(DockWindowTest, AttachWithoutASystemWindowMakesItUnderTheContainer) {
  OtherWindow other;
  // With no system window yet, the given parent serves only as a sign to make one; the new window
  // goes under the container and not under other.
  const HWND window = Attach(other.handle);
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(ContainerWindow(), GetParent(window));
}

TEST_F(DockWindowTest, DetachTwiceFailsWithInvalidWindowHandleAndAttachComesBack) {
  const HWND first = Attach(nullptr);
  EXPECT_EQ(S_OK, form->DetachWindow());
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ((std::vector<HWND>{first, nullptr}), Clients());

  // Cleared so that the 1400 in the message, an invalid window handle, has to come from the
  // failing call and not from an earlier error.
  SetLastError(0);
  EXPECT_EQ(E_UNEXPECTED, form->DetachWindow());
  const auto message = TakeErrorDescription();
  ASSERT_TRUE(message);
  EXPECT_NE(std::wstring::npos, message->find(L"1400")) << classlib::ToAnsi(*message);
  EXPECT_EQ((std::vector<HWND>{first, nullptr}), Clients()) << "the container is told nothing";

  const HWND again = Attach(nullptr);
  EXPECT_EQ(ContainerWindow(), GetParent(again));
}

TEST_F(DockWindowTest, SetParentWindowFollowsTheParentRule) {
  OtherWindow other;
  // Hidden, without a system window: a non-zero parent makes one under the container.
  EXPECT_EQ(S_OK, form->SetParentWindow(other.handle));
  ASSERT_EQ(1u, Clients().size());
  const HWND first = Clients()[0];
  EXPECT_EQ(ContainerWindow(), GetParent(first));
  // Zero on a hidden window destroys it and makes none.
  EXPECT_EQ(S_OK, form->SetParentWindow(nullptr));
  EXPECT_EQ((std::vector<HWND>{first, nullptr}), Clients());
  // Shown, zero again: destroyed and made again at once.
  EXPECT_EQ(S_OK, form->SetParentWindow(ContainerWindow()));
  EXPECT_EQ(S_OK, form->SetVisible(VARIANT_TRUE));
  const size_t before = Clients().size();
  // Destroying adds a null entry and making adds the new handle, so the list grows by two, with
  // the null at index before.
  EXPECT_EQ(S_OK, form->SetParentWindow(nullptr));
  const auto after = Clients();
  ASSERT_EQ(before + 2, after.size());
  EXPECT_EQ(nullptr, after[before]);
  EXPECT_TRUE(IsWindow(after[before + 1]));
}

TEST_F(DockWindowTest, SetVisibleShowsOnceAndProcessesMessagesOnlyThen) {
  // A message of a host window waits at each call: only the call that shows handles it, and a
  // Unicode window's character arrives as it was posted.
  std::vector<testsupport::Received> log;
  testsupport::RecordingWindow hostWindow(true, log);
  constexpr WPARAM han = 0x4E2D;
  PostMessageW(hostWindow.Handle(), WM_CHAR, han, 0);
  EXPECT_EQ(S_OK, form->SetVisible(VARIANT_TRUE));
  ASSERT_EQ(1u, Clients().size());
  const HWND window = Clients()[0];
  EXPECT_TRUE(IsWindowVisible(window));
  const std::vector<testsupport::Received> shown = {{hostWindow.Handle(), WM_CHAR, han}};
  EXPECT_EQ(shown, log);

  PostMessageW(hostWindow.Handle(), WM_APP, 1, 0);
  EXPECT_EQ(S_OK, form->SetVisible(VARIANT_TRUE));
  EXPECT_EQ(S_OK, form->SetVisible(VARIANT_FALSE));
  EXPECT_TRUE(IsWindowVisible(window)) << "false hides nothing";
  VARIANT_BOOL visible = 7;
  form->GetVisible(&visible);
  EXPECT_EQ(VARIANT_FALSE, visible);

  // Already visible, also once its system window is gone: nothing is shown or made.
  EXPECT_EQ(S_OK, form->DetachWindow());
  const auto before = Clients();
  EXPECT_EQ(S_OK, form->SetVisible(VARIANT_TRUE));
  EXPECT_EQ(before, Clients());
  EXPECT_EQ(0, hostWindow.Count()) << "no call but the first processed messages";
  EXPECT_EQ(S_OK, form->ProcessMessages());
  EXPECT_EQ(1, hostWindow.Count()) << "the message waited all along";
}

TEST_F(DockWindowTest, DestroyFormTellsTheContainerAndLeavesNoWindow) {
  const HWND window = Attach(nullptr);
  EXPECT_EQ(S_OK, form->DestroyForm());
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ((std::vector<HWND>{window, nullptr}), Clients());
  EXPECT_EQ(S_OK, form->DestroyForm());

  ComPtr<vuriro::IPTContainer> given;
  form->GetContainer(given.Out());
  EXPECT_EQ(container.Get(), given.Get()) << "the container stays stored";
  // Once the form is destroyed the calls still answer S_OK but make no window, while SetVisible
  // goes on storing its value. The list keeps its two entries, the window and the null of its end.
  HWND none = reinterpret_cast<HWND>(0x77);
  EXPECT_EQ(S_OK, form->AttachWindow(ContainerWindow(), &none));
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(S_OK, form->DetachWindow());
  EXPECT_EQ(S_OK, form->SetParentWindow(ContainerWindow()));
  EXPECT_EQ(S_OK, form->SetVisible(VARIANT_TRUE));
  VARIANT_BOOL visible = 0;
  form->GetVisible(&visible);
  EXPECT_EQ(VARIANT_TRUE, visible);
  EXPECT_EQ(2u, Clients().size()) << "no window was made";
}

// The host may free the window, or give another container, from inside a call that building
// the window makes: that later word stands, and the window built meanwhile never shows.
TEST_F(DockWindowTest, AFreeOrAContainerFromInsideTheBuildingIsTheLastWord) {
  const ComPtr<vuriro::IPTContainer> other = host->CreateContainer();
  struct Case {
    const char* name;
    std::function<void()> callBack;
    vuriro::IPTContainer* left;  // the container that has the window at the end, if any
  };
  const Case cases[] = {
      {"DestroyForm", [&] { EXPECT_EQ(S_OK, form->DestroyForm()); }, nullptr},
      {"SetContainer", [&] { EXPECT_EQ(S_OK, form->SetContainer(other.Get())); }, other.Get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool called = false;
    host->CallBackAt("IPTContainer.Window", 1, [&] {
      called = true;
      c.callBack();
    });
    EXPECT_EQ(S_OK, form->SetContainer(container.Get()));
    host->ClearCallBacks();
    EXPECT_TRUE(called);
    const auto clients = Clients();
    const auto otherClients = host->ClientWindows(other.Get());
    EXPECT_EQ(S_OK, form->SetVisible(VARIANT_TRUE));
    EXPECT_EQ(clients, Clients()) << "no window shows in the first container";
    if (c.left) {
      ASSERT_EQ(otherClients.size() + 1, host->ClientWindows(other.Get()).size());
      EXPECT_TRUE(IsWindowVisible(host->ClientWindows(other.Get()).back()));
    } else {
      EXPECT_EQ(otherClients, host->ClientWindows(other.Get()));
    }
    EXPECT_EQ(S_OK, form->DestroyForm());
  }
}

TEST_F(DockWindowTest, SecondContainerFreesTheFirstWindowAndBuildsOneForItself) {
  const HWND first = Attach(nullptr);
  const ComPtr<vuriro::IPTContainer> second = host->CreateContainer();
  EXPECT_EQ(S_OK, form->SetContainer(second.Get()));
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ((std::vector<HWND>{first, nullptr}), Clients());
  const HWND other = Attach(nullptr);
  HWND secondWindow = nullptr;
  second->Window(&secondWindow);
  EXPECT_EQ(secondWindow, GetParent(other));
  EXPECT_EQ(std::vector<HWND>{other}, host->ClientWindows(second.Get()));
  // Freed while second is still held here, since this local is gone before TearDown runs.
  form->DestroyForm();
}

TEST_F(DockWindowTest, ContainerThatFailsGivesTheHostItsStatusAndMessage) {
  ASSERT_EQ(S_OK, form->DestroyForm());
  const ComPtr<vuriro::IPTContainer> failing = host->CreateContainer();
  host->FailCall("IPTContainer.Window", 1, static_cast<HRESULT>(0x80040201), L"The container is gone.");
  EXPECT_EQ(static_cast<HRESULT>(0x80040201), form->SetContainer(failing.Get()));
  // The status passes through unchanged, but the message loses its final full stop on the way.
  EXPECT_EQ(L"The container is gone", TakeErrorDescription().value_or(L"(none)"));
  ComPtr<vuriro::IPTContainer> given;
  form->GetContainer(given.Out());
  EXPECT_EQ(failing.Get(), given.Get()) << "stored all the same";
  HWND none = reinterpret_cast<HWND>(0x77);
  EXPECT_EQ(S_OK, form->AttachWindow(nullptr, &none));
  EXPECT_EQ(nullptr, none) << "no window was built";

  // A null container fails as well, yet it replaces the stored one, so GetContainer then answers
  // null.
  EXPECT_TRUE(FAILED(form->SetContainer(nullptr)));
  form->GetContainer(given.Out());
  EXPECT_FALSE(given);
}

// Key messages waiting for the window reach its key handling.
TEST_F(DockWindowTest, ProcessMessagesHandsShortcutKeysOfTheWindowToTheHost) {
  const HWND window = Attach(nullptr);
  BYTE saved[256], keys[256] = {};
  GetKeyboardState(saved);
  // The high bit marks a key as held. Posted key messages do not change the key state, so Ctrl and
  // Alt are set by hand; with both, A reaches the host as a shortcut, and with Ctrl alone, B does
  // not.
  keys[VK_CONTROL] = keys[VK_MENU] = 0x80;
  SetKeyboardState(keys);
  PostMessageA(window, WM_KEYDOWN, 'A', 1);
  EXPECT_EQ(S_OK, form->ProcessMessages());
  keys[VK_MENU] = 0;
  SetKeyboardState(keys);
  PostMessageA(window, WM_KEYDOWN, 'B', 1);
  EXPECT_EQ(S_OK, form->ProcessMessages());
  // Put back before the check, or later tests on this thread would find Ctrl held down.
  SetKeyboardState(saved);
  EXPECT_EQ(std::vector<WORD>{'A'}, host->Shortcuts()) << "Ctrl+B is no shortcut";
}

TEST_F(DockWindowTest, NothingLeaksOnceEverybodyHasLetGo) {
  Attach(nullptr);
  IUnknown* const object = Query<IUnknown>(form, IID_IUnknown).Detach();
  // The host may finish the library before it frees the window, which goes on working.
  dll.Finalize();
  EXPECT_TRUE(IsWindow(Attach(nullptr)));
  EXPECT_EQ(S_OK, form->DestroyForm());
  form = nullptr;
  container = nullptr;
  EXPECT_EQ(0u, object->Release()) << "the plug-in object goes with the last reference";
  const auto live = host->LiveObjects();
  ASSERT_EQ(1u, live.size());
  EXPECT_EQ("IPTManager", live[0].kind);
  dll.Unload();
  EXPECT_TRUE(host->LiveObjects().empty());
  EXPECT_TRUE(host->Violations().empty());
}

}  // namespace

namespace {

BOOL CALLBACK Collect(HWND window, LPARAM found) {
  reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  return TRUE;
}

void CALLBACK CloseMenu(HWND, UINT, UINT_PTR, DWORD) { EndMenu(); }

std::vector<HWND> ThreadWindows() {
  std::vector<HWND> windows;
  EnumThreadWindows(GetCurrentThreadId(), Collect, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// The popup menus of the panel's lists, each opened as a right-click opens it and closed again.
void OpenPopupMenus(HWND panel) {
  std::vector<HWND> children;
  EnumChildWindows(panel, Collect, reinterpret_cast<LPARAM>(&children));
  int lists = 0;
  for (HWND child : children) {
    char name[64] = {};
    GetClassNameA(child, name, sizeof name);
    if (std::string(name).find("ListView") == std::string::npos) continue;
    ++lists;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, CloseMenu);
    SendMessageA(child, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(child), -1);
    KillTimer(nullptr, timer);
  }
  EXPECT_LT(0, lists);
}

}  // namespace

// Window classes and windows of a library do not go with it: after unloading, none may be left
// whose window procedure was in its code.
// Whether the host freed the window or not, the library's code is gone after unloading: no
// window of this thread, top-level or child, may still call into it, and its classes are gone.
void DockWindowTest::UnloadAndExpectNothingLeft(bool hostFreesTheWindow) {
  {
    OpenPopupMenus(Attach(nullptr));
    ASSERT_TRUE(FindWindowA("Zentrel.MenuCommands", nullptr)) << "the menus' command window was made";
    const auto module = reinterpret_cast<const BYTE*>(GetModuleHandleA("zentrel.dll"));
    ASSERT_TRUE(module);
    const auto* headers =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(module + reinterpret_cast<const IMAGE_DOS_HEADER*>(module)->e_lfanew);
    const auto end = module + headers->OptionalHeader.SizeOfImage;
    char listClass[64] = {};
    for (HWND child = GetWindow(Attach(nullptr), GW_CHILD); child && !listClass[0];
         child = GetWindow(child, GW_HWNDNEXT))
      GetClassNameA(child, listClass, sizeof listClass);
    ASSERT_EQ(0, std::string(listClass).rfind("Zentrel.", 0)) << listClass;

    if (hostFreesTheWindow) {
      EXPECT_EQ(S_OK, form->DestroyForm());
    }
    dll.Finalize();
    form = nullptr;
    container = nullptr;
    dll.Unload();

    for (HWND top : ThreadWindows()) {
      std::vector<HWND> windows{top};
      EnumChildWindows(top, Collect, reinterpret_cast<LPARAM>(&windows));
      for (HWND window : windows) {
        const auto procedure = reinterpret_cast<const BYTE*>(GetWindowLongPtrA(window, GWLP_WNDPROC));
        char name[64] = {};
        GetClassNameA(window, name, sizeof name);
        EXPECT_FALSE(procedure >= module && procedure < end) << "window of class " << name << " is left";
      }
    }
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    for (const char* name : {"Zentrel.MenuCommands", static_cast<const char*>(listClass)}) {
      EXPECT_FALSE(GetClassInfoExA(reinterpret_cast<HINSTANCE>(const_cast<BYTE*>(module)), name, &info))
          << "class " << name << " is still registered";
    }
  }
}

TEST_F(DockWindowTest, UnloadingLeavesNoWindowOrWindowClassOfTheLibrary) { UnloadAndExpectNothingLeft(true); }

// Such a window lives on with the plug-in object it holds, until the library goes.
TEST_F(DockWindowTest, UnloadingTakesTheWindowsOfAWindowTheHostNeverFreed) { UnloadAndExpectNothingLeft(false); }
