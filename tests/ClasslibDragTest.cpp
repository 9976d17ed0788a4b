// Automatic dragging between controls, driven by the mouse messages a user's drag makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/Drag.h"
#include "classlib/Forms.h"
#include "classlib/StdControls.h"
#include "tests/support/ClasslibSupport.h"
#include "tests/support/OwnDesktop.h"

using namespace classlib;
using testsupport::CaughtExceptions;

namespace {

class Source : public StaticText {
 public:
  // Has to be set before a drag can end, since EndDrag uses it without a check. SetUp points it at
  // the fixture's vector.
  std::vector<std::string>* events = nullptr;
  // Records how the drag ended. A null target means that nothing took the drop and gives "end
  // none"; otherwise the entry holds the target's name and the point in the target's coordinates.
  void EndDrag(Control* target, int x, int y) override {
    events->push_back(
        "end " + (target ? target->Name() + " " + std::to_string(x) + "," + std::to_string(y) : std::string("none")));
  }
};

const char* StateName(DragState s) {
  switch (s) {
    case DragState::Enter:
      return "enter";
    case DragState::Leave:
      return "leave";
    case DragState::Move:
      return "move";
  }
  // Reached only by a value outside the three named states.
  return "?";
}

struct Dragging : ::testing::Test {
  CaughtExceptions caught;
  std::vector<std::string> events;
  Owned<Form> form = MakeOwned<Form>();
  // Plain pointers to controls the form owns; they are valid as long as the form is.
  Source* source = nullptr;
  StaticText* accepting = nullptr;
  StaticText* refusing = nullptr;

