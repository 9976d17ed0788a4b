/*
 * Runs the plug-in object against one simulated host and container that all tests of the program
 * share. SetUp puts the host back to a known state, empties a folder for the test, collects
 * escaping exceptions and makes a registered plug-in object with a window; TearDown undoes this
 * and expects that the host noted no violations. In between, tests feed in stored lists, units,
 * runs and mouse drags, and read the window's lists back as plain strings and numbers. Because the
 * host outlives each test, state that a test changes there has to be reset in SetUp.
 */
#include "tests/NotifyFixture.h"

#include <commctrl.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "classlib/Actions.h"
#include "classlib/TreeList.h"

using namespace classlib;
using namespace vuriro;

namespace notifytest {

namespace {

// The container is created from the host, so the host must stay declared first: members are built
// in this order and destroyed in reverse, which lets the container reference go before its host.
struct Shared {
  testhost::Host host;
  ComPtr<IPTContainer> container = host.CreateContainer({.width = 900, .height = 600});
};

std::unique_ptr<Shared> shared;

// Frees the shared host once every test has run, while the program can still destroy windows.
class SharedHostEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    // This pointer was taken from the shared host in SetUp, so it is dropped before that host is
    // destroyed.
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
    // SWP_NOSIZE makes the two zeros count for nothing: the container keeps its 900 by 600.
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

// A failed ASSERT leaves only this function: the test is marked as failed, but the caller goes on
// writing. The file needs its full path, since Windows looks for a bare name in its own directory.
void WriteKey(const std::string& file, const std::string& section, const char* key, const std::string& value) {
  ASSERT_TRUE(WritePrivateProfileStringA(section.c_str(), key, value.c_str(), file.c_str())) << file;
}

void WriteItem(const std::string& file, const std::string& section, const StoredItem& item) {
  WriteKey(file, section, "Unit", item.unit);
  WriteKey(file, section, "Proc", item.proc);
  WriteKey(file, section, "Count", item.count);
  WriteKey(file, section, "Errors", item.errors);
  WriteKey(file, section, "Warnings", item.warnings);
  WriteKey(file, section, "Result", item.testId);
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
      // RemoveDirectory takes only empty folders, so the contents go first. Without the test for
      // "." and ".." the recursion would enter the same folder again and climb into its parent.
      DeleteFileA(path.c_str());
    } else if (name != "." && name != "..") {
      EmptyFolder(path);
      RemoveDirectoryA(path.c_str());
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// Press at `from`, move past the drag distance, move to `to` in another window, release there.
// The mouse goes where a real one would: to the window that captured it, else to the one under it.
void Drag(HWND fromWindow, POINT from, HWND toWindow, POINT to) {
  // The capture is looked up anew for each message, because the window may take it while handling
  // the press. The point comes in as a copy in the coordinates of `window` and is converted to
  // those of the target; the casts to short keep negative coordinates intact in the packed
  // parameter.
  auto send = [](HWND window, UINT message, POINT p, WPARAM keys) {
    HWND target = GetCapture() ? GetCapture() : window;
    MapWindowPoints(window, target, &p, 1);
    SendMessageA(target, message, keys, MAKELPARAM(static_cast<short>(p.x), static_cast<short>(p.y)));
  };
  send(fromWindow, WM_LBUTTONDOWN, from, MK_LBUTTON);
  // A press at (40, 10) moves to (52, 13) here.
  send(fromWindow, WM_MOUSEMOVE, POINT{from.x + 12, from.y + 3}, MK_LBUTTON);
  // `to` is in the coordinates of the target window, while send expects those of the window where
  // the drag began.
  POINT there = to;
  MapWindowPoints(toWindow, fromWindow, &there, 1);
  send(fromWindow, WM_MOUSEMOVE, there, MK_LBUTTON);
  send(fromWindow, WM_LBUTTONUP, there, 0);
}

POINT Middle(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace

// The list is built on the first call, so it does not depend on the order in which static objects
// are initialised.
const std::vector<GUID>& NotificationIds() {
  static const std::vector<GUID> ids = {IID_IPTProjectEvents, IID_IPTUnitEvents, IID_IPTTestEvents,
                                        IID_IPTUnitChangeEvents, IID_IPTLogEvents};
  return ids;
}

void WriteStoredList(const std::string& file, const StoredList& list) {
  // Profile writes change single keys, so without this the sections of an earlier, longer list
  // would stay in the file.
  DeleteFileA(file.c_str());
  if (list.start) WriteItem(file, "StartProc", *list.start);
  if (list.end) WriteItem(file, "EndProc", *list.end);
  WriteKey(file, "Zentrel", "ListCount1", std::to_string(list.items.size()));
  // Sections count from 0: two items give ListCount1=2 with Proc0 and Proc1.
  for (size_t i = 0; i < list.items.size(); ++i) WriteItem(file, "Proc" + std::to_string(i), list.items[i]);
  // This count is written just as the test gives it and is not derived from the results, so the
  // two may differ or the key may be absent.
  if (list.listCount2) WriteKey(file, "Zentrel", "ListCount2", *list.listCount2);
  for (size_t i = 0; i < list.results.size(); ++i) {
    // A missing result leaves its number unused: with the second of three missing, the file has
    // Results0 and Results2.
    if (list.results[i]) WriteKey(file, "Results" + std::to_string(i), "RunResult", *list.results[i]);
  }
}

std::string Profile(const std::string& file, const std::string& section, const std::string& key) {
  char value[256] = {};
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "<none>", value, sizeof value, file.c_str());
  return value;
}

bool FileExists(const std::string& file) { return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Makes source text for a unit. A routine Login with one error and no warnings becomes four lines:
// "procedure Login;", "begin", the Log.Error call with 'error 0', and "end;". Numbering starts
// again at 0 for each routine, and its errors precede its warnings.
std::vector<std::wstring> UnitLines(std::initializer_list<Routine> routines) {
  std::vector<std::wstring> lines;
  for (const Routine& r : routines) {
    lines.push_back(L"procedure " + r.name + L";");
    lines.push_back(L"begin");
    for (int i = 0; i < r.errors; ++i) lines.push_back(L"  Log.Error('error " + std::to_wstring(i) + L"');");
    for (int i = 0; i < r.warnings; ++i) lines.push_back(L"  Log.Warning('warning " + std::to_wstring(i) + L"');");
    lines.push_back(L"end;");
  }
  return lines;
}

// One pointer answers both IDs. The result is set to null before the ID is checked, so a caller
// that gets E_NOINTERFACE never holds a stale pointer.
HRESULT TestEventsProbe::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IPTTestEvents)) return E_NOINTERFACE;
  *out = static_cast<IPTTestEvents*>(this);
  AddRef();
  return S_OK;
}

// The callback runs inside the host's notification, so whatever it does happens before the host
// gets its status back. Without a callback the probe just answers S_OK.
HRESULT TestEventsProbe::TestStarted(BSTR) {
  if (started) started();
  return S_OK;
}

HRESULT TestEventsProbe::TestEnded() {
  if (ended) ended();
  return S_OK;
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
  // Units left by the previous test would otherwise be there for the new plug-in object to find.
  for (const std::wstring& unit : host.UnitNames()) host.RemoveUnit(unit);
  host.SetRunResult(0);

  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  // One folder per program: test programs of other build trees may run beside this one.
  const std::string root = std::string(temp) + "zentrel-notify-" + std::to_string(GetCurrentProcessId());
  // The results of the two calls are not checked, since the folder may already exist, for instance
  // when tests are repeated in one process. That is also why it is emptied below.
  CreateDirectoryA(root.c_str(), nullptr);
  folder_ = root + "\\" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  CreateDirectoryA(folder_.c_str(), nullptr);
  EmptyFolder(folder_);
  SetProjectFile(ProjectFile());

  // Collected messages do not fail a test by themselves: a test that cares must look at `escaped`.
  previousCatcher_ = Application::SetExceptionCatcher([this](const std::string& message) { escaped.push_back(message); });
  MakePlugIn(NotificationIds(), true);
  // Comes last, so that the journal a test reads starts without the calls made by registration and
  // window creation.
  host.ClearJournal();
}

// The window goes while the object and its container still exist, then the registrations, then the
// object. The catcher captures this fixture, so the previous one must be back before the fixture
// is destroyed.
void NotifyTest::TearDown() {
  if (object) object->DockForm()->DestroyForm();
  Unregister();
  object = nullptr;
  Application::SetExceptionCatcher(previousCatcher_);
  EXPECT_TRUE(Host().Violations().empty());
}

void NotifyTest::Unregister() {
  // The host needs the same ID and pointer as at registration, which is why the pairs are kept.
  for (auto& [iid, sink] : registered_) Host().Manager()->UnregisterSink(iid, sink.Get());
  registered_.clear();
}

// Unlike TearDown, this also clears the five event interfaces, so that none of them keeps the
// object alive while the test goes on.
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
  // Reached only when the host accepted the sink, so Unregister never takes back a registration
  // that failed.
  registered_.emplace_back(iid, ComPtr<IUnknown>(sink));
}

