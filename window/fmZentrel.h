// The run-list window: the panel the host docks. Its components come from the form resource
// TFRMZENTREL; its handlers are bound to them by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "classlib/ObjectQueue.h"
#include "window/ProcToRun.h"
#include "window/basechld.h"

namespace classlib {
class Action;
class BitButton;
class IniFile;
class OpenDialog;
class PopupMenu;
class ProgressBar;
class RowPlace;
class SaveDialog;
class StaticText;
class TreeList;
class TreeListColumn;
class TreeListNode;
}  // namespace classlib

class TfrmZentrel : public TFormBaseChild {
 public:
  using TFormBaseChild::TFormBaseChild;

  // Operations the plug-in object calls.
  void AddUnit(vuriro::IPTUnit* unit);
  void RenameUnit(BSTR oldName, BSTR newName);
  void RefreshUnit(const std::string& unitName);
  void TestFinished(const std::string& testName, int32_t errors, int32_t warnings);
  void AddResult(TProcToRun& item);
  void SaveToIni(classlib::IniFile& ini);
  void LoadFromIni(classlib::IniFile& ini);
  void UpdateActionStates();

  // Empties the run list, every row's item freed by the deletion rule, and the results list.
  void EmptyRunListAndResults();
  // Dropping the start and end routines, as the project notifications do.
  void ClearStartProc();
  void ClearEndProc();
  // The run item of a run-list row.
  static TProcToRun& ItemOf(classlib::TreeListNode& row);

  // State the plug-in object and tests read.
  bool Modified() const { return FModified; }
  bool Running() const { return FRunning; }
  TProcToRun* StartProc() const { return FStartProc.get(); }
  TProcToRun* EndProc() const { return FEndProc.get(); }
  TProcToRun* Current() const { return FCurrent; }

  // Components, as the form resource names them.
  classlib::TreeList* UnitTree = nullptr;
  classlib::TreeList* dxTreeList1 = nullptr;
  classlib::TreeList* dxTreeList2 = nullptr;
  classlib::StaticText* StaticText1 = nullptr;
  classlib::StaticText* StaticText2 = nullptr;
  classlib::ProgressBar* dxfProgressBar1 = nullptr;
  classlib::BitButton* BitBtn1 = nullptr;
  classlib::Action* actDelete = nullptr;
  classlib::Action* ActRun = nullptr;
  classlib::Action* ActReload = nullptr;
  classlib::Action* ActLoad = nullptr;
  classlib::Action* ActSave = nullptr;
  classlib::Action* actDeleteAll = nullptr;
  classlib::Action* actClearResults = nullptr;
  classlib::OpenDialog* OpenDialog1 = nullptr;
  classlib::SaveDialog* SaveDialog1 = nullptr;

  // Handlers, bound by name from the form resource.
  void ActRunExecute(classlib::Component& sender);
  void actDeleteExecute(classlib::Component& sender);
  void actDeleteAllExecute(classlib::Component& sender);
  void actClearResultsExecute(classlib::Component& sender);
  void ActReloadExecute(classlib::Component& sender);
  void ActLoadExecute(classlib::Component& sender);
  void ActSaveExecute(classlib::Component& sender);
  void dxTreeList1Deletion(classlib::TreeList& sender, classlib::TreeListNode& node);
  void dxTreeList1Column2Change(classlib::Component& sender);
  void dxTreeList2DblClick(classlib::Control& sender);
  void UnitTreeCanNodeSelected(classlib::TreeList& sender, classlib::TreeListNode& node, bool& allow);
  void dxDBTreeList1DragOver(classlib::Control& sender, classlib::Control& source, int x, int y,
                             classlib::DragState state, bool& accept);
  void dxDBTreeList1DragDrop(classlib::Control& sender, classlib::Control& source, int x, int y);
  void StaticText1DragOver(classlib::Control& sender, classlib::Control& source, int x, int y,
                           classlib::DragState state, bool& accept);
  void StaticText2DragDrop(classlib::Control& sender, classlib::Control& source, int x, int y);

 protected:
  void FormResources(std::vector<std::string>& names) const override;
  void RegisterHandlers(classlib::HandlerTable& handlers) override;
  void Loaded() override;
  void BeforeDestruction() override;

 private:
  void RunQueue();
  void RunItem(vuriro::IPTUnit* tempUnit, TProcToRun& item);
  // The names a wrapper routine calls, checked before any of its lines is written.
  struct WrapperCalls {
    std::string unitName, procName, startName, endName;  // empty start, end: none
    int32_t count = 0;                                   // the item's calls of its routine
  };
  void WriteWrapper(vuriro::IPTUnit* tempUnit, const WrapperCalls& calls);
  void LogBookkeeping(TProcToRun& item);
  std::string PlugInCaption();
  std::string ProjectDirectory();
  void AppendRunItem(std::unique_ptr<TProcToRun> item);
  void AddRoutineNodes(const classlib::RowPlace& unitNode, vuriro::IPTUnit* unit);
  classlib::TreeListNode* FindUnitNode(const std::string& name) const;
  // Lets go of every reference to an item that is about to be freed.
  void ForgetItem(TProcToRun& item);

  // The popup menu that offered Delete last: Delete acts on the component it was opened for.
  classlib::PopupMenu* FDeleteMenu = nullptr;
  std::unique_ptr<TProcToRun> FStartProc;
  std::unique_ptr<TProcToRun> FEndProc;
  std::unique_ptr<classlib::ObjectQueue<TProcToRun>> FQueue;
  TProcToRun* FCurrent = nullptr;
  // The item whose wrapper the host is running; the deletion rule clears it when the item goes.
  // Unlike FCurrent nothing else sets it, so a new item in a freed one's memory is not taken
  // for it.
  TProcToRun* FRunItem = nullptr;
  bool FRunning = false;
  bool FModified = false;
  int32_t FTotal = 0;
};
