// What the window's tests read off the run-list window and hand to it, whichever fixture holds
// the window: rows of its lists, the unit tree, the results, the routines of a unit's script.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestStartSink.h"

namespace classlib {
class Action;
class TreeList;
}  // namespace classlib
class TfrmZentrel;
struct TProcToRun;

namespace testsupport {

// What the plug-in object does at a test's end: the counts go to the window.
TestStartSink::HandOver HandOverTo(TfrmZentrel& form);

// A test-start sink that fails the running test when anything escaped its hooks, which the host
// would only have seen as E_FAIL.
class CheckedTestStartSink : public TestStartSink {
 public:
  using TestStartSink::TestStartSink;
  ~CheckedTestStartSink() override {
    EXPECT_EQ(std::vector<std::string>{}, raised) << "what escaped the window during a test";
  }
};

// The actions that need rows of the run list: Run, Delete, Delete All, Save.
std::vector<classlib::Action*> RowActions(TfrmZentrel& form);

// Text of the rows' cells of one column.
std::vector<std::string> Texts(classlib::TreeList& list, int column = 0);
// Image numbers of the top-level rows; the selected image must be the same.
std::vector<int> Images(classlib::TreeList& list);
// Names of the unit tree's top-level nodes.
std::vector<std::string> TreeUnits(TfrmZentrel& form);
// "Unit(Routine,Routine)" for each unit node.
std::vector<std::string> Tree(TfrmZentrel& form);
// "Routine: status" for each result row.
std::vector<std::string> Results(TfrmZentrel& form);
// The run-list position of each result row's item; -1 for an item no run-list row holds.
std::vector<int> ResultPositions(TfrmZentrel& form);
// The run item of a run-list row; throws where there is no such row.
const TProcToRun& Item(TfrmZentrel& form, int row);

// A routine of a unit in the project's first syntax, logging that many errors and warnings.
struct Routine {
  std::wstring name;
  int errors = 0;
  int warnings = 0;
};
std::vector<std::wstring> UnitLines(const std::vector<Routine>& routines);

}  // namespace testsupport
