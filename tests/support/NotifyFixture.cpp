#include "tests/support/NotifyFixture.h"

#include <commctrl.h>

#include <memory>
#include <stdexcept>

#include "classlib/Actions.h"
#include "classlib/TreeList.h"
#include "tests/support/RunListFileBuilder.h"
#include "tests/support/WindowDriver.h"

using namespace classlib;
using namespace vuriro;
using windriver::Drag;
using windriver::Middle;

namespace notifytest {

namespace {

struct Shared {
  testhost::Host host;
  ComPtr<IPTContainer> container = host.CreateContainer({.width = 900, .height = 600});
};

std::unique_ptr<Shared> shared;

// Frees the shared host once every test has run, while the program can still destroy windows.
class SharedHostEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    HostManager = nullptr;
    shared.reset();
  }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new SharedHostEnvironment);

// The container keeps to the lower right of the screen, away from the windows that test programs
// running beside this one on the same display put at the top left.
Shared& TheShared() {
  if (!shared) {
    shared = std::make_unique<Shared>();
    HWND window = nullptr;
    shared->container->Window(&window);
    SetWindowPos(window, nullptr, 370, 420, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return *shared;
}

// Before a drag: the container goes above the other windows, and messages still waiting (the X
// server's news of where windows are, say) are handled.
void RaiseContainer() {
  HWND window = nullptr;
  TheShared().container->Window(&window);
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Application::ProcessMessages();
}

// Removes everything below the folder, which stays.
void EmptyFolder(const std::string& folder) {
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    const std::string path = folder + "\\" + name;
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      DeleteFileA(path.c_str());
    } else if (name != "." && name != "..") {
      EmptyFolder(path);
      RemoveDirectoryA(path.c_str());
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

const std::vector<GUID>& NotificationIds() {
  static const std::vector<GUID> ids = {IID_IPTProjectEvents, IID_IPTUnitEvents, IID_IPTTestEvents,
                                        IID_IPTUnitChangeEvents, IID_IPTLogEvents};
  return ids;
}

void WriteStoredList(const std::string& file, const StoredList& list) {
  ASSERT_EQ(std::vector<std::string>{}, testsupport::WriteProfile(file, list)) << file;
}

// ---------------------------------------------------------------- fixture ------------------

testhost::Host& NotifyTest::Host() { return TheShared().host; }
ComPtr<IPTContainer> NotifyTest::Container() { return TheShared().container; }
void NotifyTest::Pump() { Application::ProcessMessages(); }

void NotifyTest::SetUp() {
  testhost::Host& host = Host();
  HostManager = host.Manager();
  host.ClearFaults();
  host.SetProjectOpen(true);
  for (const std::wstring& unit : host.UnitNames()) host.RemoveUnit(unit);
  host.SetRunResult(0);

  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  // One folder per program: test programs of other build trees may run beside this one.
  const std::string root = std::string(temp) + "zentrel-notify-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(root.c_str(), nullptr);
  folder_ = root + "\\" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  CreateDirectoryA(folder_.c_str(), nullptr);
  EmptyFolder(folder_);
  SetProjectFile(ProjectFile());

  MakePlugIn(NotificationIds(), true);
  host.ClearJournal();
}

void NotifyTest::TearDown() {
  if (object) object->DockForm()->DestroyForm();
  Unregister();
  object = nullptr;
  EXPECT_TRUE(Host().Violations().empty());
  EXPECT_EQ(std::vector<std::string>{}, probe->raised) << "what escaped the probe's hooks";
}

void NotifyTest::Unregister() {
  for (auto& [iid, sink] : registered_) Host().Manager()->UnregisterSink(iid, sink.Get());
  registered_.clear();
}

void NotifyTest::LetGoOfPlugIn() {
  if (object) object->DockForm()->DestroyForm();
  Unregister();
  projectEvents_ = nullptr;
  unitEvents_ = nullptr;
  unitChangeEvents_ = nullptr;
  testEvents_ = nullptr;
  logEvents_ = nullptr;
  object = nullptr;
}

void NotifyTest::Register(const GUID& iid, IUnknown* sink) {
  ASSERT_EQ(S_OK, Host().Manager()->RegisterSink(iid, sink));
  registered_.emplace_back(iid, ComPtr<IUnknown>(sink));
}

template <class I>
static ComPtr<I> Query(const ComPtr<IUnknown>& object, const GUID& iid) {
  ComPtr<I> result;
  EXPECT_EQ(S_OK, object.As(iid, &result));
  return result;
}

void NotifyTest::MakePlugIn(const std::vector<GUID>& ids, bool withWindow) {
  if (object) object->DockForm()->DestroyForm();
  Unregister();
  object = ComPtr<TZentrelPlugIn>(TZentrelPlugIn::Create());
  const ComPtr<IUnknown> unknown(object->Unknown());
  projectEvents_ = Query<IPTProjectEvents>(unknown, IID_IPTProjectEvents);
  unitEvents_ = Query<IPTUnitEvents>(unknown, IID_IPTUnitEvents);
  unitChangeEvents_ = Query<IPTUnitChangeEvents>(unknown, IID_IPTUnitChangeEvents);
  testEvents_ = Query<IPTTestEvents>(unknown, IID_IPTTestEvents);
  logEvents_ = Query<IPTLogEvents>(unknown, IID_IPTLogEvents);
  for (const GUID& iid : ids) Register(iid, unknown.Get());
  if (withWindow) GiveWindow();
}

void NotifyTest::GiveWindow() {
  ASSERT_EQ(S_OK, object->DockForm()->SetContainer(Container().Get()));
  ASSERT_EQ(S_OK, object->DockForm()->SetVisible(VARIANT_TRUE));
  HWND container = nullptr;
  Container()->Window(&container);
  SetForegroundWindow(container);
  Pump();
}

void NotifyTest::FreeWindow() {
  ASSERT_EQ(S_OK, object->DockForm()->DestroyForm());
  ASSERT_EQ(nullptr, object->Form());
}

TfrmZentrel& NotifyTest::Form() {
  TfrmZentrel* form = object->Form();
  if (!form) throw std::logic_error("the plug-in object has no window");
  return *form;
}

VARIANT_BOOL NotifyTest::Modified() {
  VARIANT_BOOL modified = 0x1234;
  EXPECT_EQ(S_OK, projectEvents_->Modified(&modified));
  return modified;
}

void NotifyTest::SetProjectFile(const std::string& fileName) {
  Host().SetProject(ToWide(fileName), ToWide(folder_), 0);
}

void NotifyTest::Open(const StoredList& list) {
  WriteStoredList(ResultsFile(), list);
  EXPECT_EQ(std::vector<HRESULT>{S_OK}, Host().Notify().ProjectOpened());
}

void NotifyTest::AddUnit(const std::wstring& name, std::vector<std::wstring> lines) {
  Host().AddUnit(name, std::move(lines));
  EXPECT_EQ(std::vector<HRESULT>{S_OK}, Host().Notify().UnitAdded(name));
}

void NotifyTest::Run() {
  ASSERT_TRUE(Form().ActRun->Enabled());
  try {
    Form().ActRun->Execute();
  } catch (const classlib::Exception& e) {
    ADD_FAILURE() << "the run failed: " << e.Message();
  }
  Pump();
  EXPECT_FALSE(Form().Running());
}

void NotifyTest::DragRoutine(int unit, int routine) {
  RaiseContainer();
  TreeList& tree = *Form().UnitTree;
  const TreeListNode* node = tree.Items(unit) ? tree.Items(unit)->Items(routine) : nullptr;
  ASSERT_TRUE(node) << "no routine " << routine << " of unit " << unit;
  const HWND runList = Form().dxTreeList1->ViewWindow();
  RECT client{};
  GetClientRect(runList, &client);
  Drag(windriver::RowSpot(tree, *node), {runList, POINT{client.right / 2, client.bottom - 10}});
  Pump();
}

void NotifyTest::DragRunRow(int from, int onto) {
  RaiseContainer();
  const HWND view = Form().dxTreeList1->ViewWindow();
  auto rowPoint = [view](int row) {
    RECT r{};
    r.left = LVIR_LABEL;
    SendMessageA(view, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    return Middle(r);
  };
  Drag(view, rowPoint(from), view, rowPoint(onto));
  Pump();
}

}  // namespace notifytest
