// The run-list window docked in a real container of the test host, as the plug-in object
// builds it, with the host's manager in HostManager.
//
// Every test gets a new host (its project, journal and faults) and a new window; the container
// is made once for the whole program, because under Wine without a window manager destroying a
// shown top-level window waits about two seconds for the X server.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classlib/Actions.h"
#include "classlib/Application.h"
#include "classlib/Menus.h"
#include "classlib/StdControls.h"
#include "classlib/TreeList.h"
#include "testhost/Host.h"
#include "tests/support/DockFormFixture.h"
#include "tests/support/RunListFileBuilder.h"
#include "tests/support/WindowDriver.h"
#include "tests/support/WindowHelpers.h"
#include "window/fmZentrel.h"

namespace testsupport {

// The one container of the program, from a host of its own that lives as long.
inline classlib::ComPtr<vuriro::IPTContainer> SharedContainer() {
  struct Shared {
    testhost::Host host;
    classlib::ComPtr<vuriro::IPTContainer> container = host.CreateContainer({.width = 900, .height = 600});
  };
  static Shared shared;
  return shared.container;
}

// A routine of a run-list file.
struct FileItem {
  std::string unit;
  std::string proc;
  int count = 1;
  int errors = 0;
  int warnings = 0;
  int result = 0;  // the log record's ID
};

// What a run-list file holds.
struct RunListFile {
  std::vector<FileItem> items;
  std::optional<FileItem> start = std::nullopt;
  std::optional<FileItem> end = std::nullopt;
};

inline StoredRoutine Stored(const FileItem& item) {
  return {.unit = item.unit,
          .proc = item.proc,
          .errors = std::to_string(item.errors),
          .warnings = std::to_string(item.warnings),
          .count = std::to_string(item.count),
          .result = std::to_string(item.result)};
}

inline RunListContent Content(const RunListFile& file) {
  RunListContent content;
  if (file.start) content.start = Stored(*file.start);
  if (file.end) content.end = Stored(*file.end);
  for (const FileItem& item : file.items) content.items.push_back(Stored(item));
  return content;
}

}  // namespace testsupport

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HostManager = host.Manager();
    container = testsupport::SharedContainer();
    dockForm = std::make_unique<testsupport::TestDockForm>(container);
    try {
      form = TFormBaseChild::CreateDocked<TfrmZentrel>(dockForm.get());
    } catch (const classlib::Exception& e) {
      FAIL() << "the window was not built: " << e.Message();
    }
    form->Show();
    HWND top = nullptr;
    ASSERT_EQ(S_OK, container->Window(&top));
    SetForegroundWindow(top);
    Pump();
  }
  void TearDown() override {
    form.reset();
    if (containerSize) {
      HWND top = nullptr;
      container->Window(&top);
      SetWindowPos(top, nullptr, 0, 0, containerSize->cx, containerSize->cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    HostManager = nullptr;
    for (const std::string& file : files) DeleteFileA(file.c_str());
    EXPECT_EQ(std::vector<std::string>{}, shownErrors) << "messages the user was shown";
    EXPECT_EQ(std::vector<std::string>{}, host.Violations());
    // The freed window holds nothing of the host any more.
    for (const testhost::ObjectInfo& o : host.LiveObjects()) ADD_FAILURE() << "still held: " << o.kind << " " << o.name;
  }

  static void Pump() { classlib::Application::ProcessMessages(); }

  // Sizes the container so that the docked panel, which fills its client area, is width ×
  // height; the container, shared by the whole program, gets its size back after the test.
  void SizePanel(int width, int height) {
    HWND top = nullptr;
    ASSERT_EQ(S_OK, container->Window(&top));
    RECT frame{};
    GetWindowRect(top, &frame);
    if (!containerSize) containerSize = SIZE{frame.right - frame.left, frame.bottom - frame.top};
    RECT client = frame;
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&client), 2);
    const int side = -client.left;
    const int above = -client.top;
    SetWindowPos(top, nullptr, 0, 0, width + 2 * side, height + above + side,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    form->RequestAlign();
    Pump();
    RECT panel{};
    GetClientRect(form->Handle(), &panel);
    ASSERT_EQ(width, panel.right);
    ASSERT_EQ(height, panel.bottom);
  }

  // Text of the rows' cells of one column.
  static std::vector<std::string> Texts(classlib::TreeList& list, int column = 0) {
    return testsupport::Texts(list, column);
  }

  // A name in the temporary folder for a file of the test; removed after the test.
  std::string TempFile(const char* extension) {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    files.push_back(std::string(folder) + "zentrel-window-" + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(files.size()) + extension);
    DeleteFileA(files.back().c_str());
    return files.back();
  }

  // A run-list file as the window writes them.
  std::string WriteRunListFile(const testsupport::RunListFile& content) {
    const std::string name = TempFile(".ZRL");
    testsupport::WriteBytes(name, testsupport::RunListBytes(testsupport::Content(content)));
    return name;
  }

  // Loads a run list through the run list's menu, as a user does: "&Load Zentrel" and the file
  // chosen in the open dialog.
  void LoadThroughMenu(const testsupport::RunListFile& content) {
    testsupport::DialogAnswer answer(WriteRunListFile(content));
    windriver::UseMenu(windriver::BelowRows(*form->dxTreeList1), "&Load Zentrel");
    ASSERT_EQ(1u, answer.requests.size()) << "the open dialog was not shown";
  }

  // Script lines of a unit that holds these routines, in the project's first syntax.
  static std::vector<std::wstring> Routines(std::initializer_list<const wchar_t*> names) {
    std::vector<testsupport::Routine> routines;
    for (const wchar_t* name : names) routines.push_back({name});
    return testsupport::UnitLines(routines);
  }

  // The project's unit of that name, as the host hands it out.
  classlib::ComPtr<vuriro::IPTUnit> HostUnit(const std::wstring& name) {
    classlib::ComPtr<vuriro::IPTProject> project;
    EXPECT_EQ(S_OK, HostManager->Project(project.Out()));
    classlib::ComPtr<vuriro::IPTUnits> units;
    EXPECT_EQ(S_OK, project->Units(units.Out()));
    classlib::ComPtr<vuriro::IPTUnit> unit;
    EXPECT_EQ(S_OK, units->ItemByName(classlib::Bstr(name).Get(), unit.Out()));
    return unit;
  }

  // "Re&load Units" from the unit tree's menu.
  void ReloadThroughMenu() { windriver::UseMenu(windriver::Middle(form->UnitTree->ViewWindow()), "Re&load Units"); }

  // Drags a routine of the unit tree to a window of the form, as a user does.
  void DragRoutine(int unit, int routine, HWND target) {
    classlib::TreeListNode* node = form->UnitTree->Items(unit)->Items(routine);
    ASSERT_NE(nullptr, node);
    windriver::Drag(windriver::RowSpot(*form->UnitTree, *node), windriver::Middle(target));
  }

  // A result row for each of these run-list rows, as the per-project results file brings them.
  void AddResults(std::initializer_list<int> rows) {
    for (int row : rows) form->AddResult(TfrmZentrel::ItemOf(*form->dxTreeList1->Items(row)));
  }

  // The run items the result rows lead to, as run-list positions (-1: not a run-list item).
  std::vector<int> ResultPositions() { return testsupport::ResultPositions(*form); }

  testhost::Host host;
  classlib::ComPtr<vuriro::IPTContainer> container;
  std::unique_ptr<testsupport::TestDockForm> dockForm;
  classlib::Owned<TfrmZentrel> form;
  testsupport::CaughtExceptions caught;
  std::vector<std::string>& shownErrors = caught.messages;
  std::vector<std::string> files;
  std::optional<SIZE> containerSize;
};
