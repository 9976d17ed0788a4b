// Controls and their system windows, alignment, key routing and the window-procedure boundary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "classlib/Panels.h"
#include "classlib/StdControls.h"
#include "tests/support/ClasslibSupport.h"

using namespace classlib;
using testsupport::CaughtExceptions;
using testsupport::Pump;
using testsupport::RectInParent;

namespace {

// A control that writes down the steps of its window's life.
class Probe : public WinControl {
 public:
  // Keeps the journal by reference, so the vector has to outlive the control. The bounds are set
  // here so that a probe has a size of 50 by 20 before any window exists; a test may still change
  // them.
  explicit Probe(std::vector<std::string>& journal) : journal_(journal) { SetBounds(0, 0, 50, 20); }
  // Read only while CreateParams runs, so it has to be set before the first call of Handle; a
  // later change would show only in a window made anew.
  DWORD extraStyle = 0;

 protected:
  // The base class fills the structure first and the extra bits are or-ed on top. In the other
  // order the base could overwrite them.
  void CreateParams(classlib::CreateParams& params) override {
    WinControl::CreateParams(params);
    params.style |= extraStyle;
    journal_.push_back("params " + Name());
  }
  // Writes after the base call, so a "created" entry means that this control's window creation has
  // returned. The journal can then show that a parent was finished before its child began.
  void CreateWindowHandle(const classlib::CreateParams& params) override {
    WinControl::CreateWindowHandle(params);
    journal_.push_back("created " + Name());
  }
  // Writes before the base call. The tests expect "destroy inner" ahead of "destroy outer", which
  // therefore shows that the children are dealt with before the parent's own DestroyWindowHandle
  // is entered.
  void DestroyWindowHandle() override {
    journal_.push_back("destroy " + Name());
    WinControl::DestroyWindowHandle();
  }

 private:
  std::vector<std::string>& journal_;
};

struct FormWithControls : ::testing::Test {
  std::vector<std::string> journal;  // outlives the form, whose controls write to it
  // Declared before the form, and so destroyed after it: what is caught while the form goes down
  // still has a place to land.
  CaughtExceptions caught;
  Owned<Form> form = MakeOwned<Form>();

