// The spin editor of a count column: keystrokes, arrows, limits, opening and closing.
#include "tests/TreeListSupport.h"

#include <cstdint>
#include <cstring>

namespace treelisttest {
namespace {

// Drives the Count column's spin editor on real windows, by mouse and key messages sent straight
// to the controls. SetUp adds two rows with the counts 1 and 7 to the base fixture's list, and the
// OnChange handler records list->EditValue() in changes. The usual path through a test is
// OpenCount, then keys through Type, Key or Retype, then a look at changes, at the row's Value and
// at whether the editor is still open. The row's Value keeps its old number until the edit is
// committed, so it may differ from the last entry in changes.
class SpinEditorTest : public TreeListTest {
 protected:
  std::vector<std::int32_t> changes;
  void SetUp() override {
    // The base goes first because it adds the two columns; AddRow then writes its number to column
    // 1, which is Count.
    TreeListTest::SetUp();
    AddRow("Login", 1);
    AddRow("Logout", 7);
    count->OnChange = [this](Component& sender) {
      EXPECT_EQ(count.get(), &sender);
      changes.push_back(list->EditValue());
    };
  }
  void OpenCount(int row) {
    Click(View(), CellPoint(View(), row, 1));
    ASSERT_TRUE(list->Editing());
  }
  HWND Edit() { return list->EditorWindow(); }
  void Type(const std::string& keys) {
    for (char c : keys) SendMessageA(Edit(), WM_CHAR, static_cast<unsigned char>(c), 1);
  }
  void Key(WORD key) {
    SendMessageA(Edit(), WM_KEYDOWN, key, 1);
    // Return and Escape close the editor on the key down, so the key up goes to the view when no
    // edit window is left. In 0xC0000001 the two top bits say that the key was down and is being
    // released; the low 1 is the repeat count.
    SendMessageA(Edit() ? Edit() : View(), WM_KEYUP, key, 0xC0000001);
  }
  void Retype(const std::string& text) {
    // With the whole text selected, the first character replaces it. An empty text has no
    // character to send, so a backspace deletes the selection instead.
    SendMessageA(Edit(), EM_SETSEL, 0, -1);
    if (text.empty()) Type("\b");
    else Type(text);
  }
};

TEST_F(SpinEditorTest, EveryKeystrokeRaisesTheChangeEventBeforeTheEditIsCommitted) {
  OpenCount(0);
  EXPECT_TRUE(changes.empty());  // opening is no change
  const HWND edit = Edit();
  ASSERT_NE(nullptr, edit);
  EXPECT_EQ(edit, GetFocus());
  char name[32] = {};
  GetClassNameA(edit, name, sizeof name);
  EXPECT_NE(nullptr, strstr(name, "EDIT")) << name;
  // It lies over the row's Count cell.
  RECT box{};
  GetWindowRect(GetParent(edit), &box);
  POINT cell = CellPoint(View(), 0, 1);
  ClientToScreen(View(), &cell);
  EXPECT_TRUE(PtInRect(&box, cell));

  // The first key gives 2 and not 12: the editor opens in such a way that typing replaces the
  // row's 1.
  Type("2");
  Type("5");
  EXPECT_EQ((std::vector<std::int32_t>{2, 25}), changes);
  EXPECT_EQ(1, list->Items(0)->Value(1));  // not yet committed
  EXPECT_EQ(list->Items(0), list->FocusedNode());
  Key(VK_RETURN);
  EXPECT_FALSE(list->Editing());
  EXPECT_EQ(25, list->Items(0)->Value(1));
  EXPECT_EQ("25", ListText(View(), 0, 1));
}

TEST_F(SpinEditorTest, ArrowsStepByOneWithinTheLimitsAndNeverWrap) {
  OpenCount(1);  // 7
  Key(VK_UP);
  Key(VK_UP);
  Key(VK_DOWN);
  EXPECT_EQ((std::vector<std::int32_t>{8, 9, 8}), changes);
  // The up-down control's own arrows.
  const HWND upDown = FindWindowExA(GetParent(Edit()), nullptr, UPDOWN_CLASSA, nullptr);
  ASSERT_NE(nullptr, upDown);
  RECT r{};
  GetClientRect(upDown, &r);
  Click(upDown, POINT{r.right / 2, r.bottom / 4});
  Click(upDown, POINT{r.right / 2, r.bottom * 3 / 4});
  Click(upDown, POINT{r.right / 2, r.bottom * 3 / 4});
  EXPECT_EQ((std::vector<std::int32_t>{8, 9, 8, 9, 8, 7}), changes);
  changes.clear();
  // Nine keystrokes fill changes[0] to changes[8]. The up arrow at the maximum still raises the
  // event, with the value unchanged, which is changes[9].
  Retype("100000000");
  Key(VK_UP);
  Retype("1");
  Key(VK_DOWN);
  EXPECT_EQ(100000000, changes[8]);
  EXPECT_EQ(100000000, changes[9]);
  EXPECT_EQ(1, changes.back());
  Key(VK_RETURN);
  EXPECT_EQ(1, list->Items(1)->Value(1));
}

struct TextCase {
  const char* text;
  std::int32_t value;  // after the value 40 was typed
};

TEST_F(SpinEditorTest, TheEditValueReadsTheTextAsAWholeNumberKeptInTheLimits) {
  // Typed key by key: "4x" is 4 until the x comes, which leaves the last value, 4.
  const TextCase cases[] = {{"40", 40},
                            {"", 40},
                            {"abc", 40},
                            {"4x", 4},
                            {"0", 1},
                            {"-5", 1},
                            {"999999999", 100000000},
                            {"99999999999999", 100000000},
                            {" 12 ", 12},
                            {"2.5", 2}};
  OpenCount(0);
  for (const TextCase& c : cases) {
    // Starting from 40 makes a kept value visible: for "abc" no key yields a number, so 40 stays,
    // while "-5" reads as -5 and is raised to the minimum, 1.
    Retype("40");
    changes.clear();
    Retype(c.text);
    ASSERT_FALSE(changes.empty()) << c.text;
    EXPECT_EQ(c.value, changes.back()) << c.text;
    EXPECT_EQ(c.value, list->EditValue()) << c.text;
  }
  Retype("40");
  Retype("abc");
  list->PostEditor();
  EXPECT_EQ(40, list->Items(0)->Value(1));  // the last value, not the text
}

TEST_F(SpinEditorTest, EscapeRestoresTheRowsValueAndLeavesTheRowAsItWas) {
  OpenCount(1);
  Type("3");
  Key(VK_ESCAPE);
  EXPECT_FALSE(list->Editing());
  EXPECT_EQ(7, list->Items(1)->Value(1));
  EXPECT_EQ((std::vector<std::int32_t>{3, 7}), changes);  // handlers hear the old value again
}

TEST_F(SpinEditorTest, TheEditorOpensOnTheFirstClickOnlyWithTheImmediateOption) {
  list->SetOption(TreeListOption::ImmediateEditor, false);
  // With the focus on the other row, the first click on row 0 has just the focus to move; the
  // second one finds the row focused and opens the editor.
  list->SetFocusedNode(list->Items(1));
  Click(View(), CellPoint(View(), 0, 1));
  EXPECT_FALSE(list->Editing());
  EXPECT_EQ(list->Items(0), list->FocusedNode());
  Click(View(), CellPoint(View(), 0, 1));
  EXPECT_TRUE(list->Editing());
  list->PostEditor();
  // A read-only column never opens an editor; nor does any without the Editing option.
  Click(View(), CellPoint(View(), 0, 0));
  Click(View(), CellPoint(View(), 0, 0));
  EXPECT_FALSE(list->Editing());
  list->SetOptions({TreeListOption::ImmediateEditor});
  Click(View(), CellPoint(View(), 0, 1));
  EXPECT_FALSE(list->Editing());
}

TEST_F(SpinEditorTest, ClickingElsewhereCommitsAndTabMovesToTheNextRowsCell) {
  OpenCount(0);
  Type("4");
  Key(VK_TAB);
  ASSERT_TRUE(list->Editing());
  EXPECT_EQ(4, list->Items(0)->Value(1));
  EXPECT_EQ(list->Items(1), list->EditingNode());
  EXPECT_EQ(list->Items(1), list->FocusedNode());
  Type("9");
  Click(View(), CellPoint(View(), 0, 0));
  EXPECT_FALSE(list->Editing());
  EXPECT_EQ(9, list->Items(1)->Value(1));
  EXPECT_EQ(list->Items(0), list->FocusedNode());
}

TEST_F(SpinEditorTest, DeletingTheEditedRowClosesTheEditorWithoutTouchingIt) {
  int deleted = 0;
  list->OnDeletion = [&](TreeList&, TreeListNode&) { ++deleted; };
  OpenCount(1);
  Type("5");
  list->Items(1)->Delete();
  EXPECT_FALSE(list->Editing());
  EXPECT_EQ(1, deleted);
  EXPECT_EQ(0, list->EditValue());
  OpenCount(0);
  list->Clear();
  EXPECT_FALSE(list->Editing());
}

}  // namespace
}  // namespace treelisttest
