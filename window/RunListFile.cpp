// Run-list files: the start and end routines and the run items, in an INI file.
#include <algorithm>

#include "classlib/Dialogs.h"
#include "classlib/IniFile.h"
#include "classlib/StdControls.h"
#include "classlib/TreeList.h"
#include "window/HostServices.h"
#include "window/ImageNumbers.h"
#include "window/RunItemSection.h"
#include "window/fmZentrel.h"

using namespace classlib;
using namespace vuriro;

namespace {

// A file may claim any number of rows; this many are read at most.
constexpr int32_t MaxRunListRows = 100000;

std::string ProcSection(int32_t index) { return "Proc" + std::to_string(index); }

}  // namespace

// The list count's section is named by the plug-in's caption, asked of the plug-in object at
// each use, while the results file names that same section "Zentrel" outright
// (plugin/ProjectEvents.cpp): files in use have both, so neither becomes the other.
void TfrmZentrel::SaveToIni(IniFile& ini) {
  if (ini.SectionExists(PlugInCaption())) ini.EraseSection(PlugInCaption());
  if (FStartProc) {
    WriteRunItem(ini, "StartProc", *FStartProc);
  } else if (ini.SectionExists("StartProc")) {
    ini.EraseSection("StartProc");  // a routine removed from the list must not come back
  }
  if (FEndProc) {
    WriteRunItem(ini, "EndProc", *FEndProc);
  } else if (ini.SectionExists("EndProc")) {
    ini.EraseSection("EndProc");
  }
  const int32_t rows = dxTreeList1->Count();
  ini.WriteInteger(PlugInCaption(), "ListCount1", rows);
  for (int32_t i = 0; i < rows; ++i) WriteRunItem(ini, ProcSection(i), ItemOf(*dxTreeList1->Items(i)));
}

void TfrmZentrel::LoadFromIni(IniFile& ini) {
  if (!FStartProc) FStartProc = std::make_unique<TProcToRun>();
  ReadRunItem(ini, "StartProc", *FStartProc);
  StaticText1->SetCaption(FStartProc->ProcName);
  if (!FEndProc) FEndProc = std::make_unique<TProcToRun>();
  ReadRunItem(ini, "EndProc", *FEndProc);
  StaticText2->SetCaption(FEndProc->ProcName);

  const int32_t rows = std::min(ini.ReadInteger(PlugInCaption(), "ListCount1", 0), MaxRunListRows);
  // The run list is laid out and repainted once for the whole file, not once per row.
  const TreeListUpdate update(*dxTreeList1);
  for (int32_t i = 0; i < rows; ++i) {
    auto item = std::make_unique<TProcToRun>();
    ReadRunItem(ini, ProcSection(i), *item);
    AppendRunItem(std::move(item));
  }
}

void TfrmZentrel::AppendRunItem(std::unique_ptr<TProcToRun> item) {
  TreeListNode& row = dxTreeList1->Add();
  // Only the first row changes what the actions may do: a long file is spared the check per row.
  if (dxTreeList1->Count() == 1) UpdateActionStates();
  TProcToRun& owned = *item.release();  // the row owns it from here; its deletion frees it
  row.SetData(&owned);
  owned.Node = &row;
  images::Show(row, images::Idle);
  row.SetText(0, owned.ProcName);
  row.SetValue(1, owned.Count);
}

std::string TfrmZentrel::ProjectDirectory() {
  const ComPtr<IPTProject> project = CurrentProjectOrNone();
  if (!project) return {};  // no current project: the dialog opens without a starting folder
  Bstr folder;
  OleCheck(project->Directory(folder.Out()));
  return ToAnsi(folder);
}

void TfrmZentrel::ActSaveExecute(Component&) {
  SaveDialog1->SetInitialDir(ProjectDirectory());
  // The host may free the window while the dialog's loop runs.
  if (!SaveDialog1->Execute() || Released()) return;
  IniFile ini(SaveDialog1->FileName());
  SaveToIni(ini);
  ini.UpdateFile();
}

void TfrmZentrel::ActLoadExecute(Component&) {
  if (FRunning) return;
  OpenDialog1->SetInitialDir(ProjectDirectory());
  if (!OpenDialog1->Execute() || Released()) return;
  IniFile ini(OpenDialog1->FileName());
  EmptyRunListAndResults();
  LoadFromIni(ini);
}
