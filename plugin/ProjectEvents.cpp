// The host's project notifications, and the per-project results file beside the project file:
// the run list with its start and end routines, and the results list as run-list positions.
#include <algorithm>
#include <stdexcept>

#include "classlib/IniFile.h"
#include "classlib/TreeList.h"
#include "plugin/ResultsFileName.h"
#include "plugin/RunListCheck.h"
#include "plugin/SafeCall.h"
#include "plugin/ZentrelPlugIn.h"
#include "window/HostServices.h"

using zentrel::Result;
using zentrel::SafeCall;
using namespace classlib;

namespace {

// The section that SaveToIni names by the plug-in's caption, named here outright: files in use
// have it so, and the caption is not asked for it.
constexpr const char* ListSection = "Zentrel";
// A file may claim any number of result rows; this many are read at most.
constexpr int32_t MaxResultRows = 100000;

std::string ResultsSection(int32_t index) { return "Results" + std::to_string(index); }

// The results file of the host's current project; empty for a project without a file name.
std::string CurrentResultsFile() {
  Bstr fileName;
  OleCheck(CurrentProject()->FileName(fileName.Out()));
  return ResultsFileName(ToAnsi(fileName));
}

// The run list and the results list tell their views of the rows once, when the handler's
// work is done: a results file may bring thousands of them.
struct ListsLocked {
  explicit ListsLocked(TfrmZentrel& form) : runList(*form.dxTreeList1), results(*form.dxTreeList2) {}
  TreeListUpdate runList;
  TreeListUpdate results;
};

void EmptyLists(TfrmZentrel& form) {
  form.UnitTree->Clear();
  form.EmptyRunListAndResults();
}

void DropStartAndEnd(TfrmZentrel& form) {
  form.ClearStartProc();
  form.ClearEndProc();
}

// Where a result row's item stands in the run list. A result row goes with its run item, so
// the item is always shown by a top-level row of the run list; the row knows its own position,
// where a table of every item's position would cost a long list more than writing it.
int32_t RunListPosition(TfrmZentrel& form, TreeListNode& result) {
  const TreeListNode* row = TfrmZentrel::ItemOf(result).Node;
  if (!row || &row->Model() != &form.dxTreeList1->Model() || row->Parent() || row->Index() < 0)
    throw std::out_of_range("A result row without its run-list row");
  return row->Index();
}

void WriteResults(TfrmZentrel& form, IniFile& ini) {
  form.SaveToIni(ini);
  TreeList& results = *form.dxTreeList2;
  ini.WriteInteger(ListSection, "ListCount2", results.Count());
  for (int32_t i = 0; i < results.Count(); ++i)
    ini.WriteInteger(ResultsSection(i), "RunResult", RunListPosition(form, *results.Items(i)));
  ini.UpdateFile();
}

void ReadResults(TfrmZentrel& form, IniFile& ini) {
  if (!ini.SectionExists(ListSection)) return;
  form.LoadFromIni(ini);
  const int32_t rows = std::min(ini.ReadInteger(ListSection, "ListCount2", 0), MaxResultRows);
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t k = ini.ReadInteger(ResultsSection(i), "RunResult", 0);
    if (k < 0 || k >= form.dxTreeList1->Count()) continue;
    form.AddResult(TfrmZentrel::ItemOf(*form.dxTreeList1->Items(k)));
  }
}

}  // namespace

// A project without a file name has no results file: nothing is written, the lists still go.
HRESULT TZentrelPlugIn::ProjectClosing() {
  return SafeCall([&] {
    WithWindow([&](TfrmZentrel& form) {
      const std::string file = CurrentResultsFile();
      if (!file.empty()) {
        IniFile ini(file);
        WriteResults(form, ini);
      }
      EmptyLists(form);
    });
  });
}

HRESULT TZentrelPlugIn::ProjectOpened() {
  return SafeCall([&] {
    WithWindow([&](TfrmZentrel& form) {
      const std::string file = CurrentResultsFile();
      {
        const ListsLocked locked(form);
        form.EmptyRunListAndResults();
        DropStartAndEnd(form);
        if (!file.empty()) {
          IniFile ini(file);
          ReadResults(form, ini);
        }
        CheckRunList(form);
      }
      if (form.HandleAllocated())
        RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    });
  });
}

HRESULT TZentrelPlugIn::ProjectClosed() {
  return SafeCall([&] {
    WithWindow([&](TfrmZentrel& form) {
      EmptyLists(form);
      DropStartAndEnd(form);
    });
  });
}

HRESULT TZentrelPlugIn::Modified(VARIANT_BOOL* modified) {
  return SafeCall([&] { Result(modified) = FForm && FForm->Modified() ? VARIANT_TRUE : VARIANT_FALSE; });
}
