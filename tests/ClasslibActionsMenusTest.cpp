// Actions, the controls and menu items linked to them, and popup menus opened by right clicks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/Actions.h"
#include "classlib/Forms.h"
#include "classlib/ImageList.h"
#include "classlib/Menus.h"
#include "classlib/Panels.h"
#include "classlib/StdControls.h"
#include "tests/support/ClasslibSupport.h"

using namespace classlib;
using testsupport::CaughtExceptions;
using testsupport::MenuChoice;
using testsupport::Pump;

namespace {

// Holds up to 255 characters; a longer text is cut. The buffer starts zeroed, so a window without
// text gives an empty string.
std::string WindowText(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The form is declared last and so destroyed first, while the list that its actions write to and
// the exception catcher are still there.
struct ActionsAndMenus : ::testing::Test {
  CaughtExceptions caught;
  std::vector<std::string> ran;
  Owned<Form> form = MakeOwned<Form>();

  // The component belongs to the form and lives until the form goes or frees it; the tests hold
  // plain references.
  template <class T>
  T& Make(const std::string& name) {
    T& c = form->Make<T>();
    c.SetName(name);
    return c;
  }
  // Adds the place on the screen: the parent shows the control, but the form still owns it.
  template <class T>
  T& Child(const std::string& name, WinControl& parent) {
    T& c = Make<T>(name);
    c.SetParent(&parent);
    return c;
  }
  // The name logged is that of the sender, so it tells whether a handler was run for the action or
  // for the control that was clicked.
  Action& MakeAction(const std::string& name, const std::string& caption, bool enabled = true) {
    Action& a = Make<Action>(name);
    a.SetCaption(caption);
    a.SetEnabled(enabled);
    a.OnExecute = [this](Component& sender) { ran.push_back(sender.Name()); };
    return a;
  }
  // A quick borderless window on the screen.
  void Show() {
    form->SetBorderStyle(BorderStyle::None);
    form->SetBounds(50, 50, 300, 200);
    // Shows the window without activating it, so the test does not take the focus from other
    // windows.
    ShowWindow(form->Handle(), SW_SHOWNOACTIVATE);
  }
  // A right click as the mouse makes it, at a point of the control's client area.
  static void RightClick(WinControl& c, int x = 3, int y = 3) {
    // Sent, not posted: the menu has opened and closed again by the time this returns. The command
    // chosen waits in the queue until Pump.
    SendMessageA(c.Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
    SendMessageA(c.Handle(), WM_RBUTTONUP, 0, MAKELPARAM(x, y));
  }
};

TEST_F(ActionsAndMenus, ALinkedButtonFollowsItsActionAndExecutesIt) {
  Action& run = MakeAction("ActRun", "&Run", false);
  BitButton& button = Child<BitButton>("BitBtn1", *form);
  button.SetAction(&run);
  Show();
  EXPECT_EQ("&Run", WindowText(button.Handle()));
  EXPECT_FALSE(IsWindowEnabled(button.Handle()));

  // A click on a disabled button does nothing.
  SendMessageA(button.Handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(ran.empty());

  // Changed after the link and after the window was made, so the button has to pass the change on
  // to its living window.
  run.SetEnabled(true);
  run.SetCaption("Run &again");
  EXPECT_TRUE(IsWindowEnabled(button.Handle()));
  EXPECT_EQ("Run &again", WindowText(button.Handle()));
  SendMessageA(button.Handle(), BM_CLICK, 0, 0);
  // The action is the sender, not BitBtn1, although the button was clicked.
  EXPECT_EQ(std::vector<std::string>{"ActRun"}, ran);

  // A disabled action does not run even when asked directly.
  run.SetEnabled(false);
  EXPECT_FALSE(run.Execute());
  EXPECT_EQ(1u, ran.size());

  // A freed action leaves the button alone.
  form->Free(run);
  // The link must be cleared when the action goes, or the next click would reach a freed object.
  EXPECT_EQ(nullptr, button.GetAction());
  SendMessageA(button.Handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(caught.messages.empty());
}

TEST_F(ActionsAndMenus, ARightClickOpensTheControlsMenuWithItsActionsAndRemembersTheControl) {
  ImageList& images = Make<ImageList>("ImageList1");
  images.AddPictures("TESTPICTURES");
  Action& del = MakeAction("actDelete", "&Delete", false);
  del.SetImageIndex(1);
  Action& load = MakeAction("ActLoad", "&Load Zentrel");
  load.SetHint("Load Zentrel");
  load.SetImageIndex(2);
  Action& plain = MakeAction("actPlain", "Plain");  // no image
  PopupMenu& menu = Make<PopupMenu>("PopupMenu1");
  menu.SetImages(&images);
  for (Action* a : {&del, &load, &plain}) {
    // The items are named after their actions, such as actDelete1, so the names logged below show
    // that the action ran and not the item.
    MenuItem& item = Make<MenuItem>(a->Name() + "1");
    item.SetAction(a);
    menu.Items().Add(item);
  }
  StaticText& start = Child<StaticText>("StaticText1", *form);
  StaticText& end = Child<StaticText>("StaticText2", *form);
  end.SetLeft(150);
  start.SetPopupMenu(&menu);
  end.SetPopupMenu(&menu);
  Show();

  // Plays the user: it records each menu shown and picks the entry with this caption. It has to be
  // in place before the click that opens the menu.
  MenuChoice choice("&Delete");
  RightClick(start);
  ASSERT_EQ(1u, choice.shown.size());
  const auto& entries = choice.shown[0];
  ASSERT_EQ(3u, entries.size());
  EXPECT_EQ("&Delete", entries[0].caption);
  EXPECT_FALSE(entries[0].enabled);
  EXPECT_TRUE(entries[0].hasBitmap);
  EXPECT_EQ("&Load Zentrel", entries[1].caption);
  EXPECT_TRUE(entries[1].enabled);
  EXPECT_FALSE(entries[2].hasBitmap);
  EXPECT_EQ(&start, menu.PopupComponent());
  // The click was given in client coordinates, 3, 3, and the menu must open at that same point in
  // screen coordinates.
  POINT expected = start.ClientToScreen({3, 3});
  EXPECT_EQ(expected.x, choice.points[0].x);
  EXPECT_EQ(expected.y, choice.points[0].y);
  // Lets a wrongly queued command arrive; without this the empty list would prove nothing.
  Pump();
  EXPECT_TRUE(ran.empty()) << "a disabled entry chooses nothing";

  // Enabled now: the menu opened over the end field runs the action through WM_COMMAND.
  del.SetEnabled(true);
  RightClick(end);
  EXPECT_EQ(&end, menu.PopupComponent());
  // The entry must be read afresh from the action at each opening, since the action was enabled
  // after the first one.
  EXPECT_TRUE(choice.shown.back()[0].enabled);
  EXPECT_TRUE(ran.empty()) << "the command comes through the queue";
  Pump();
  EXPECT_EQ(std::vector<std::string>{"actDelete"}, ran);
  // The menu keeps the component it was opened for until it opens again.
  EXPECT_EQ(&end, menu.PopupComponent());

  choice.Choose("Plain");
  RightClick(start);
  Pump();
  EXPECT_EQ((std::vector<std::string>{"actDelete", "actPlain"}), ran);
  EXPECT_EQ(&start, menu.PopupComponent());
}

TEST_F(ActionsAndMenus, AControlWithoutMenuPassesTheRightClickToItsParent) {
  Panel& panel = Child<Panel>("Panel1", *form);
  panel.SetBounds(0, 0, 200, 100);
  StaticText& text = Child<StaticText>("StaticText1", panel);
  PopupMenu& menu = Make<PopupMenu>("PopupMenu1");
  MenuItem& item = Make<MenuItem>("Item1");
  item.SetCaption("Item");
  // An item without an action runs its own handler, and the sender is then the item itself.
  item.OnClick = [&](Component& sender) { ran.push_back(sender.Name()); };
  menu.Items().Add(item);
  panel.SetPopupMenu(&menu);
  Show();
  MenuChoice choice("Item");
  RightClick(text);
  Pump();
  // The component remembered is the panel, whose menu it is, and not the text that was clicked.
  EXPECT_EQ(&panel, menu.PopupComponent());
  EXPECT_EQ(std::vector<std::string>{"Item1"}, ran);
}

TEST_F(ActionsAndMenus, AnExceptionFromAMenuCommandReachesTheUser) {
  Action& bad = Make<Action>("actBad");
  bad.SetCaption("Bad");
  bad.OnExecute = [](Component&) { throw Exception("Could not do it"); };
  PopupMenu& menu = Make<PopupMenu>("PopupMenu1");
  MenuItem& item = Make<MenuItem>("Bad1");
  item.SetAction(&bad);
  menu.Items().Add(item);
  StaticText& text = Child<StaticText>("StaticText1", *form);
  text.SetPopupMenu(&menu);
  Show();
  MenuChoice choice("Bad");
  RightClick(text);
  Pump();
  // The handler throws inside Pump, while the queued command runs. The exception must end up as a
  // message to the user and not leave the message loop.
  EXPECT_EQ(std::vector<std::string>{"Could not do it"}, caught.messages);
}

TEST_F(ActionsAndMenus, MenuItemsGoWithTheirMenuOrAlone) {
  PopupMenu& menu = Make<PopupMenu>("PopupMenu1");
  MenuItem& first = Make<MenuItem>("First");
  MenuItem& sub = Make<MenuItem>("Sub");
  MenuItem& inner = Make<MenuItem>("Inner");
  first.SetCaption("First");
  sub.SetCaption("More");
  inner.SetCaption("Inner");
  menu.Items().Add(first);
  menu.Items().Add(sub);
  sub.Add(inner);
  // Inner hangs under Sub, so its menu is found by going up through the parent item.
  EXPECT_EQ(&menu, inner.Menu());
  // No entry has this caption, so the menu is recorded and nothing is chosen.
  MenuChoice choice("none");
  menu.Popup(10, 10);
  ASSERT_EQ(1u, choice.shown.size());
  ASSERT_EQ(2u, choice.shown[0].size());
  EXPECT_EQ("More", choice.shown[0][1].caption);
  // A freed item leaves its menu, and its command no longer leads to it.
  const UINT command = first.Command();
  // The command number was read beforehand, as the item cannot be asked once it is freed.
  form->Free(first);
  EXPECT_EQ(1u, menu.Items().Count());
  EXPECT_EQ(nullptr, MenuItem::FromCommand(command));
  // A freed menu leaves its items without one.
  form->Free(menu);
  // The form owns the items, so they outlive their menu and may still be asked. Inner must notice
  // the loss although the menu was two levels above it.
  EXPECT_EQ(nullptr, inner.Menu());
}

}  // namespace
