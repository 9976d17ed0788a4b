// The real plug-in object, built in the test's own module, docked in a container of the test
// host and registered with the host for its notifications, as the entry points register it.
// One host and one container serve every test (destroying a shown top-level window is slow
// under Wine); each test gets a new plug-in object and with it a new window.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "classlib/Application.h"
#include "classlib/Com.h"
#include "host/VUriro_TLB.h"
#include "plugin/ZentrelPlugIn.h"
#include "testhost/Host.h"
#include "tests/support/ClasslibSupport.h"
#include "tests/support/OwnDesktop.h"
#include "tests/support/RunListFileBuilder.h"
#include "tests/support/TestStartSink.h"
#include "tests/support/WindowHelpers.h"

namespace notifytest {

// What a notification that reaches the one plug-in object answers when it succeeds.
inline const std::vector<HRESULT> OneSuccess = {S_OK};

// Whether a journal entry's operation is one of the host's own interfaces, not a notification
// the host sent.
inline bool IsHostCall(const std::string& operation) { return operation.find("Events.") == std::string::npos; }

// A run item as a results file stores it, and the file written beforehand with the
// private-profile functions.
using StoredItem = testsupport::StoredRoutine;
using StoredList = testsupport::RunListContent;

void WriteStoredList(const std::string& file, const StoredList& list);

using testsupport::FileExists;
using testsupport::Profile;

using testsupport::Routine;
using testsupport::UnitLines;

class NotifyTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static testhost::Host& Host();
  static classlib::ComPtr<vuriro::IPTContainer> Container();
  static void Pump();

  // A new plug-in object in place of the test's, registered for `ids`, with a window when asked.
  void MakePlugIn(const std::vector<GUID>& ids, bool withWindow);
  void GiveWindow();
  void FreeWindow();
  // Lets go of the plug-in object as the host does at its end: the window freed, the object
  // unregistered, every reference the test held given back.
  void LetGoOfPlugIn();
  // The object's window; the test fails at once where it has none.
  TfrmZentrel& Form();
  // Registers a sink with the host for the rest of the test.
  void Register(const GUID& iid, IUnknown* sink);

  vuriro::IPTProjectEvents* ProjectEvents() const { return projectEvents_.Get(); }
  vuriro::IPTUnitEvents* UnitEvents() const { return unitEvents_.Get(); }
  vuriro::IPTUnitChangeEvents* UnitChangeEvents() const { return unitChangeEvents_.Get(); }
  vuriro::IPTTestEvents* TestEvents() const { return testEvents_.Get(); }
  vuriro::IPTLogEvents* LogEvents() const { return logEvents_.Get(); }
  VARIANT_BOOL Modified();

  // The test's own folder, empty at its start.
  const std::string& Folder() const { return folder_; }
  // The host's project at first, and its results file.
  std::string ProjectFile() const { return folder_ + "\\Alpha.prj"; }
  std::string ResultsFile() const { return folder_ + "\\Alpha.ZRR"; }
  void SetProjectFile(const std::string& fileName);
  // Writes the results file of ProjectFile() and has the host report the project opened.
  void Open(const StoredList& list);
  // Adds a unit to the project and has the host report it added.
  void AddUnit(const std::wstring& name, std::vector<std::wstring> lines);
  // Presses Run and lets the host's runner run the list; an escaped error fails the test.
  void Run();

  // Rows of the three lists.
  static std::vector<std::string> Texts(classlib::TreeList& list, int column) {
    return testsupport::Texts(list, column);
  }
  static std::vector<int> Images(classlib::TreeList& list) { return testsupport::Images(list); }
  std::vector<std::string> Tree() { return testsupport::Tree(Form()); }
  std::vector<std::string> RunList() { return Texts(*Form().dxTreeList1, 0); }
  std::vector<std::string> Results() { return testsupport::Results(Form()); }
  std::vector<int> ResultPositions() { return testsupport::ResultPositions(Form()); }
  const TProcToRun& Item(int row) { return testsupport::Item(Form(), row); }

  // Mouse drags as the user makes them: a routine of the unit tree (its unit's and its own
  // position) into the run list, and a run-list row onto another.
  void DragRoutine(int unit, int routine);
  void DragRunRow(int from, int onto);

  classlib::ComPtr<TZentrelPlugIn> object;
  // One more sink of the host's test notifications, registered by the test after the plug-in
  // object, so that it hears of a test's start and end right after the plug-in: it stands for a
  // host that calls the plug-in again at those moments.
  classlib::ComPtr<testsupport::TestStartSink> probe{new testsupport::TestStartSink};
  testsupport::CaughtExceptions caught;
  std::vector<std::string>& escaped = caught.messages;  // errors that reached the class library's handling

 private:
  void Unregister();

  std::string folder_;
  std::vector<std::pair<GUID, classlib::ComPtr<IUnknown>>> registered_;
  classlib::ComPtr<vuriro::IPTProjectEvents> projectEvents_;
  classlib::ComPtr<vuriro::IPTUnitEvents> unitEvents_;
  classlib::ComPtr<vuriro::IPTUnitChangeEvents> unitChangeEvents_;
  classlib::ComPtr<vuriro::IPTTestEvents> testEvents_;
  classlib::ComPtr<vuriro::IPTLogEvents> logEvents_;
};

// The five notification interfaces, in the order the entry points register them.
const std::vector<GUID>& NotificationIds();

}  // namespace notifytest