template <class I>
static ComPtr<I> Query(const ComPtr<IUnknown>& object, const GUID& iid) {
  ComPtr<I> result;
  EXPECT_EQ(S_OK, object.As(iid, &result));
  return result;
}

// May be called again within a test: the earlier object first loses its window and registrations.
// All five event interfaces are fetched whatever `ids` holds, so a test can call them directly
// even when the host does not notify the object.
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

// The container is set before the form is shown in it. Pumping then handles the messages that
// showing and activating have queued.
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
  // A test that needs a window and has none fails with this text instead of dereferencing null.
  if (!form) throw std::logic_error("the plug-in object has no window");
  return *form;
}

VARIANT_BOOL NotifyTest::Modified() {
  // Neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a call that leaves the value unset is
  // noticed.
  VARIANT_BOOL modified = 0x1234;
  EXPECT_EQ(S_OK, projectEvents_->Modified(&modified));
  return modified;
}

void NotifyTest::SetProjectFile(const std::string& fileName) {
  Host().SetProject(ToWide(fileName), ToWide(folder_), 0);
}

void NotifyTest::Open(const StoredList& list) {
  // The file must be in place before the notification that makes the plug-in read it. Exactly one
  // S_OK is expected back.
  WriteStoredList(ResultsFile(), list);
  EXPECT_EQ(std::vector<HRESULT>{S_OK}, Host().Notify().ProjectOpened());
}

