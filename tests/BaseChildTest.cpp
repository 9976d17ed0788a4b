// The hosted-window base class inside real framed container windows of the test host, driven
// through real window messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "classlib/Panels.h"
#include "classlib/StdControls.h"
#include "testhost/Host.h"
#include "tests/support/ClasslibSupport.h"
#include "tests/support/DockFormFixture.h"
#include "tests/support/OwnDesktop.h"
#include "window/basechld.h"

using namespace classlib;
using testsupport::CaughtExceptions;
using testsupport::Pump;
using testsupport::TestDockForm;

namespace {

// Counts the alignment requests and the window moves of a docked form, and notes when its
// window goes.
class WatchedForm : public TFormBaseChild {
 public:
  using TFormBaseChild::TFormBaseChild;
  // Rises before the base class runs, so a request made while another is still being served counts
  // too.
  int alignRequests = 0;
  // Counts WM_WINDOWPOSCHANGING, which the system sends before it compares the old and new place.
  // A SetWindowPos that ends up changing nothing therefore still counts as one.
  int positionChanges = 0;
  std::vector<std::string>* events = nullptr;
  // Called at the moment the window goes and appended to the event, so the text shows the state at
  // that instant and not at the end of the test.
  std::function<std::string()> note;

  // Overrides the virtual method, so requests that the base class makes in answer to its own
  // resize come through here as well.
  void RequestAlign() override {
    ++alignRequests;
    TFormBaseChild::RequestAlign();
  }
  using TFormBaseChild::FAligning;

 protected:
  // Both messages are noted before the base class sees them. The text from note() thus describes
  // the state before the form has reacted to the loss of its window.
  void WndProc(Message& m) override {
    if (m.msg == WM_WINDOWPOSCHANGING) ++positionChanges;
    if (m.msg == WM_NCDESTROY && events) events->push_back("form window gone" + (note ? note() : std::string()));
    TFormBaseChild::WndProc(m);
  }
};

// Logs the loss of the panel's window under the panel's name. WM_NCDESTROY is the message to watch
// for the order: the system sends it to a parent after its children are destroyed, whereas
// WM_DESTROY comes to the parent first.
class WatchedPanel : public Panel {
 public:
  std::vector<std::string>* events = nullptr;
  std::function<std::string()> note;

 protected:
  void WndProc(Message& m) override {
    if (m.msg == WM_NCDESTROY && events) events->push_back(Name() + " window gone" + (note ? note() : std::string()));
    Panel::WndProc(m);
  }
};

// A null source window stands for the screen. The count of 2 makes MapWindowPoints treat the
// rectangle as its two corner points, so the result is in the parent's client coordinates.
RECT WindowRectIn(HWND window, HWND parent) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Writes the calling thread's key table, because posted key messages do not change it by
// themselves. The high bit, 0x80, marks a key as down. The general and the left-hand key are set
// together, and the other keys keep the state just read.
void SetModifiers(bool ctrl, bool alt, bool shift) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = keys[VK_LCONTROL] = ctrl ? 0x80 : 0;
  keys[VK_MENU] = keys[VK_LMENU] = alt ? 0x80 : 0;
  keys[VK_SHIFT] = keys[VK_LSHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(keys);
}

// Members are built from top to bottom: the dock form needs the container, and the container needs
// the host. They go in reverse, so the form is freed while all it talks to is still there.
class BaseChild : public ::testing::Test {
 protected:
  void SetUp() override { HostManager = host.Manager(); }
  // The form goes first, while HostManager is still set and the container can still be told. The
  // reference count is meaningful after that, since a living form holds one reference to the dock
  // form.
  void TearDown() override {
    form.reset();
    SetModifiers(false, false, false);
    HostManager = nullptr;
    EXPECT_EQ(0, dock->References()) << "the form must give back the dock form";
    EXPECT_EQ(std::vector<std::string>{}, host.Violations());
  }

