// One routine to run: a run-list row owns it; result rows and the run queue only refer to it.
#pragma once

#include <cstdint>
#include <string>

namespace classlib {
class TreeListNode;
}

struct TProcToRun {
  std::string UnitName;
  std::string ProcName;
  int32_t Count = 1;
  bool Queued = false;
  int32_t Errors = 0;
  int32_t Warnings = 0;
  int32_t TestID = 0;
  classlib::TreeListNode* Node = nullptr;  // the run-list row that shows it; none for start/end
};
