#include "tests/WindowFixture.h"

using namespace classlib;

namespace {

TEST_F(WindowTest, ANewWindowHasEmptyListsAndOnlyTheAlwaysEnabledActions) {
  EXPECT_EQ(0, form->UnitTree->Count());
  EXPECT_EQ(0, form->dxTreeList1->Count());
  EXPECT_EQ(0, form->dxTreeList2->Count());
  EXPECT_FALSE(form->Modified());
  EXPECT_FALSE(form->Running());
  EXPECT_EQ(nullptr, form->StartProc());
  EXPECT_EQ(nullptr, form->EndProc());
  EXPECT_EQ("", form->StaticText1->Caption());
  EXPECT_EQ("", form->StaticText2->Caption());
  for (Action* a : {form->ActRun, form->actDelete, form->actDeleteAll, form->ActSave}) EXPECT_FALSE(a->Enabled()) << a->Name();
  for (Action* a : {form->ActReload, form->ActLoad, form->actClearResults}) EXPECT_TRUE(a->Enabled()) << a->Name();
  EXPECT_EQ("&Run", form->BitBtn1->Caption());
  EXPECT_FALSE(form->BitBtn1->Enabled());
}

}  // namespace
