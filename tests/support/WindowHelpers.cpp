/*
 * Turns the window's lists into plain strings and numbers that a test can compare whole against an
 * expected vector, and builds script text for a unit. Each reader walks the top-level rows by
 * index on every call and keeps nothing between calls, so its vector is a snapshot that later
 * window changes do not reach.
 */
#include "tests/support/WindowHelpers.h"

#include <stdexcept>

#include "classlib/Actions.h"
#include "classlib/TreeList.h"
#include "window/fmZentrel.h"

namespace testsupport {

using classlib::TreeList;
using classlib::TreeListNode;

// The returned function holds a reference to the form, so the form must outlive every call made
// through it.
TestStartSink::HandOver HandOverTo(TfrmZentrel& form) {
  return
      [&form](const std::string& name, int32_t errors, int32_t warnings) { form.TestFinished(name, errors, warnings); };
}

std::vector<classlib::Action*> RowActions(TfrmZentrel& form) {
  return {form.ActRun, form.actDelete, form.actDeleteAll, form.ActSave};
}

std::vector<std::string> Texts(TreeList& list, int column) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.Count(); ++i) texts.push_back(list.Items(i)->Text(column));
  return texts;
}

std::vector<int> Images(TreeList& list) {
  std::vector<int> images;
  for (int i = 0; i < list.Count(); ++i) {
    const TreeListNode& row = *list.Items(i);
    // EXPECT rather than ASSERT, which cannot be used in a function returning a value; after a
    // mismatch the walk goes on and the vector still covers all rows.
    EXPECT_EQ(row.ImageIndex(), row.SelectedIndex()) << list.Name() << " row " << i;
    images.push_back(row.ImageIndex());
  }
  return images;
}

std::vector<std::string> TreeUnits(TfrmZentrel& form) { return Texts(*form.UnitTree, 0); }

std::vector<std::string> Tree(TfrmZentrel& form) {
  std::vector<std::string> units;
  TreeList& tree = *form.UnitTree;
  for (int i = 0; i < tree.Count(); ++i) {
    const TreeListNode& unit = *tree.Items(i);
    std::string text = unit.Text(0) + "(";
    // The comma precedes each routine but the first: unit U with A and B gives "U(A,B)", one
    // without routines "U()".
    for (int r = 0; r < unit.Count(); ++r) text += (r ? "," : "") + unit.Items(r)->Text(0);
    units.push_back(text + ")");
  }
  return units;
}

std::vector<std::string> Results(TfrmZentrel& form) {
  std::vector<std::string> rows;
  TreeList& results = *form.dxTreeList2;
  for (int i = 0; i < results.Count(); ++i)
    rows.push_back(results.Items(i)->Text(0) + ": " + results.Items(i)->Text(1));
  return rows;
}

std::vector<int> ResultPositions(TfrmZentrel& form) {
  std::vector<int> positions;
  TreeList& runList = *form.dxTreeList1;
  TreeList& results = *form.dxTreeList2;
  for (int i = 0; i < results.Count(); ++i) {
    int position = -1;
    for (int k = 0; k < runList.Count(); ++k) {
      // Compares the item's address, not its name, so two rows of the same routine stay apart.
      // Results for run-list rows 2 and 0 give {2, 0}.
      if (runList.Items(k)->Data() == results.Items(i)->Data()) position = k;
    }
    positions.push_back(position);
  }
  return positions;
}

const TProcToRun& Item(TfrmZentrel& form, int row) {
  TreeListNode* node = form.dxTreeList1->Items(row);
  if (!node) throw std::out_of_range("no run-list row " + std::to_string(row));
  // The item belongs to its row, so the reference must not be used once that row is deleted.
  return TfrmZentrel::ItemOf(*node);
}

std::vector<std::wstring> UnitLines(const std::vector<Routine>& routines) {
  std::vector<std::wstring> lines;
  for (const Routine& r : routines) {
    lines.push_back(L"procedure " + r.name + L";");
    lines.push_back(L"begin");
    // Errors come before warnings, each numbered from 0: two errors and one warning make six lines
    // with header, begin and end.
    for (int i = 0; i < r.errors; ++i) lines.push_back(L"  Log.Error('error " + std::to_wstring(i) + L"');");
    for (int i = 0; i < r.warnings; ++i) lines.push_back(L"  Log.Warning('warning " + std::to_wstring(i) + L"');");
    lines.push_back(L"end;");
  }
  return lines;
}

}  // namespace testsupport
