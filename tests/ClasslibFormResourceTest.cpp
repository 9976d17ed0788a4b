// Forms built from their form resources: components by class name, properties by name,
// events bound to the form's handlers, the resource chain base first, and faults at load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/Actions.h"
#include "classlib/Dialogs.h"
#include "classlib/Forms.h"
#include "classlib/ImageList.h"
#include "classlib/Menus.h"
#include "classlib/Panels.h"
#include "classlib/StdControls.h"
#include "tests/support/ClasslibSupport.h"

using namespace classlib;

namespace {

class ResourceForm : public Form {
 public:
  // Rises in the constructor and falls in the destructor, so 0 after a failed Create shows that
  // the half-built form was destroyed.
  static inline int alive = 0;
  // Shared by every form of this class. A test that changes it has to put the two names back for
  // the tests that follow.
  static inline std::vector<std::string> chain = {"TESTBASE", "TESTDERIVED"};
  ResourceForm() { ++alive; }
  ~ResourceForm() override { --alive; }

  std::vector<std::string> calls;

  // Names the resources in the order they are read. A later one can override what an earlier one
  // set, so the base has to come first.
  void FormResources(std::vector<std::string>& names) const override { names = chain; }
  // Connects the names used in the resource text with member functions. The signature is
  // registered along with the name, and a handler can be bound only to an event of the same shape.
  void RegisterHandlers(HandlerTable& handlers) override {
    handlers.Add("BaseKeyDown", this, &ResourceForm::BaseKeyDown);
    handlers.Add("RunExecute", this, &ResourceForm::RunExecute);
    handlers.Add("DeleteExecute", this, &ResourceForm::DeleteExecute);
    handlers.Add("PlainClick", this, &ResourceForm::PlainClick);
    handlers.Add("FieldDragOver", this, &ResourceForm::FieldDragOver);
    handlers.Add("FieldDragDrop", this, &ResourceForm::FieldDragDrop);
  }