  // A framed form, or one without frame that can be shown quickly (a framed window costs the
  // display two seconds to take down again).
  Form& MakeForm(int clientWidth, int clientHeight, BorderStyle border = BorderStyle::Single) {
    // The client size is set last because it replaces the 100 by 100 outer size from SetBounds. It
    // also comes after the border style, since the frame decides how much larger than its client
    // area the window must be.
    form->SetName("TestForm");
    form->SetBorderStyle(border);
    form->SetBounds(40, 40, 100, 100);
    form->SetClientWidth(clientWidth);
    form->SetClientHeight(clientHeight);
    return *form;
  }
  // Asking for Handle makes the window if there is none yet. SW_SHOWNOACTIVATE shows it without
  // making it the active window.
  void ShowQuietly() { ShowWindow(form->Handle(), SW_SHOWNOACTIVATE); }
  // The form makes the component whatever its parent is, so a control inside another one is still
  // found and freed through the form. The arguments are forwarded, so a journal passed as an
  // lvalue binds to the fixture's own vector instead of a copy.
  template <class T, class... A>
  T& Add(WinControl& parent, const std::string& name, A&&... args) {
    T& c = form->Make<T>(std::forward<A>(args)...);
    c.SetName(name);
    c.SetParent(&parent);
    return c;
  }
};

TEST_F(FormWithControls, WindowsAreMadeOnDemandUnderTheirParentsAndComeBackAfterDestruction) {
  MakeForm(300, 200);
  Probe& outer = Add<Probe>(*form, "outer", journal);
  Probe& inner = Add<Probe>(outer, "inner", journal);
  // Giving a control a name, bounds and a parent must not make a window. HandleAllocated only
  // looks, whereas Handle would create what the test wants to find missing.
  EXPECT_FALSE(form->HandleAllocated());
  EXPECT_FALSE(inner.HandleAllocated());

  // Asking the innermost control for its window makes the whole chain, parents first.
  HWND innerWindow = inner.Handle();
  ASSERT_TRUE(IsWindow(innerWindow));
  EXPECT_EQ(outer.Handle(), GetParent(innerWindow));
  EXPECT_EQ(form->Handle(), GetParent(outer.Handle()));
  EXPECT_EQ(&inner, WinControl::FromHandle(innerWindow));
  // Each control's pair is complete before the next one starts, because a child window needs its
  // parent's handle at creation.
  EXPECT_EQ((std::vector<std::string>{"params outer", "created outer", "params inner", "created inner"}), journal);

  // Destroying a parent's window takes the children's first; they come back with it.
  journal.clear();
  // The handle is saved before the destruction, since calling Handle afterwards would make a new
  // window and hide the effect.
  HWND outerWindow = outer.Handle();
  outer.DestroyHandle();
  EXPECT_EQ((std::vector<std::string>{"destroy inner", "destroy outer"}), journal);
  EXPECT_FALSE(IsWindow(innerWindow));
  EXPECT_FALSE(IsWindow(outerWindow));
  EXPECT_FALSE(inner.HandleAllocated());
  EXPECT_TRUE(form->HandleAllocated());

  // Only the outer control is asked for its window. The inner one is then checked with
  // HandleAllocated, as Handle would create the window itself and prove nothing.
  outer.HandleNeeded();
  ASSERT_TRUE(inner.HandleAllocated());
  EXPECT_EQ(outer.Handle(), GetParent(inner.Handle()));

  // A window the system destroys (its parent went) leaves the control without one.
  DestroyWindow(form->Handle());
  // The form's window was destroyed by a direct system call, not through DestroyHandle, so the
  // controls can learn of it only from the messages their windows receive. All three levels must
  // have forgotten their handles.
  EXPECT_FALSE(form->HandleAllocated());
  EXPECT_FALSE(outer.HandleAllocated());
  EXPECT_FALSE(inner.HandleAllocated());
  EXPECT_TRUE(caught.messages.empty());
}

// Style, bounds and visibility are all set before the window exists and must arrive with its
// creation. Only the last step changes a control whose window is already there.
TEST_F(FormWithControls, CreateParamsShapeTheSystemWindow) {
  MakeForm(300, 200);
  Probe& probe = Add<Probe>(*form, "probe", journal);
  probe.extraStyle = WS_BORDER;
  probe.SetBounds(7, 9, 60, 30);
  probe.SetVisible(false);
  HWND window = probe.Handle();
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  EXPECT_TRUE(style & WS_BORDER);
  EXPECT_TRUE(style & WS_CHILD);
  EXPECT_FALSE(style & WS_VISIBLE);
  // The rectangle is relative to the parent, so left and top can be compared with the values given
  // to SetBounds. Width and height come from differences: 67 - 7 = 60 and 39 - 9 = 30.
  const RECT r = RectInParent(window);
  EXPECT_EQ(7, r.left);
  EXPECT_EQ(9, r.top);
  EXPECT_EQ(60, r.right - r.left);
  EXPECT_EQ(30, r.bottom - r.top);
  probe.SetVisible(true);
  // WS_VISIBLE is the window's own flag. It is set here although the form was never shown, which
  // is why the test reads the style and does not call IsWindowVisible.
  EXPECT_TRUE(GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(FormWithControls, FreeingAControlDestroysItsWindowAndLeavesItsParent) {
  MakeForm(300, 200);
  Probe& probe = Add<Probe>(*form, "probe", journal);
  // Taken before the control is freed: the reference is dead after Free, and only the plain handle
  // can still be asked about.
  HWND window = probe.Handle();
  EXPECT_EQ(1u, form->ControlCount());
  // Freeing has to undo three ties: the system window, the place in the parent's list of controls
  // and the name in the owner's list of components. The checks below take them in that order.
  form->Free(probe);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(0u, form->ControlCount());
  EXPECT_EQ(nullptr, form->FindComponent("probe"));
}

// Carries the question into the enumeration and the answer out of it. The atom stays 0 when no
// property holds the value.
struct FoundProperty {
  void* value;
  ATOM atom = 0;
};

// Looks for the property whose data equals the wanted value. TRUE asks the system for the next
// property and FALSE ends the enumeration at the first match.
BOOL CALLBACK FindPropertyOf(HWND, LPSTR name, HANDLE data, ULONG_PTR found) {
  auto& f = *reinterpret_cast<FoundProperty*>(found);
  if (data != f.value) return TRUE;
  // The system passes a property's name either as a text or as an atom in the place of the
  // pointer. Both are brought to an atom, so the caller can use the same mark on another window.
  f.atom = IS_INTRESOURCE(name) ? static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name)) : GlobalFindAtomA(name);
  return FALSE;
}

TEST_F(FormWithControls, AWindowOfAnotherProcessIsNoControlEvenWithTheSameMark) {
  // Another process with this library at the same address marks its windows alike: a drag over
  // such a window must not take it for one of ours.
  MakeForm(300, 200);
  Probe& probe = Add<Probe>(*form, "probe", journal);
  // The cast fixes which address is compared, that of the WinControl part. Without it the
  // conversion to void* would take the address of the Probe, which need not be the same.
  FoundProperty mark{static_cast<WinControl*>(&probe)};
  EnumPropsExA(probe.Handle(), FindPropertyOf, reinterpret_cast<LPARAM>(&mark));
  ASSERT_NE(0, mark.atom) << "the control's window carries no mark";
  // The desktop window serves as a window of another process, and the assertion on the process id
  // makes sure of that before the rest relies on it.
  const HWND foreign = GetDesktopWindow();
  DWORD process = 0;
  GetWindowThreadProcessId(foreign, &process);
  ASSERT_NE(GetCurrentProcessId(), process) << "the desktop window belongs to this process";
  const LPCSTR name = MAKEINTATOM(mark.atom);
  // The value was not made from a control, so FromHandle and FindControl have to turn the window
  // down before they use what the property holds.
  ASSERT_TRUE(SetPropA(foreign, name, reinterpret_cast<HANDLE>(0x5A5A5A5A)));
  EXPECT_EQ(nullptr, WinControl::FromHandle(foreign));
  EXPECT_EQ(nullptr, WinControl::FindControl(foreign));
  // The desktop outlives the test, so the mark has to be taken off again.
  RemovePropA(foreign, name);
  EXPECT_EQ(&probe, WinControl::FindControl(probe.Handle()));
}

TEST_F(FormWithControls, AlignedControlsShareTheClientAreaAndFollowItsSize) {
  MakeForm(400, 300);
  Panel& top = Add<Panel>(*form, "top");
  top.SetHeight(57);
  top.SetAlign(Align::Top);
  Panel& left = Add<Panel>(*form, "left");
  left.SetWidth(80);
  left.SetAlign(Align::Left);
  Panel& rest = Add<Panel>(*form, "rest");
  rest.SetAlign(Align::Client);

  struct Expect {
    Control* c;
    RECT r;
  };
  auto check = [&](std::initializer_list<Expect> cases) {
    for (const Expect& e : cases) {
      // Reads the place of the real system window, not the control's own fields. The cast holds
      // only for window controls, so each case must name one.
      const RECT r = RectInParent(static_cast<WinControl*>(e.c)->Handle());
      EXPECT_EQ(e.r.left, r.left) << e.c->Name();
      EXPECT_EQ(e.r.top, r.top) << e.c->Name();
      EXPECT_EQ(e.r.right, r.right) << e.c->Name();
      EXPECT_EQ(e.r.bottom, r.bottom) << e.c->Name();
    }
  };
  // The top panel takes the full width of 400 and its height of 57, the left one takes 80 of what
  // is below, and the client panel gets the rest, from 80,57 to 400,300.
  check({{&top, {0, 0, 400, 57}}, {&left, {0, 57, 80, 300}}, {&rest, {80, 57, 400, 300}}});

  // The user resizes the window: the system's messages bring the layout along.
  RECT frame{};
  GetWindowRect(form->Handle(), &frame);
  // The frame keeps its thickness, so the change in outer size reaches the client area in full:
  // 400 + 100 = 500 wide and 300 - 50 = 250 high. SWP_NOMOVE makes the two zeros for the position
  // meaningless.
  SetWindowPos(form->Handle(), nullptr, 0, 0, frame.right - frame.left + 100, frame.bottom - frame.top - 50,
               SWP_NOMOVE | SWP_NOZORDER);
  check({{&top, {0, 0, 500, 57}}, {&left, {0, 57, 80, 250}}, {&rest, {80, 57, 500, 250}}});
  // The control's own fields must follow too, not only its window.
  EXPECT_EQ(500, rest.Left() + rest.Width());

  // Hiding an aligned control gives its room to the others.
  top.SetVisible(false);
  check({{&left, {0, 0, 80, 250}}, {&rest, {80, 0, 500, 250}}});
}

TEST_F(FormWithControls, AnExceptionInAHandlerGoesToTheApplicationAndTheWindowLivesOn) {
  MakeForm(200, 100, BorderStyle::None);
  BitButton& button = Add<BitButton>(*form, "button");
  int clicks = 0;
  button.OnClick = [&](Control&) {
    // Counted before the throw, so the number shows that the handler was entered even though it
    // never returns normally.
    ++clicks;
    throw Exception("The handler failed");
  };
  ShowQuietly();
  // SendMessage returns after the handler has run. The exception must be caught inside the window
  // procedure, because it may not travel through the system's code between the two.
  SendMessageA(button.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(1, clicks);
  ASSERT_EQ(1u, caught.messages.size());
  EXPECT_EQ("The handler failed", caught.messages[0]);
  // A second click shows that the first failure left the button working and that each failure is
  // reported by itself.
  SendMessageA(button.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(2, clicks);
  EXPECT_EQ(2u, caught.messages.size());
}

TEST_F(FormWithControls, AFormThatPreviewsKeysSeesThemFirstAndMaySwallowThem) {
  MakeForm(200, 100, BorderStyle::None);
  BitButton& button = Add<BitButton>(*form, "button");
  std::vector<std::string> seen;
  form->SetKeyPreview(true);
  form->OnKeyDown = [&](Component& sender, WORD& key, ShiftState) {
    seen.push_back(sender.Name() + " " + char(key));
    // The key comes by reference, and setting it to 0 is how the form swallows it: the button then
    // never hears of A.
    if (key == 'A') key = 0;
  };
  button.OnKeyDown = [&](Component& sender, WORD& key, ShiftState) { seen.push_back(sender.Name() + " " + char(key)); };
  ShowQuietly();
  button.SetFocus();
  ASSERT_TRUE(button.Focused());
  // Posted, not sent, so that the keys pass through the message loop that Pump runs.
  for (WORD key : {'A', 'B'}) PostMessageA(button.Handle(), WM_KEYDOWN, key, 1);
  Pump();
  // A stops at the form, while B is seen by the form and then by the button, which makes three
  // entries for two keys.
  EXPECT_EQ((std::vector<std::string>{"TestForm A", "TestForm B", "button B"}), seen);

  // Without preview only the control sees its keys.
  seen.clear();
  form->SetKeyPreview(false);
  PostMessageA(button.Handle(), WM_KEYDOWN, 'A', 1);
  Pump();
  EXPECT_EQ((std::vector<std::string>{"button A"}), seen);
}

TEST_F(FormWithControls, TabFromTheMessageLoopMovesTheFocusInTabOrder) {
  MakeForm(300, 100, BorderStyle::None);
  BitButton& first = Add<BitButton>(*form, "first");
  BitButton& second = Add<BitButton>(*form, "second");
  BitButton& third = Add<BitButton>(*form, "third");
  third.SetTabOrder(0);  // third, first, second
  ShowQuietly();
  first.SetFocus();
  // Posting a key message does not change the thread's key state, so Shift is written there by
  // hand; 0x80 is the bit of a key held down. The message goes to whatever has the focus at that
  // moment, so successive calls continue from one another.
  auto tab = [&](bool shift) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
    Pump();
    // Shift is let go again, or it would still count as held in the next call.
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
  };
  // With the order third, first, second the focus goes from first to second, then past the end to
  // third. Shift+Tab from third goes past the beginning, back to second.
  tab(false);
  EXPECT_TRUE(second.Focused());
  tab(false);
  EXPECT_TRUE(third.Focused());
  tab(true);
  EXPECT_TRUE(second.Focused());
  // The system's z-order follows the tab order.
  EXPECT_EQ(third.Handle(), GetWindow(form->Handle(), GW_CHILD));
  // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, so the two checks read the
  // start of the order as third, first.
  EXPECT_EQ(first.Handle(), GetWindow(third.Handle(), GW_HWNDNEXT));
}

}  // namespace
