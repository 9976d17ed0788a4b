// The plug-in object's interfaces called as the host calls them: by position in the method
// table, with each method's argument words. Positions, arguments and interface IDs are declared
// here from the interfaces' descriptions alone, not taken from the header that the code shares,
// so that a method out of place there shows here.
#include "tests/support/NotifyFixture.h"

#include "classlib/TreeList.h"
#include "tests/support/RecordingWindow.h"

using namespace classlib;
using namespace notifytest;

namespace {

constexpr GUID DockFormId = {0xD2F05C92, 0x9DA7, 0x11D2, {0x9B, 0xDD, 0x00, 0x20, 0x78, 0x14, 0x23, 0xAC}};
constexpr GUID BasePlugInId = {0x81008BF8, 0x9116, 0x41AD, {0xA1, 0x28, 0x32, 0xC5, 0xA8, 0x5D, 0xC6, 0x10}};
constexpr GUID ProjectEventsId = {0xDAF92DB3, 0x0EA4, 0x11D4, {0x8E, 0xDC, 0x00, 0x50, 0x04, 0x34, 0x7D, 0x8A}};
constexpr GUID UnitEventsId = {0x0C236685, 0x7D71, 0x11D4, {0x8F, 0x7D, 0x00, 0x50, 0x04, 0x34, 0x7D, 0x8A}};
constexpr GUID TestEventsId = {0xDAF92DBD, 0x0EA4, 0x11D4, {0x8E, 0xDC, 0x00, 0x50, 0x04, 0x34, 0x7D, 0x8A}};
constexpr GUID UnitChangeEventsId = {0xDAF92ED8, 0x0EA4, 0x11D4, {0x8E, 0xDC, 0x00, 0x50, 0x04, 0x34, 0x7D, 0x8A}};
constexpr GUID LogEventsId = {0x0F621B80, 0xBD78, 0x11D4, {0x99, 0x8B, 0xB2, 0x18, 0x5E, 0x73, 0x4F, 0x73}};

// One interface pointer of the object, whose methods are called by position: the pointer first,
// then the argument words, __stdcall, a COM status back.
class Table {
 public:
  Table(IUnknown* object, const GUID& iid) { EXPECT_EQ(S_OK, object->QueryInterface(iid, &pointer_)); }
  ~Table() {
    if (pointer_) static_cast<IUnknown*>(pointer_)->Release();
  }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  template <class... Words>
  HRESULT Call(int position, Words... words) const {
    using Method = HRESULT(__stdcall*)(void*, Words...);
    void* const* methods = *static_cast<void* const* const*>(pointer_);
    return reinterpret_cast<Method>(methods[position])(pointer_, words...);
  }
  void* Pointer() const { return pointer_; }