  void BaseKeyDown(Component& sender, WORD& key, ShiftState) { calls.push_back("key " + sender.Name()); }
  void RunExecute(Component& sender) { calls.push_back("run " + sender.Name()); }
  void DeleteExecute(Component& sender) { calls.push_back("delete " + sender.Name()); }
  void PlainClick(Component& sender) { calls.push_back("plain " + sender.Name()); }
  // Accepts every drag; the test sees this answer again as the result of DragOver.
  void FieldDragOver(Control& sender, Control&, int, int, DragState, bool& accept) {
    calls.push_back("over " + sender.Name());
    accept = true;
  }
  void FieldDragDrop(Control& sender, Control&, int, int) { calls.push_back("drop " + sender.Name()); }
};

TEST(FormResource, BuildsTheComponentsOfTheChainBaseFirst) {
  Owned<ResourceForm> form = Form::Create<ResourceForm>();
  ResourceForm& f = *form;
  // The derived resource has the last word.
  EXPECT_EQ("TestDerived", f.Name());
  // The values from here on are those left after both resources were read onto the same form.
  EXPECT_EQ("Derived caption", f.Caption());
  EXPECT_EQ(BorderStyle::None, f.GetBorderStyle());
  EXPECT_EQ(400, f.Width());
  EXPECT_EQ(300, f.Height());

  Panel& bar = f.Find<Panel>("TopBar");
  EXPECT_EQ(&f, bar.Parent());
  EXPECT_EQ(Align::Top, bar.GetAlign());
  EXPECT_EQ(50, bar.Height());
  EXPECT_EQ(PanelBorder::Flat, bar.BorderInner());
  EXPECT_EQ(PanelBorder::None, bar.BorderOuter());
  // Alignment ran once the resources were read.
  EXPECT_EQ(400, bar.Width());

  BitButton& run = f.Find<BitButton>("RunButton");
  EXPECT_EQ(&bar, run.Parent());
  EXPECT_TRUE(run.HasGlyph());
  Action& runAction = f.Find<Action>("RunAction");
  EXPECT_EQ(&runAction, run.GetAction());
  EXPECT_EQ("&Run", run.Caption());
  EXPECT_FALSE(run.Enabled());

  StaticText& field = f.Find<StaticText>("Field");
  EXPECT_EQ(StaticBorder::Sunken, field.BorderStyle());
  EXPECT_FALSE(field.AutoSize());
  EXPECT_FALSE(field.ShowAccelChar());
  EXPECT_EQ(120, field.Width());
  EXPECT_EQ(&f.Find<PopupMenu>("FieldMenu"), field.GetPopupMenu());

  Splitter& split = f.Find<Splitter>("Split");
  EXPECT_EQ(7, split.BarSize());
  EXPECT_EQ(150, split.Position());
  // The panes are parts of the splitter, not components of their own in the resource, so a child
  // placed in one has the pane as its parent.
  EXPECT_EQ(&split.Pane1(), f.Find<Panel>("LeftPanel").Parent());
  ProgressBar& progress = f.Find<ProgressBar>("Progress");
  EXPECT_EQ(&split.Pane2(), progress.Parent());
  EXPECT_EQ("40%", progress.PercentText());
  // The splitter fills what the bar leaves; its panes and their children follow.
  EXPECT_EQ(50, split.Top());
  // The form is 300 high and the bar at the top takes 50, which leaves 250 starting at 50.
  EXPECT_EQ(250, split.Height());
  EXPECT_EQ(150, f.Find<Panel>("LeftPanel").Width());
  // The first pane is 150 wide and the dividing bar 7, so the second pane begins at 157 and has
  // 243 left.
  EXPECT_EQ(400 - 157, progress.Width());

  EXPECT_EQ(3, f.Find<ImageList>("Images").Count());
  ActionList& actions = f.Find<ActionList>("Actions");
  EXPECT_EQ(&f.Find<ImageList>("Images"), actions.Images());
  ASSERT_EQ(2u, actions.ActionCount());
  // The link between action and list is checked from both ends: the list holds the action, and the
  // action knows its list.
  EXPECT_EQ(&runAction, &actions.Actions(0));
  EXPECT_EQ(&actions, runAction.GetActionList());

  PopupMenu& menu = f.Find<PopupMenu>("FieldMenu");
  ASSERT_EQ(3u, menu.Items().Count());
  MenuItem& deleteItem = menu.Items().Items(0);
  EXPECT_EQ("DeleteItem", deleteItem.Name());
  EXPECT_EQ("&Delete", deleteItem.Caption());
  EXPECT_EQ("Delete it", deleteItem.Hint());
  EXPECT_EQ(1, deleteItem.ImageIndex());
  EXPECT_FALSE(deleteItem.AutoHotkeys());

  OpenDialog& open = f.Find<OpenDialog>("OpenFile");
  EXPECT_EQ("ZRL", open.DefaultExt());
  EXPECT_EQ("Test (*.ZRL)|*.ZRL", open.Filter());
  EXPECT_EQ("Open a \"test\"", open.Title());

  EXPECT_EQ("Extra", f.Find<StaticText>("Extra").Caption());
  EXPECT_EQ(&f, f.Find<StaticText>("Extra").Parent());
  // Names compare without regard to case.
  EXPECT_EQ(&field, f.FindComponent("FIELD"));
}

TEST(FormResource, EventsAreBoundToTheFormsHandlers) {
  Owned<ResourceForm> form = Form::Create<ResourceForm>();
  ResourceForm& f = *form;
  Action& deleteAction = f.Find<Action>("DeleteAction");
  // The handlers are reached through the components, as in use: Execute, Click and the drag calls
  // each have to find the function that the resource named.
  EXPECT_TRUE(deleteAction.Execute());
  f.Find<PopupMenu>("FieldMenu").Items().Items(2).Click();
  WORD key = 'A';
  // The event is called directly with the form as its sender, so the entry carries the form's own
  // name, TestDerived.
  f.OnKeyDown(f, key, {});
  StaticText& field = f.Find<StaticText>("Field");
  // The result is what the handler wrote into accept. The field serves as both target and source,
  // which is enough to see that the handler is bound.
  EXPECT_TRUE(field.DragOver(field, 1, 1, DragState::Enter));
  field.DragDrop(field, 1, 1);
  // The run action is disabled by its resource: it does not run.
  EXPECT_FALSE(f.Find<Action>("RunAction").Execute());
  // The order is that of the calls above, and no "run" entry may appear, since the disabled action
  // returned false without reaching its handler.
  EXPECT_EQ(
      (std::vector<std::string>{"delete DeleteAction", "plain Plain1", "key TestDerived", "over Field", "drop Field"}),
      f.calls);
}

TEST(FormResource, TheTypedFinderRefusesMissingComponentsAndOtherClasses) {
  Owned<ResourceForm> form = Form::Create<ResourceForm>();
  EXPECT_THROW(form->Find<Panel>("NoSuchPanel"), Exception);
  // There is a component called Field, but it is a StaticText. The finder has to throw here, not
  // hand back a reference of the wrong type.
  EXPECT_THROW(form->Find<Panel>("Field"), Exception);
  // A base class of the component's own class is accepted.
  EXPECT_NO_THROW(form->Find<WinControl>("Field"));
}

TEST(FormResource, AFaultInTheChainFreesTheHalfBuiltForm) {
  // The first resource is sound and the second is not, so the fault comes when the form already
  // has components that must be freed with it.
  ResourceForm::chain = {"TESTBASE", "TESTBROKEN"};
  try {
    Form::Create<ResourceForm>();
    ADD_FAILURE() << "no exception";
  } catch (const EFormResourceError& e) {
    // The message gives the resource's name, the line in brackets and the fault, with lines
    // counted from 1 within that resource.
    EXPECT_EQ("TESTBROKEN(4): Unknown property Colour of TestBroken", e.Message());
  }
  EXPECT_EQ(0, ResourceForm::alive);

  ResourceForm::chain = {"NOSUCHFORM"};
  // A name with no resource behind it is reported with the same exception type as a fault in the
  // text.
  EXPECT_THROW(Form::Create<ResourceForm>(), EFormResourceError);
  EXPECT_EQ(0, ResourceForm::alive);
  // Puts the shared chain back, as other tests of this class build their forms from it.
  ResourceForm::chain = {"TESTBASE", "TESTDERIVED"};
}

TEST(FormResource, FaultsAreReportedWithTheLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"unknown class", "form F {\n  Gadget G1 {\n  }\n}\n", "T(2): Unknown component class Gadget"},
      {"unknown property", "form F {\n  Colour = BtnFace\n}\n", "T(2): Unknown property Colour of F"},
      {"unknown handler", "form F {\n  OnClick = Missing\n}\n", "T(2): Unknown handler Missing"},
      {"handler of another shape", "form F {\n  OnKeyDown = Click\n}\n", "T(2): Handler Click does not fit this event"},
      {"number for a text", "form F {\n  Caption = 12\n}\n", "T(2): A text in quotes is needed"},
      {"text for a number", "form F {\n  Left = \"12\"\n}\n", "T(2): A number is needed"},
      {"not a boolean", "form F {\n  KeyPreview = yes\n}\n", "T(2): true or false is needed"},
      {"unknown enumeration value", "form F {\n  BorderStyle = Wavy\n}\n", "T(2): Unknown value Wavy"},
      {"number out of range", "form F {\n  Left = 2147483648\n}\n", "T(2): Number out of range"},
      {"smallest number", "form F {\n  Left = -2147483648\n  Oops = 1\n}\n", "T(3): Unknown property Oops of F"},
      {"missing reference", "form F {\n  StaticText S {\n    PopupMenu = Nowhere\n  }\n}\n",
       "T(3): No component named Nowhere"},
      {"reference of another class", "form F {\n  StaticText S {\n    PopupMenu = S\n  }\n}\n",
       "T(3): Component S is not of the class this property takes"},
      {"unterminated text", "form F {\n  Caption = \"abc\n}\n", "T(2): Unterminated text"},
      {"missing close", "form F {\n  Caption = \"abc\"\n", "T(2): Missing } at the end"},
      {"text after the form", "form F {\n}\nform G {\n}\n", "T(3): Text after the end of the form"},
      {"no form heading", "Panel P {\n}\n", "T(1): A form resource begins with: form <name> {"},
      {"two of one name", "form F {\n  Panel P {\n  }\n  Panel p {\n  }\n}\n", "T(4): A second component named p"},
      {"no such part", "form F {\n  Splitter S {\n    Pane3 {\n    }\n  }\n}\n", "T(3): S has no part Pane3"},
      {"a child its parent cannot hold", "form F {\n  Panel P {\n    Action A {\n    }\n  }\n}\n",
       "T(3): P cannot hold A of class Action"},
      {"a line that is nothing", "form F {\n  just words\n}\n", "T(2): Not a property, object or }: just words"},
      {"trailing text", "form F {\n  Left = 1 2\n}\n", "T(2): Unexpected text after the value: 2"},
      {"colour too short", "form F {\n  Color = \"#12345\"\n}\n", "T(2): Not a colour: #12345"},
      {"colour of no hex digits", "form F {\n  Color = \"#GGGGGG\"\n}\n", "T(2): Not a colour: #GGGGGG"},
      {"colour without its #", "form F {\n  Color = \"1020304\"\n}\n", "T(2): Not a colour: 1020304"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new form for every case, because a failed read leaves behind the components and values it
    // had already set.
    Form root;
    HandlerTable handlers;
    // Registered with the shape of a plain control event. That is what makes "OnKeyDown = Click" a
    // handler that exists but does not fit.
    handlers.Add("Click", ControlEvent([](Control&) {}));
    try {
      FormReader(root, handlers, "T").Read(c.text);
      // Reached only if Read returns, so a text that is wrongly accepted fails the test as well.
      ADD_FAILURE() << "no fault found";
    } catch (const EFormResourceError& e) {
      EXPECT_EQ(c.message, e.Message());
    }
  }
}

