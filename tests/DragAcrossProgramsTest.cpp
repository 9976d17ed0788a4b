// Drags in the panel while another program shows a control of the same class library: its
// windows may carry the property by which the library finds its own controls, with a pointer
// that means something only in that program.
#include "tests/support/NotifyFixture.h"

#include "classlib/TreeList.h"

using namespace notifytest;

namespace {

// The helper program foreign_window.exe, beside this one, with its window over a part of the
// screen for as long as this object lives or until End.
class ForeignWindow {
 public:
  explicit ForeignWindow(const RECT& place) {
    const std::string tag = std::to_string(GetCurrentProcessId());
    const std::string readyName = "ZentrelForeignWindowReady" + tag;
    const std::string quitName = "ZentrelForeignWindowQuit" + tag;
    ready_ = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
    quit_ = CreateEventA(nullptr, TRUE, FALSE, quitName.c_str());
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string program = self;
    program = program.substr(0, program.find_last_of('\\') + 1) + "foreign_window.exe";
    std::string command = "\"" + program + "\" " + std::to_string(place.left) + " " + std::to_string(place.top) + " " +
                          std::to_string(place.right - place.left) + " " + std::to_string(place.bottom - place.top) +
                          " " + readyName + " " + quitName;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
      process_ = process.hProcess;
      CloseHandle(process.hThread);
    }
  }
  ~ForeignWindow() {
    End();
    CloseHandle(ready_);
    CloseHandle(quit_);
  }
  ForeignWindow(const ForeignWindow&) = delete;
  ForeignWindow& operator=(const ForeignWindow&) = delete;

  // Whether its window stands; this program's messages are handled meanwhile.
  bool Ready() {
    if (!process_) return false;
    HANDLE waited[] = {ready_, process_};
    const DWORD end = GetTickCount() + 20000;
    for (;;) {
      const DWORD result = MsgWaitForMultipleObjects(2, waited, FALSE, 100, QS_ALLINPUT);
      if (result == WAIT_OBJECT_0) return true;
      if (result == WAIT_OBJECT_0 + 1 || GetTickCount() > end) return false;
      classlib::Application::ProcessMessages();
    }
  }
  void End() {
    if (!process_) return;
    SetEvent(quit_);
    while (MsgWaitForMultipleObjects(1, &process_, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0) {
      classlib::Application::ProcessMessages();
    }
    CloseHandle(process_);
    process_ = nullptr;
  }

 private:
  HANDLE ready_ = nullptr;
  HANDLE quit_ = nullptr;
  HANDLE process_ = nullptr;
};

class DragAcrossProgramsTest : public NotifyTest {};

TEST_F(DragAcrossProgramsTest, ARoutineDroppedOnAnotherProgramsControlGoesNowhere) {
  AddUnit(L"Orders", UnitLines({{L"Login"}}));
  RECT runList{};
  GetWindowRect(Form().dxTreeList1->ViewWindow(), &runList);
  ForeignWindow foreign(runList);
  ASSERT_TRUE(foreign.Ready());
  DragRoutine(0, 0);
  EXPECT_TRUE(RunList().empty());
  EXPECT_TRUE(escaped.empty());

  foreign.End();
  DragRoutine(0, 0);
  EXPECT_EQ(std::vector<std::string>{"Login"}, RunList());
}

}  // namespace