 private:
  void* pointer_ = nullptr;
};

class MethodTableTest : public NotifyTest {
 protected:
  ComPtr<vuriro::IPTUnit> HostUnit(const wchar_t* name) {
    ComPtr<vuriro::IPTProject> project;
    Host().Manager()->Project(project.Out());
    ComPtr<vuriro::IPTUnits> units;
    project->Units(units.Out());
    ComPtr<vuriro::IPTUnit> unit;
    units->ItemByName(Bstr(name).Get(), unit.Out());
    return unit;
  }
};

TEST_F(MethodTableTest, EveryPositionDoesWhatItsDescriptionSays) {
  IUnknown* const unknown = object->Unknown();
  const std::vector<std::string> none;

  // Unit notifications: 7 created, 8 removed, 9 added, 11 renamed; change notification 3.
  const Table units(unknown, UnitEventsId), changes(unknown, UnitChangeEventsId);
  Host().AddUnit(L"Orders", UnitLines({{L"Login"}}));
  const ComPtr<vuriro::IPTUnit> orders = HostUnit(L"Orders");
  ASSERT_TRUE(orders);
  EXPECT_EQ(S_OK, units.Call(7, orders.Get()));
  EXPECT_EQ(std::vector<std::string>{"Orders(Login)"}, Tree());
  EXPECT_EQ(S_OK, units.Call(9, orders.Get()));
  EXPECT_EQ((std::vector<std::string>{"Orders(Login)", "Orders(Login)"}), Tree());
  EXPECT_EQ(S_OK, units.Call(8, orders.Get()));
  EXPECT_EQ(std::vector<std::string>{"Orders(Login)"}, Tree());
  Host().SetLines(L"Orders", UnitLines({{L"Login"}, {L"Logout"}}));
  VARIANT unread{};
  EXPECT_EQ(S_OK, changes.Call(3, Bstr(L"Orders").Get(), unread, unread, unread));
  EXPECT_EQ(std::vector<std::string>{"Orders(Login,Logout)"}, Tree());
  EXPECT_EQ(S_OK, units.Call(11, LONG{5}, Bstr(L"Orders").Get(), Bstr(L"Billing").Get()));
  EXPECT_EQ(std::vector<std::string>{"Billing(Login,Logout)"}, Tree());
  Host().ClearJournal();
  EXPECT_EQ(S_OK, units.Call(10, LONG{1}));
  for (int position : {12, 13, 14, 15}) EXPECT_EQ(S_OK, units.Call(position)) << position;
  EXPECT_EQ(S_OK, units.Call(16, LONG{1}));
  EXPECT_EQ(S_OK, units.Call(17, LONG{1}, LONG{2}));
  EXPECT_EQ(std::vector<std::string>{"Billing(Login,Logout)"}, Tree());
  EXPECT_EQ(none, Host().Calls());

  // Project notifications: 8 modified, 4 opened (the results file is read), 7 closing (it is
  // written), 3 closed.
  const Table project(unknown, ProjectEventsId);
  VARIANT_BOOL modified = 0x1234;
  EXPECT_EQ(S_OK, project.Call(8, &modified));
  EXPECT_EQ(VARIANT_FALSE, modified);
  Host().AddUnit(L"Checks", UnitLines({{L"Clean"}}));
  StoredList list;
  list.items = {{"Checks", "Clean"}};
  WriteStoredList(ResultsFile(), list);
  EXPECT_EQ(S_OK, project.Call(4));
  EXPECT_EQ(std::vector<std::string>{"Clean"}, RunList());
  EXPECT_EQ(S_OK, project.Call(5, LONG{1}, LONG{2}));
  EXPECT_EQ(S_OK, project.Call(6, LONG{1}, LONG{2}, LONG{3}));

  // Test notifications 7 started and 8 ended, log notifications 7 warning and 8 error: given
  // while the host runs the item, after its own start, they make a result row of their own.
  const Table test(unknown, TestEventsId), log(unknown, LogEventsId);
  probe->onStarted = [&] {
    EXPECT_EQ(S_OK, test.Call(7, Bstr(L"Inner").Get()));
    EXPECT_EQ(S_OK, log.Call(8));
    EXPECT_EQ(S_OK, log.Call(8));
    EXPECT_EQ(S_OK, log.Call(7));
    EXPECT_EQ(S_OK, test.Call(8));
  };
  Register(vuriro::IID_IPTTestEvents, probe->Unknown());
  Run();
  EXPECT_EQ((std::vector<std::string>{"Clean: Failed", "Clean: Failed"}), Results());
  EXPECT_EQ(2, Item(0).Errors);
  EXPECT_EQ(1, Item(0).Warnings);
  for (int position : {3, 4, 5, 6, 9, 10}) EXPECT_EQ(S_OK, test.Call(position)) << position;
  EXPECT_EQ(S_OK, test.Call(11, LONG{1}));
  EXPECT_EQ(2, Form().dxTreeList2->Count());
  EXPECT_EQ(S_OK, project.Call(8, &modified));
  EXPECT_EQ(VARIANT_TRUE, modified);

  EXPECT_EQ(S_OK, project.Call(7));
  EXPECT_EQ("2", Profile(ResultsFile(), "Zentrel", "ListCount2"));
  EXPECT_EQ(none, RunList());
  EXPECT_EQ(S_OK, project.Call(4));
  EXPECT_EQ(std::vector<std::string>{"Clean"}, RunList());
  EXPECT_EQ(2, Form().dxTreeList2->Count());
  EXPECT_EQ(S_OK, project.Call(3));
  EXPECT_EQ(none, RunList());
  EXPECT_EQ(none, Results());
  EXPECT_EQ(none, Tree());

  // The dock form, one table for both of its IDs.
  const Table dock(unknown, DockFormId), base(unknown, BasePlugInId);
  EXPECT_EQ(dock.Pointer(), base.Pointer());
  BSTR caption = nullptr;
  EXPECT_EQ(S_OK, base.Call(12, &caption));
  EXPECT_EQ(L"Zentrel", std::wstring(caption ? caption : L""));
  SysFreeString(caption);
  LONG value = 7;
  EXPECT_EQ(S_OK, dock.Call(30, LONG{77}));
  EXPECT_EQ(S_OK, dock.Call(29, &value));
  EXPECT_EQ(77, value);
  VARIANT_BOOL visible = 7;
  EXPECT_EQ(S_OK, dock.Call(25, LONG{0}));
  EXPECT_EQ(S_OK, dock.Call(24, &visible));
  EXPECT_EQ(VARIANT_FALSE, visible);
  IUnknown* container = nullptr;
  EXPECT_EQ(S_OK, dock.Call(17, &container));
  EXPECT_EQ(static_cast<IUnknown*>(Container().Get()), container);
  if (container) container->Release();
  HWND window = nullptr;
  EXPECT_EQ(S_OK, dock.Call(21, HWND{}, &window));
  EXPECT_EQ(Form().Handle(), window);
  for (int position : {13, 16}) {
    value = 7;
    EXPECT_EQ(S_OK, dock.Call(position, &value)) << position;
    EXPECT_EQ(0, value) << position;
  }
  for (int position : {11, 14, 15, 27, 28}) {
    void* answer = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(S_OK, dock.Call(position, &answer)) << position;
    EXPECT_EQ(nullptr, answer) << position;
  }
  for (int position : {7, 19}) EXPECT_EQ(S_OK, dock.Call(position)) << position;
  for (int position : {9, 10, 26}) EXPECT_EQ(S_OK, dock.Call(position, LONG{1})) << position;
  std::vector<testsupport::Received> received;
  testsupport::RecordingWindow hostWindow(false, received);
  PostMessageA(hostWindow.Handle(), WM_APP, 0, 0);
  EXPECT_EQ(S_OK, dock.Call(20));
  EXPECT_EQ(1, hostWindow.Count());
  EXPECT_EQ(S_OK, dock.Call(22));
  EXPECT_FALSE(Form().HandleAllocated());
  HWND containerWindow = nullptr;
  Container()->Window(&containerWindow);
  EXPECT_EQ(S_OK, dock.Call(23, containerWindow));
  EXPECT_TRUE(Form().HandleAllocated());
  // A new container: the window goes (the container is told 0) and a new one is built, which
  // has no system window yet.
  const size_t told = Host().ClientWindows(Container().Get()).size();
  EXPECT_EQ(S_OK, dock.Call(18, Container().Get()));
  const std::vector<HWND> clients = Host().ClientWindows(Container().Get());
  ASSERT_EQ(told + 1, clients.size());
  EXPECT_EQ(nullptr, clients.back());
  ASSERT_TRUE(object->Form());
  EXPECT_FALSE(Form().HandleAllocated());
  EXPECT_EQ(S_OK, dock.Call(8));
  EXPECT_EQ(nullptr, object->Form());
  EXPECT_TRUE(escaped.empty());
}

}  // namespace
