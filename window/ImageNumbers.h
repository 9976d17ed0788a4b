// The numbers of the pictures in the window's image list, as every part of the system sets them.
#pragma once

#include "classlib/TreeListModel.h"

namespace images {

inline constexpr int Idle = 0;         // run-list row of an idle run item
inline constexpr int Running = 1;      // run-list row of the item being run
inline constexpr int UnitMissing = 2;  // run-list row whose unit the project no longer has
inline constexpr int Unit = 4;         // unit node of the unit tree
inline constexpr int Routine = 5;      // routine node of the unit tree
inline constexpr int Passed = 6;       // result rows
inline constexpr int Failed = 7;
inline constexpr int PassedWithWarnings = 8;

// A row always shows the same picture selected or not.
inline void Show(classlib::TreeListNode& row, int image) {
  row.SetImageIndex(image);
  row.SetSelectedIndex(image);
}

}  // namespace images