TEST(FormResource, ValuesOfEveryKind) {
  Form root;
  HandlerTable handlers;
  FormReader(root, handlers, "T")
      .Read(
          "# comment\n\n  form F {\n  Caption = \"a \\\"b\\\" \\\\ c\"\n  Left = -7\n  Font.Style = [Bold, Italic]\n"
          "  Font.Name = \"Arial\"\n  Color = \"#102030\"\n  KeyPreview = true\n}\n");
  EXPECT_EQ("F", root.Name());
  EXPECT_EQ("a \"b\" \\ c", root.Caption());
  EXPECT_EQ(-7, root.Left());
  EXPECT_EQ("Arial", root.GetFont().Name());
  // The digits are written red, green, blue, while a COLORREF keeps red in its lowest byte. The
  // expected value is therefore built with RGB and not as the number 0x102030.
  EXPECT_EQ(RGB(0x10, 0x20, 0x30), root.GetColor().Value());
  EXPECT_TRUE(root.KeyPreview());
}

TEST(FormResource, ColourDigitsAreReadInEitherCase) {
  // The two texts swap the case of every letter, so each of the digits A to F is read once in
  // either form.
  for (const char* text : {"#aBcDeF", "#AbCdEf"}) {
    SCOPED_TRACE(text);
    Form root;
    HandlerTable handlers;
    FormReader(root, handlers, "T").Read(std::string("form F {\n  Color = \"") + text + "\"\n}\n");
    EXPECT_EQ(RGB(0xAB, 0xCD, 0xEF), root.GetColor().Value());
  }
}

}  // namespace