  // To be called while no form is docked: a form reaches its container through the dock form, and
  // would find another one there from then on.
  void UseContainer(const testhost::ContainerOptions& options) {
    container = host.CreateContainer(options);
    dock->SetContainer(container);
  }
  // This is itself a call of IPTContainer.Window and lands in the host's journal. Tests that
  // compare the journal fetch the window before they clear it.
  HWND ContainerWindow() {
    HWND window = nullptr;
    container->Window(&window);
    return window;
  }
  // When CreateDocked throws, the assignment is not reached and form stays as it was.
  WatchedForm& Dock() {
    form = TFormBaseChild::CreateDocked<WatchedForm>(dock.get());
    return *form;
  }
  // The handles told to the container so far, oldest first, with a null entry for each time it was
  // told that the window is gone. It is a history, not a list of living windows.
  std::vector<HWND> ClientWindows() { return host.ClientWindows(container.Get()); }

  testhost::Host host;
  CaughtExceptions caught;
  classlib::ComPtr<vuriro::IPTContainer> container = host.CreateContainer();
  std::unique_ptr<TestDockForm> dock = std::make_unique<TestDockForm>(container);
  Owned<WatchedForm> form;  // goes first
};

TEST_F(BaseChild, ConstructionReadsTheContainersWindowAndTheBaseResourceButMakesNoWindow) {
  const HWND containerWindow = ContainerWindow();
  host.ClearJournal();
  WatchedForm& f = Dock();
  EXPECT_FALSE(f.HandleAllocated());
  EXPECT_EQ(containerWindow, f.ParentWindow());
  EXPECT_EQ(nullptr, f.Owner());
  EXPECT_EQ((std::vector<std::string>{"GetContainer"}), dock->journal);
  EXPECT_EQ((std::vector<std::string>{"IPTContainer.Window"}), host.Calls("IPTContainer."));
  EXPECT_TRUE(ClientWindows().empty());
  // The one reference is the form's own; TearDown expects it to be given back.
  EXPECT_EQ(1, dock->References());

  // TFORMBASECHILD's settings.
  EXPECT_EQ("FormBaseChild", f.Name());
  EXPECT_EQ(BorderStyle::None, f.GetBorderStyle());
  EXPECT_TRUE(f.KeyPreview());
  EXPECT_TRUE(static_cast<bool>(f.OnKeyDown));
  EXPECT_EQ(311, f.Left());
  EXPECT_EQ(154, f.Top());
  EXPECT_EQ(427, f.Width());
  EXPECT_EQ(273, f.Height());
  EXPECT_EQ(Color::System(COLOR_BTNFACE), f.GetColor());
  EXPECT_EQ("MS Sans Serif", f.GetFont().Name());
  // A negative height gives the character height in pixels: at 96 pixels per inch, 11 * 72 / 96 =
  // 8.25, so about 8 points.
  EXPECT_EQ(-11, f.GetFont().Height());
  EXPECT_EQ(96, f.PixelsPerInch());
  EXPECT_EQ(13, f.TextHeight());
  EXPECT_FALSE(f.OldCreateOrder());
}

TEST_F(BaseChild, TheWindowIsAVisibleChildOfTheContainerThatFillsItsClientAreaAndTellsItsHandle) {
  // The options start with frame, caption, width and height, in that order.
  struct Case {
    const char* name;
    testhost::ContainerOptions options;
  };
  const Case cases[] = {
      {"frame and caption, 1000 x 600", {true, true, 1000, 600}},
      {"no frame, no caption", {false, false, 1000, 600}},
      {"frame only", {true, false, 800, 500}},
      {"caption only", {false, true, 640, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The form of the previous round must go before its container is replaced, so that it takes
    // leave of the container it was made for.
    form.reset();
    UseContainer(c.options);
    const HWND containerWindow = ContainerWindow();
    WatchedForm& f = Dock();
    host.ClearJournal();

    // Nothing exists before this call: asking for the handle makes the window, tells the container
    // and aligns.
    const HWND window = f.Handle();
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(containerWindow, GetParent(window));
    // The sum of WS_CHILD (0x40000000), WS_VISIBLE (0x10000000), WS_CLIPSIBLINGS (0x04000000) and
    // WS_CLIPCHILDREN (0x02000000), with no border or caption bits.
    EXPECT_EQ(0x56000000, GetWindowLongA(window, GWL_STYLE));
    EXPECT_EQ(std::vector<HWND>{window}, ClientWindows());
    // Told the handle first; each alignment asks for the container's window twice.
    const std::string told = "IPTContainer.SetClientWindow(" + [&] {
      char text[16];
      std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(window)));
      return std::string(text);
    }() + ")";
    // The first Window call finds the parent for the new window. The four after the handle was
    // told belong to two alignments of two calls each.
    EXPECT_EQ((std::vector<std::string>{"IPTContainer.Window", told, "IPTContainer.Window", "IPTContainer.Window",
                                        "IPTContainer.Window", "IPTContainer.Window"}),
              host.Calls("IPTContainer."));

    // The expected size from the container's real frame: the left frame's thickness and the
    // height above the client area.
    RECT outer{};
    GetWindowRect(containerWindow, &outer);
    POINT origin{0, 0};
    ClientToScreen(containerWindow, &origin);
    const int dx = origin.x - outer.left, dy = origin.y - outer.top;
    const RECT r = WindowRectIn(window, containerWindow);
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(0, r.top);
    // The right and bottom frames are taken to be as thick as the left one. With dx 4 and dy 23,
    // for example, an outer size of 1000 x 600 leaves 992 x 573.
    EXPECT_EQ((outer.right - outer.left) - 2 * dx, r.right - r.left);
    EXPECT_EQ((outer.bottom - outer.top) - dy - dx, r.bottom - r.top);
    RECT client{};
    GetClientRect(containerWindow, &client);
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height; they
    // check the calculated size a second time against the system's own answer.
    EXPECT_EQ(client.right, r.right) << "frame " << dx << ", above the client area " << dy;
    EXPECT_EQ(client.bottom, r.bottom);
    // With neither frame nor caption the client area is the whole window, so both offsets must
    // vanish.
    if (!c.options.frame && !c.options.caption) {
      EXPECT_EQ(0, dx);
      EXPECT_EQ(outer.right - outer.left, r.right - r.left);
      EXPECT_EQ(outer.bottom - outer.top, r.bottom - r.top);
    } else {
      EXPECT_GT(dx, 0);
      if (c.options.caption) {
        EXPECT_GT(dy, dx);
      } else {
        // Without a caption just the frame lies above the client area, as thick as at the left.
        EXPECT_EQ(dy, dx);
      }
    }
  }
}

TEST_F(BaseChild, AWindowMadeAfterAnotherParentWindowWasSetLiesUnderTheContainer) {
  WatchedForm& f = Dock();
  auto other = host.CreateContainer({false, false, 300, 200, L"other parent"});
  HWND otherWindow = nullptr;
  other->Window(&otherWindow);
  // Set before the window exists, so it could still decide where the window is made. The form asks
  // its container again while making the window, and that answer replaces this one.
  f.SetParentWindow(otherWindow);
  EXPECT_EQ(otherWindow, f.ParentWindow());
  const HWND window = f.Handle();
  EXPECT_EQ(ContainerWindow(), GetParent(window));
  EXPECT_EQ(ContainerWindow(), f.ParentWindow());
  EXPECT_EQ(std::vector<HWND>{window}, ClientWindows());
  EXPECT_TRUE(host.ClientWindows(other.Get()).empty());
}

TEST_F(BaseChild, ANestedAlignmentRequestDoesNothing) {
  WatchedForm& f = Dock();
  f.Handle();
  // The host resizes its container; the form is asked to align.
  SetWindowPos(ContainerWindow(), nullptr, 0, 0, 700, 420, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Cleared after the container was resized, so that what follows counts the effects of this one
  // request.
  f.alignRequests = 0;
  f.positionChanges = 0;
  f.RequestAlign();
  EXPECT_EQ(1, f.positionChanges) << "exactly one SetWindowPos";
  // The first is the call above, the second comes from the form's own resize inside it. The nested
  // one must return at once, or there would be a second SetWindowPos.
  EXPECT_GE(f.alignRequests, 2) << "the resize asked for alignment again";
  // The guard has to be down again, or later requests would be taken for nested ones and ignored.
  EXPECT_FALSE(f.FAligning);
  RECT client{};
  GetClientRect(ContainerWindow(), &client);
  const RECT r = WindowRectIn(f.Handle(), ContainerWindow());
  EXPECT_EQ(client.right, r.right);
  EXPECT_EQ(client.bottom, r.bottom);
  // A request with nothing to change moves nothing.
  f.positionChanges = 0;
  f.RequestAlign();
  // Still one: WM_WINDOWPOSCHANGING comes even when the rectangle stays the same, so this shows
  // that the request was carried out and not skipped.
  EXPECT_EQ(1, f.positionChanges);
}

TEST_F(BaseChild, DestructionTakesTheChildWindowsFirstThenTheFormsThenTellsTheContainer) {
  WatchedForm& f = Dock();
  std::vector<std::string> events;
  // Counts what the container has heard so far. A count of 1 at the moment the form's window goes
  // means that it knows the handle but has not yet been told null.
  auto told = [&] { return ", container told " + std::to_string(ClientWindows().size()) + " times"; };
  WatchedPanel& outer = f.Make<WatchedPanel>();
  outer.SetName("outer");
  outer.SetParent(&f);
  WatchedPanel& inner = f.Make<WatchedPanel>();
  inner.SetName("inner");
  inner.SetParent(&outer);
  WatchedPanel& second = f.Make<WatchedPanel>();
  second.SetName("second");
  second.SetParent(&f);
  for (WatchedPanel* p : {&outer, &inner, &second}) {
    p->events = &events;
    // Handle() would make a window if there were none. The panels lose theirs while the form still
    // has its own, so asking here makes nothing new.
    p->note = [&] { return std::string(IsWindow(f.Handle()) ? ", form window there" : ", form window gone"); };
  }
  f.events = &events;
  f.note = told;
  const HWND first = f.Handle();
  // Making the form's window has made those of the nested panels too, two levels down; without
  // them there would be no order to observe.
  ASSERT_TRUE(inner.HandleAllocated());

  f.DestroyHandle();
  EXPECT_EQ(
      (std::vector<std::string>{"inner window gone, form window there", "outer window gone, form window there",
                                "second window gone, form window there", "form window gone, container told 1 times"}),
      events);
  // The null entry is the message that the window is gone, sent after the last of the events
  // above.
  EXPECT_EQ((std::vector<HWND>{first, nullptr}), ClientWindows());
  EXPECT_FALSE(f.HandleAllocated());
  EXPECT_FALSE(IsWindow(first));

  // It comes back when needed, with its children, and the container hears of it again.
  const HWND again = f.Handle();
  EXPECT_TRUE(inner.HandleAllocated());
  EXPECT_EQ((std::vector<HWND>{first, nullptr, again}), ClientWindows());

  // Freeing the form destroys its window, tells the container and gives back the dock form.
  events.clear();
  // The form still points to the local events list, while the fixture would keep the form until
  // TearDown. Freeing it here lets its last messages write to a list that still exists.
  form.reset();
  EXPECT_EQ((std::vector<HWND>{first, nullptr, again, nullptr}), ClientWindows());
  EXPECT_EQ(0, dock->References());
}

// One key press and who gets it: with toHost the host receives one shortcut and the control
// nothing, otherwise the control receives the key and the host nothing.
struct KeyCase {
  const char* name;
  WORD key;
  bool ctrl, alt, shift;
  bool toHost;
};

// The cases show the limits of a shortcut: a letter with both Ctrl and Alt down, with or without
// Shift. A digit, a function key or a single modifier is not enough.
TEST_F(BaseChild, CtrlAltLetterGoesToTheHostAndIsSwallowedOtherKeysReachTheControl) {
  WatchedForm& f = Dock();
  BitButton& button = f.Make<BitButton>();
  button.SetName("button");
  button.SetParent(&f);
  std::vector<WORD> reached;
  button.OnKeyDown = [&](Component&, WORD& key, ShiftState) { reached.push_back(key); };
  f.Handle();
  const KeyCase cases[] = {
      {"Ctrl+Alt+A", 'A', true, true, false, true},     {"Ctrl+Alt+Shift+Z", 'Z', true, true, true, true},
      {"Ctrl+Alt+1", '1', true, true, false, false},    {"Ctrl+A", 'A', true, false, false, false},
      {"Alt+A", 'A', false, true, false, false},        {"A alone", 'A', false, false, false, false},
      {"Ctrl+Alt+F1", VK_F1, true, true, false, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    reached.clear();
    // The host's list grows through all the cases, so each one is measured against the length
    // before it.
    const size_t before = host.Shortcuts().size();
    SetModifiers(c.ctrl, c.alt, c.shift);
    // With Alt and without Ctrl the system sends the key as a system key.
    PostMessageA(button.Handle(), c.alt && !c.ctrl ? WM_SYSKEYDOWN : WM_KEYDOWN, c.key, 1);
    // The key was posted, so it is handled here, on its way through the message loop, and not
    // before.
    Pump();
    const std::vector<WORD> shortcuts = host.Shortcuts();
    if (c.toHost) {
      ASSERT_EQ(before + 1, shortcuts.size());
      EXPECT_EQ(c.key, shortcuts.back());
      EXPECT_TRUE(reached.empty()) << "swallowed";
    } else {
      EXPECT_EQ(before, shortcuts.size());
      EXPECT_EQ(std::vector<WORD>{c.key}, reached);
    }
  }
  EXPECT_TRUE(caught.messages.empty());
}

TEST_F(BaseChild, AFailingShortcutLeavesTheKeyAndRaises) {
  WatchedForm& f = Dock();
  SetModifiers(true, true, false);
  host.FailCall("IPTManager.ProcessShortcut", 1, E_FAIL, L"Shortcut refused.");
  WORD key = 'A';
  try {
    // Called directly, with no message loop in between, so the exception arrives here itself. The
    // full stop that ends the host's text is missing from the exception's message.
    f.FormKeyDown(f, key, ShiftState{false, true, true});
    ADD_FAILURE() << "no exception";
  } catch (const EOleException& e) {
    EXPECT_EQ("Shortcut refused", e.Message());
    EXPECT_EQ(E_FAIL, e.ErrorCode());
  }
  // The key is passed by reference. Unchanged, it shows that a refused shortcut does not count as
  // handled.
  EXPECT_EQ('A', key);

  // From the keyboard: the message reaches the user.
  host.FailCall("IPTManager.ProcessShortcut", 1, E_FAIL, L"Shortcut refused again");
  // Ctrl and Alt are still down from above, so B alone is enough to make this a shortcut.
  PostMessageA(f.Handle(), WM_KEYDOWN, 'B', 1);
  Pump();
  EXPECT_EQ(std::vector<std::string>{"Shortcut refused again"}, caught.messages);
  EXPECT_EQ(2, host.CallCount("IPTManager.ProcessShortcut"));
}

TEST_F(BaseChild, HelpRequestsPassOnlyAsTheHostsFilterAllows) {
  WatchedForm& f = Dock();
  BitButton& button = f.Make<BitButton>();
  button.SetName("button");
  button.SetParent(&f);
  // The viewer is expected to receive this number, the button's own, whatever ID the request
  // carries; the ID matters to the filter.
  button.SetHelpContext(4711);
  std::vector<DWORD> shown;
  // The viewer belongs to the whole application, so the previous one is kept and put back at the
  // end.
  const auto previous =
      Application::SetHelpViewer([&](const std::string&, DWORD context) { shown.push_back(context); });
  f.Handle();
  // Sends one help request and tells whether the viewer was called. It clears both records first,
  // so they hold the effects of the latest request alone.
  auto request = [&](DWORD id) {
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.hItemHandle = button.Handle();
    info.dwContextId = id;
    shown.clear();
    dock->journal.clear();
    // Sent to the control under the mouse; the system passes it up to the form.
    SendMessageA(button.Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    return !shown.empty();
  };
  struct Case {
    const char* name;
    LONG filter;
    DWORD id;
    bool passes;
    LONG filterAfter;
    std::vector<std::string> calls;
  };
  const std::string get = "GetHelpContextFilter", reset = "SetHelpContextFilter(0)";
  // A filter of 0 takes two reads, any other here three. The filter is set back to 0 when it
  // differs from the requested ID, even if the request passes. So filter 5 drops request 7 but is
  // 0 afterwards, and lets the next one through.
  const Case cases[] = {
      {"filter 0, request 0", 0, 0, true, 0, {get, get}},
      {"filter 0, request 7", 0, 7, true, 0, {get, get, reset}},
      {"filter 5, request 5", 5, 5, true, 5, {get, get, get}},
      {"filter 5, request 7", 5, 7, false, 0, {get, get, get, reset}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dock->helpContextFilter = c.filter;
    EXPECT_EQ(c.passes, request(c.id));
    if (c.passes) {
      EXPECT_EQ(std::vector<DWORD>{4711}, shown);
    }
    EXPECT_EQ(c.filterAfter, dock->helpContextFilter);
    EXPECT_EQ(c.calls, dock->journal);
  }
  // After a dropped request the next one with the same ID passes.
  EXPECT_TRUE(request(7));

  // A failing filter read drops the request and reaches the user.
  dock->Fail("GetHelpContextFilter", 1, E_FAIL, L"No filter");
  // The filter is 0 by now, which would let request 7 pass as it just did; it is the failed read
  // that drops it.
  EXPECT_FALSE(request(7));
  EXPECT_EQ(std::vector<std::string>{"No filter"}, caught.messages);
  // The viewer set above refers to the local list, so it must not stay in place beyond this test.
  Application::SetHelpViewer(previous);
}

TEST_F(BaseChild, KeyDownNotificationsGoToTheFocusedControlWhoseAnswerIsTheResult) {
  WatchedForm& f = Dock();
  BitButton& first = f.Make<BitButton>();
  first.SetParent(&f);
  BitButton& second = f.Make<BitButton>();
  second.SetParent(&f);
  second.SetLeft(100);
  f.Handle();
  // The notifications below are sent to the form's window, and the focus decides which control
  // answers them.
  first.SetFocus();
  ASSERT_TRUE(first.Focused());

  // Tab: the focused button moves the focus on and answers that it took the key.
  EXPECT_EQ(1, SendMessageA(f.Handle(), CN_KEYDOWN, VK_TAB, 1));
  EXPECT_TRUE(second.Focused());
  // A key the button does not take: its answer 0 comes back, nothing moves.
  EXPECT_EQ(0, SendMessageA(f.Handle(), CN_KEYDOWN, 'X', 1));
  EXPECT_TRUE(second.Focused());

  // With the focus on the form itself the form's own handling answers: Tab goes to the
  // first control.
  SetFocus(f.Handle());
  // The next two expectations mean something only if the form's own window really has the focus
  // and no button.
  ASSERT_EQ(f.Handle(), GetFocus());
  EXPECT_EQ(1, SendMessageA(f.Handle(), CN_KEYDOWN, VK_TAB, 1));
  EXPECT_TRUE(first.Focused());
}

// ------------------------------------------------------------------------- failures ---

TEST_F(BaseChild, AFailingContainerDuringConstructionBuildsNoForm) {
  // The failure is a function because it is armed in its own round, right before the form is
  // built; armed earlier, it would strike another case.
  struct Case {
    const char* name;
    std::function<void()> fail;
    std::string message;
  };
  const Case cases[] = {
      {"GetContainer", [&] { dock->Fail("GetContainer", 1, E_FAIL, L"No container."); }, "No container"},
      {"IPTContainer.Window", [&] { host.FailCall("IPTContainer.Window", 1, E_ACCESSDENIED, L"No window"); },
       "No window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.fail();
    try {
      Dock();
      ADD_FAILURE() << "no exception";
    } catch (const EOleException& e) {
      EXPECT_EQ(c.message, e.Message());
    }
    EXPECT_EQ(nullptr, form.get());
    // A form that fails halfway must give back the reference it took to the dock form.
    EXPECT_EQ(0, dock->References());
    EXPECT_TRUE(ClientWindows().empty());
  }
}

TEST_F(BaseChild, AFailureWhileMakingTheWindow) {
  WatchedForm& f = Dock();
  // The container cannot be reached: no window.
  dock->Fail("GetContainer", 1, E_FAIL, L"Container gone");
  // The failure strikes once, at the first question for the container, before any window is made.
  // The form stays usable, and the next Handle() tries again.
  EXPECT_THROW(f.Handle(), EOleException);
  EXPECT_FALSE(f.HandleAllocated());
  EXPECT_TRUE(ClientWindows().empty());

  // The container refuses the handle: the window made stays, unsized.
  host.FailCall("IPTContainer.SetClientWindow", 1, E_FAIL, L"Refused");
  // Cleared so that the zero at the end shows that no alignment was asked for after the refusal.
  f.alignRequests = 0;
  try {
    f.Handle();
    ADD_FAILURE() << "no exception";
  } catch (const EOleException& e) {
    EXPECT_EQ("Refused", e.Message());
  }
  // Checked first, since the Handle() calls below would make a new window if this one had not
  // stayed.
  ASSERT_TRUE(f.HandleAllocated());
  EXPECT_EQ(ContainerWindow(), GetParent(f.Handle()));
  RECT r{};
  GetWindowRect(f.Handle(), &r);
  // 427 x 273 is the size from the form's resource: the refusal came before the step that fits the
  // window to the container.
  EXPECT_EQ(427, r.right - r.left);
  EXPECT_EQ(273, r.bottom - r.top);
  EXPECT_EQ(0, f.alignRequests);
}

TEST_F(BaseChild, AFailureDuringAlignmentLeavesTheGuardDownAndTheSizeAlone) {
  WatchedForm& f = Dock();
  f.Handle();
  SetWindowPos(ContainerWindow(), nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Armed after the window was made, as making it asks for the container's window too and would
  // use up the failure.
  host.FailCall("IPTContainer.Window", 1, E_FAIL, L"Window unknown");
  RECT before{};
  GetWindowRect(f.Handle(), &before);
  EXPECT_THROW(f.RequestAlign(), EOleException);
  // The exception must lower the guard on its way out, or the form would never align again.
  EXPECT_FALSE(f.FAligning);
  RECT after{};
  GetWindowRect(f.Handle(), &after);
  EXPECT_TRUE(EqualRect(&before, &after));
  // The next request works.
  f.RequestAlign();
  RECT client{};
  GetClientRect(ContainerWindow(), &client);
  EXPECT_EQ(client.right, WindowRectIn(f.Handle(), ContainerWindow()).right);

  // A container window whose rectangle cannot be read leaves the size alone.
  auto other = host.CreateContainer();
  HWND otherWindow = nullptr;
  other->Window(&otherWindow);
  dock->SetContainer(other);
  DestroyWindow(otherWindow);
  GetWindowRect(f.Handle(), &before);
  f.positionChanges = 0;
  EXPECT_NO_THROW(f.RequestAlign());
  // With no rectangle to go by, the form must not even try to move, so not a single message is
  // expected.
  EXPECT_EQ(0, f.positionChanges);
  GetWindowRect(f.Handle(), &after);
  EXPECT_TRUE(EqualRect(&before, &after));
  // The form is freed in TearDown and reports to the container it finds then; that should be the
  // one whose window still exists.
  dock->SetContainer(container);
}

TEST_F(BaseChild, AFailureWhileDestroyingTheWindow) {
  WatchedForm& f = Dock();
  const HWND first = f.Handle();
  host.FailCall("IPTContainer.SetClientWindow", 1, E_FAIL, L"Not now");
  // The window is destroyed before the container is told, so the refusal is raised when the window
  // is already gone and does not bring it back.
  EXPECT_THROW(f.DestroyHandle(), EOleException);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_FALSE(f.HandleAllocated());

  // A window the system will not destroy (asked from another thread): its error comes out of
  // the destruction and the container is not told 0.
  const HWND second = f.Handle();
  // Taken after the second window was reported, so any further entry would come from the failed
  // destruction.
  const size_t told = ClientWindows().size();
  std::string message;
  // DestroyWindow works only in the thread that made the window. The exception is caught inside
  // the thread, because one that escaped would end the program, and only its text is carried out.
  std::thread([&] {
    try {
      f.DestroyHandle();
    } catch (const EOSError& e) {
      message = e.Message();
    }
  }).join();
  EXPECT_FALSE(message.empty());
  EXPECT_TRUE(IsWindow(second));
  EXPECT_TRUE(f.HandleAllocated());
  EXPECT_EQ(told, ClientWindows().size());
}

}  // namespace