  void SetUp() override {
    form->SetBorderStyle(BorderStyle::None);
    // The drag finds its target under the pointer on the screen, so the form lies on the desktop.
    // Under Wine the desktop's size is the wineserver's, shared by all its programs whatever their
    // own X screens: it need not be this program's 1280x1024 (it has been 1024x768), hence the
    // form keeps near the desktop's top left corner.
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    form->SetBounds(desktop.left + 40, desktop.top + 40, 400, 200);
    source = &Place<Source>("source", 10, 10);
    source->events = &events;
    // In automatic mode the mouse press itself sets the drag going, so the tests need no call to
    // begin one.
    source->SetDragMode(DragMode::Automatic);
    accepting = &Place<StaticText>("accepting", 150, 10);
    refusing = &Place<StaticText>("refusing", 150, 100);
    for (StaticText* target : {accepting, refusing}) {
      // Both targets get the same handlers, and the sender tells them apart. Each call is recorded
      // with its state and point, so a test can compare the whole course of a drag with one list.
      target->OnDragOver = [this](Control& sender, Control& from, int x, int y, DragState state, bool& accept) {
        events.push_back(sender.Name() + " " + StateName(state) + " " + std::to_string(x) + "," + std::to_string(y) +
                         " from " + from.Name());
        // Only this answer distinguishes the two targets: the refusing one still hears enter and
        // leave but never receives a drop.
        accept = &sender == accepting;
      };
      target->OnDragDrop = [this](Control& sender, Control& from, int x, int y) {
        events.push_back("drop on " + sender.Name() + " " + std::to_string(x) + "," + std::to_string(y) + " from " +
                         from.Name());
      };
    }
    ShowWindow(form->Handle(), SW_SHOWNOACTIVATE);
    // Topmost, because a window of another program lying over the form would otherwise be found
    // under the pointer in place of the targets.
    SetWindowPos(form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RECT placed{}, onDesktop{};
    GetWindowRect(form->Handle(), &placed);
    // The part of the form that lies on the desktop equals the form itself only if nothing sticks
    // out. A failure here explains itself, where a target not found in mid-drag would be hard to
    // trace.
    ASSERT_TRUE(IntersectRect(&onDesktop, &placed, &desktop) && EqualRect(&onDesktop, &placed))
        << "the form (" << placed.left << "," << placed.top << ")-(" << placed.right << "," << placed.bottom
        << ") is not wholly on the desktop (" << desktop.left << "," << desktop.top << ")-(" << desktop.right << ","
        << desktop.bottom << ")";
  }
  // Automatic sizing is switched off before the bounds and the caption are set. Otherwise the text
  // could change the 100 by 40 size on which the points used by the tests depend.
  template <class T>
  T& Place(const std::string& name, int left, int top) {
    T& c = form->Make<T>();
    c.SetName(name);
    c.SetParent(form.get());
    c.SetAutoSize(false);
    c.SetBounds(left, top, 100, 40);
    c.SetCaption(name);
    return c;
  }
  // A mouse message at a point of a control's client area, as the source's window (which has
  // the mouse while a drag goes) receives it.
  void Mouse(UINT msg, Control& over, int x, int y) {
    // The point goes through screen coordinates into those of the source. With the source at 10,10
    // and the accepting control at 150,10, the point 12,7 of the latter arrives as 152,7.
    const POINT p = source->ScreenToClient(over.ClientToScreen({x, y}));
    // The left button counts as held in every message but its own release. The casts through short
    // and WORD would carry a negative coordinate in 16 bits without spilling into the other half.
    SendMessageA(source->Handle(), msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                 MAKELPARAM(static_cast<WORD>(static_cast<short>(p.x)), static_cast<WORD>(static_cast<short>(p.y))));
  }
};

TEST_F(Dragging, PressAndMoveStartsADragThatDropsOnAnAcceptingControl) {
  // Makes sure that the target really is found on the screen, so that a later failure points at
  // the drag and not at the placing of the windows.
  ASSERT_EQ(accepting, DragManager::ControlAt(accepting->ClientToScreen({5, 5})));
  // The press alone only makes a drag pending. It already captures the mouse, so that moves
  // outside the source still reach the source's window.
  Mouse(WM_LBUTTONDOWN, *source, 5, 5);
  EXPECT_TRUE(DragManager::Pending());
  EXPECT_EQ(source->Handle(), GetCapture());
  Mouse(WM_MOUSEMOVE, *source, 6, 6);  // less than the drag distance
  EXPECT_FALSE(DragManager::Dragging());
  EXPECT_TRUE(events.empty());

  // This one message both starts the drag and enters the target, as the first recorded entry
  // shows.
  Mouse(WM_MOUSEMOVE, *accepting, 12, 7);
  EXPECT_TRUE(DragManager::Dragging());
  EXPECT_EQ(source, DragManager::Source());
  EXPECT_EQ(accepting, DragManager::Target());
  Mouse(WM_MOUSEMOVE, *accepting, 20, 8);
  Mouse(WM_MOUSEMOVE, *refusing, 3, 4);
  Mouse(WM_MOUSEMOVE, *accepting, 25, 9);
  Mouse(WM_LBUTTONUP, *accepting, 30, 9);
  // A leave is reported in the coordinates of the control being left. Point 3,4 of the refusing
  // control is 100 + 4 - 10 = 94 down in the accepting one, and 25,9 of the accepting control is
  // 10 + 9 - 100 = -81 in the refusing one. The release first brings a move to its own point and
  // then the drop.
  EXPECT_EQ(
      (std::vector<std::string>{
          "accepting enter 12,7 from source", "accepting move 20,8 from source", "accepting leave 3,94 from source",
          "refusing enter 3,4 from source", "refusing leave 25,-81 from source", "accepting enter 25,9 from source",
          "accepting move 30,9 from source", "drop on accepting 30,9 from source", "end accepting 30,9"}),
      events);
  EXPECT_FALSE(DragManager::Dragging());
  EXPECT_NE(source->Handle(), GetCapture());
  EXPECT_TRUE(caught.messages.empty());
}

TEST_F(Dragging, AReleaseOverARefusingControlOrNowhereDropsNothing) {
  Mouse(WM_LBUTTONDOWN, *source, 5, 5);
  Mouse(WM_MOUSEMOVE, *refusing, 10, 10);
  Mouse(WM_LBUTTONUP, *refusing, 10, 10);
  // A refusing target is told of the leave, not of a drop, and the source hears that there was no
  // target.
  EXPECT_EQ(
      (std::vector<std::string>{"refusing enter 10,10 from source", "refusing leave 10,10 from source", "end none"}),
      events);

  // Over the form itself, which takes no drags.
  events.clear();
  Mouse(WM_LBUTTONDOWN, *source, 5, 5);
  // The point 300,180 lies inside the form but beyond both targets, which end at 250 across. No
  // control handler is called, and the source still gets its end.
  Mouse(WM_MOUSEMOVE, *form, 300, 180);
  Mouse(WM_LBUTTONUP, *form, 300, 180);
  EXPECT_EQ(std::vector<std::string>{"end none"}, events);
}

TEST_F(Dragging, EscapeOrTheRightButtonCancels) {
  // The casts give both messages one type, which the braced list needs.
  for (UINT cancel : {UINT(WM_KEYDOWN), UINT(WM_RBUTTONDOWN)}) {
    events.clear();
    Mouse(WM_LBUTTONDOWN, *source, 5, 5);
    Mouse(WM_MOUSEMOVE, *accepting, 12, 7);
    // The key is sent to the source's window, the one that has the mouse while the drag goes on.
    if (cancel == WM_KEYDOWN) SendMessageA(source->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    else Mouse(WM_RBUTTONDOWN, *accepting, 12, 7);
    EXPECT_FALSE(DragManager::Dragging());
    // The user still lets go of the button after cancelling. This late release must add neither a
    // drop nor a second end.
    Mouse(WM_LBUTTONUP, *accepting, 12, 7);
    EXPECT_EQ(
        (std::vector<std::string>{"accepting enter 12,7 from source", "accepting leave 12,7 from source", "end none"}),
        events);
  }
}

TEST_F(Dragging, AReleaseBeforeTheMouseMovedFarEnoughIsNoDrag) {
  Mouse(WM_LBUTTONDOWN, *source, 5, 5);
  // One pixel from the press, so the drag is still only pending when the button goes up.
  Mouse(WM_LBUTTONUP, *source, 6, 5);
  EXPECT_FALSE(DragManager::Pending());
  EXPECT_FALSE(DragManager::Dragging());
  EXPECT_NE(source->Handle(), GetCapture());
  // Looks only for drops. Whether the source hears an end for a drag that never began is left open
  // here.
  for (const std::string& e : events) EXPECT_EQ(std::string::npos, e.find("drop")) << e;
}

TEST_F(Dragging, AFailingDropHandlerReachesTheUserAndEndsTheDrag) {
  // Takes the place of the recording handler, so no "drop on" entry is expected in this test.
  accepting->OnDragDrop = [](Control&, Control&, int, int) { throw Exception("Drop failed"); };
  Mouse(WM_LBUTTONDOWN, *source, 5, 5);
  Mouse(WM_MOUSEMOVE, *accepting, 12, 7);
  Mouse(WM_LBUTTONUP, *accepting, 12, 7);
  // The exception ends up with the application, as for any other event, and does not come out of
  // SendMessage.
  EXPECT_EQ(std::vector<std::string>{"Drop failed"}, caught.messages);
  EXPECT_FALSE(DragManager::Dragging());
  // The source is told the end with the target's name although the drop failed: the target had
  // accepted, and only its handler threw.
  EXPECT_EQ("end accepting 12,7", events.back());
}

}  // namespace