void NotifyTest::AddUnit(const std::wstring& name, std::vector<std::wstring> lines) {
  // The host has the unit before it announces it, so it can be looked up during the notification.
  Host().AddUnit(name, std::move(lines));
  EXPECT_EQ(std::vector<HRESULT>{S_OK}, Host().Notify().UnitAdded(name));
}

// Execute runs the action as a click would. Messages queued by the run are handled before the form
// is expected to be idle again.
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

std::vector<std::string> NotifyTest::Texts(TreeList& list, int column) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.Count(); ++i) texts.push_back(list.Items(i)->Text(column));
  return texts;
}

std::vector<int> NotifyTest::Images(TreeList& list) {
  std::vector<int> images;
  for (int i = 0; i < list.Count(); ++i) {
    const TreeListNode& row = *list.Items(i);
    // Selecting a row must not change its picture.
    EXPECT_EQ(row.ImageIndex(), row.SelectedIndex()) << "row " << i;
    images.push_back(row.ImageIndex());
  }
  return images;
}

std::vector<std::string> NotifyTest::Tree() {
  std::vector<std::string> units;
  TreeList& tree = *Form().UnitTree;
  for (int i = 0; i < tree.Count(); ++i) {
    const TreeListNode& unit = *tree.Items(i);
    // A unit with two routines reads "Orders(Login,Logout)", one without any "Orders()".
    std::string text = unit.Text(0) + "(";
    for (int r = 0; r < unit.Count(); ++r) text += (r ? "," : "") + unit.Items(r)->Text(0);
    units.push_back(text + ")");
  }
  return units;
}

std::vector<std::string> NotifyTest::Results() {
  std::vector<std::string> rows;
  TreeList& results = *Form().dxTreeList2;
  for (int i = 0; i < results.Count(); ++i) rows.push_back(results.Items(i)->Text(0) + ": " + results.Items(i)->Text(1));
  return rows;
}

// Gives, for each result row, the run-list row that carries the same Data, or -1 when there is
// none. Results for the second and then the first run row give {1, 0}. If several run rows shared
// the Data, the last would count, as the search does not stop at a match.
std::vector<int> NotifyTest::ResultPositions() {
  std::vector<int> positions;
  TreeList& runList = *Form().dxTreeList1;
  TreeList& results = *Form().dxTreeList2;
  for (int i = 0; i < results.Count(); ++i) {
    int position = -1;
    for (int k = 0; k < runList.Count(); ++k) {
      if (runList.Items(k)->Data() == results.Items(i)->Data()) position = k;
    }
    positions.push_back(position);
  }
  return positions;
}

const TProcToRun& NotifyTest::Item(int row) {
  TreeListNode* node = Form().dxTreeList1->Items(row);
  if (!node) throw std::out_of_range("no run-list row " + std::to_string(row));
  return TfrmZentrel::ItemOf(*node);
}

// Walks the native tree view: for unit 1, routine 2 it takes the root, one sibling, the first
// child, then two siblings. The unit must be expanded, because the control gives no rectangle for
// an item under a collapsed one.
void NotifyTest::DragRoutine(int unit, int routine) {
  RaiseContainer();
  const HWND tree = Form().UnitTree->ViewWindow();
  auto next = [tree](HTREEITEM from, UINT how) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
  };
  HTREEITEM item = next(nullptr, TVGN_ROOT);
  for (int i = 0; i < unit; ++i) item = next(item, TVGN_NEXT);
  item = next(item, TVGN_CHILD);
  for (int i = 0; i < routine; ++i) item = next(item, TVGN_NEXT);
  ASSERT_TRUE(item) << "no routine " << routine << " of unit " << unit;
  RECT itemRect{};
  std::memcpy(&itemRect, &item, sizeof item);  // TVM_GETITEMRECT takes the item in the rectangle
  // TRUE asks for the rectangle of the text alone, so its middle lies on the label.
  SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&itemRect));
  const HWND runList = Form().dxTreeList1->ViewWindow();
  RECT client{};
  GetClientRect(runList, &client);
  // Ten pixels above the lower edge, which is below the last row while the list is short. A client
  // area of 300 by 200 gives (150, 190).
  Drag(tree, Middle(itemRect), runList, POINT{client.right / 2, client.bottom - 10});
  Pump();
}

void NotifyTest::DragRunRow(int from, int onto) {
  RaiseContainer();
  const HWND view = Form().dxTreeList1->ViewWindow();
  auto rowPoint = [view](int row) {
    RECT r{};
    // The message reads the wanted part from `left` before it overwrites the rectangle.
    r.left = LVIR_LABEL;
    SendMessageA(view, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    return Middle(r);
  };
  Drag(view, rowPoint(from), view, rowPoint(onto));
  Pump();
}

}  // namespace notifytest
