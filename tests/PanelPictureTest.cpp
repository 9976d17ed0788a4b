// Pictures of the docked panel as a user sees it, new and after some work, for people to look
// at: build/artifacts/panel-*.png under the source tree.
#include <windows.h>

#include "testhost/WindowPicture.h"
#include "tests/support/WindowFixture.h"

using windriver::Middle;

namespace {

// The folder for pictures, as Windows names it: build/artifacts of the source tree, made when
// missing. Under Wine the source tree's Unix name is turned into a drive name.
std::wstring ArtifactsFolder() {
  std::string unix = ZENTREL_SOURCE_DIR "/build/artifacts";
  using ToDos = LPWSTR(CDECL*)(LPCSTR);
  const auto toDos = reinterpret_cast<ToDos>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
  std::wstring folder;
  if (LPWSTR dos = toDos ? toDos(unix.c_str()) : nullptr) {
    folder = dos;
    HeapFree(GetProcessHeap(), 0, dos);
  } else {
    folder = L"Z:" + classlib::ToWide(unix);
    for (wchar_t& c : folder)
      if (c == L'/') c = L'\\';
  }
  CreateDirectoryW(folder.substr(0, folder.rfind(L'\\')).c_str(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

class PanelPictureTest : public WindowTest {
 protected:
  // The panel after some work: units in the tree, a run list, start and end routines, results.
  void Fill() {
    host.AddUnit(L"Orders", Routines({L"Login", L"PlaceOrder", L"Logout"}));
    host.AddUnit(L"Common", Routines({L"Prepare", L"Finish"}));
    host.AddUnit(L"Reports", Routines({L"MonthlyReport"}));
    LoadThroughMenu(
        {.items = {
             {"Orders", "Login", 1, 0, 0}, {"Orders", "PlaceOrder", 3, 2, 0}, {"Reports", "MonthlyReport", 1, 0, 1}}});
    ReloadThroughMenu();
    DragRoutine(0, 2, form->dxTreeList1->ViewWindow());
    DragRoutine(1, 0, form->StaticText1->Handle());
    DragRoutine(1, 1, form->StaticText2->Handle());
    for (int i = 0; i < 3; ++i) form->AddResult(TfrmZentrel::ItemOf(*form->dxTreeList1->Items(i)));
    ASSERT_EQ(4, form->dxTreeList1->Count());
    ASSERT_EQ((std::vector<std::string>{"Passed", "Failed", "Passed with Warnings"}), Texts(*form->dxTreeList2, 1));
    ASSERT_EQ("Prepare", form->StaticText1->Caption());
    form->UnitTree->SetFocusedNode(form->UnitTree->Items(0)->Items(1));
  }

  void Save(const std::wstring& name) {
    Pump();
    const std::wstring file = ArtifactsFolder() + L"\\" + name;
    DeleteFileW(file.c_str());
    testhost::SaveWindowPicture(form->Handle(), file);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) << "no picture was written";
    EXPECT_GT(data.nFileSizeLow, 2000u);
  }
};

// At the design size and a larger one: the run list filled, and the new panel, whose Run is
// disabled.
TEST_F(PanelPictureTest, PicturesOfThePanelAtTwoSizesAreSaved) {
  struct Size {
    int width, height;
    const wchar_t* name;
  };
  const Size sizes[] = {{640, 454, L"panel-640x454"}, {1000, 600, L"panel-1000x600"}};
  // The pointer of a new display rests at its centre; over a list it would show the list's hint.
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  for (const Size& size : sizes) {
    SizePanel(size.width, size.height);
    ASSERT_FALSE(form->ActRun->Enabled());
    Save(std::wstring(size.name) + L"-new.png");
  }
  Fill();
  ASSERT_TRUE(form->ActRun->Enabled());
  for (const Size& size : sizes) {
    SizePanel(size.width, size.height);
    Save(std::wstring(size.name) + L"-filled.png");
  }
}

}  // namespace
