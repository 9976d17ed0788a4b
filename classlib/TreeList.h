// The tree list: a windowed control that shows a TreeListModel through the system's list view
// (report mode, owner data: flat lists with columns) or its tree view (one column, nodes with
// children). It adds columns (a spin column edits whole numbers in place), automatic drag of a
// row, the row at a point, and the events a form handles.
//
// Form resources know the classes "TreeList", "TreeListColumn" and "TreeListSpinColumn"; columns
// stand inside their list as nested objects:
//
//   TreeList dxTreeList1 {
//     Presentation = List          List (list view) or Tree (tree view)
//     Options = [ColumnSizing, Editing, TabThrough, ImmediateEditor, AutoWidth]
//                                  also ColumnMoving and RowSelect
//     ShowHeader = true            column header shown (default true)
//     ShowLines = false            tree lines (default false)
//     Images = ImageList1          also StateImages (kept, not drawn)
//     DragMode = Automatic  PopupMenu = PopupMenu3  Hint = "..."  ShowHint = true
//     OnDeletion = ...  OnCanNodeSelected = ...  OnDblClick = ...  OnDragOver = ...  OnDragDrop = ...
//     TreeListColumn dxTreeList1Column1 {
//       Caption = "Procedure"  Width = 200  MinWidth = 50  ReadOnly = true
//       DisableEditor = true  HeaderAlignment = Center     Left, Center or Right
//     }
//     TreeListSpinColumn dxTreeList1Column2 {
//       Caption = "Count"  MinValue = 1  MaxValue = 100000000  DisableDragging = true
//       OnChange = dxTreeList1Column2Change
//     }
//   }
//
// A column's cells are the rows' cells of the column's index (its place in the list).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classlib/Control.h"
#include "classlib/ImageList.h"
#include "classlib/TreeListModel.h"

namespace classlib {

class ImageList;
class TreeList;
class TreeListPane;
class TreeListSpinEditor;

enum class HeaderAlignment { Left, Center, Right };

class TreeListColumn : public Component {
 public:
  TreeListColumn();
  ~TreeListColumn() override;

  TreeList* List() const { return list_; }
  // Position in its list's columns, -1 without a list.
  int Index() const;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  // The width shown (under AutoWidth, the column's part of the list's width).
  int Width() const { return width_; }
  void SetWidth(int width);
  int MinWidth() const { return minWidth_; }
  void SetMinWidth(int width);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool DisableEditor() const { return disableEditor_; }
  void SetDisableEditor(bool disable) { disableEditor_ = disable; }
  // Whether the user may drag this column's header elsewhere (when the list allows moving).
  bool DisableDragging() const { return disableDragging_; }
  void SetDisableDragging(bool disable) { disableDragging_ = disable; }
  // Aligns the header's caption only; cells keep their own alignment.
  HeaderAlignment GetHeaderAlignment() const { return headerAlignment_; }
  void SetHeaderAlignment(HeaderAlignment alignment);

  // Whether the column has an in-place editor at all; a plain column has none.
  virtual bool HasEditor() const { return false; }
  bool CanEdit() const { return HasEditor() && !readOnly_ && !disableEditor_; }

  // Raised while a cell of this column is edited, at every change of the editor's text, before
  // the edit is committed.
  NotifyEvent OnChange;

  bool SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) override;

 private:
  friend class TreeList;
  friend class TreeListListPane;
  void Changed();

  TreeList* list_ = nullptr;
  std::string caption_;
  int width_ = 100;
  // What the column claims of the list's width under AutoWidth: the width it was given, or the
  // one the user dragged it to; fits share the room out in these proportions.
  int share_ = 100;
  int minWidth_ = 20;
  bool readOnly_ = false;
  bool disableEditor_ = false;
  bool disableDragging_ = false;
  HeaderAlignment headerAlignment_ = HeaderAlignment::Left;
};

// Whole numbers, edited with an EDIT and an up-down control over the cell.
class TreeListSpinColumn : public TreeListColumn {
 public:
  std::int32_t MinValue() const { return minValue_; }
  void SetMinValue(std::int32_t value) { minValue_ = value; }
  std::int32_t MaxValue() const { return maxValue_; }
  void SetMaxValue(std::int32_t value) { maxValue_ = value; }
  // The value kept inside MinValue..MaxValue.
  std::int32_t Clamp(std::int64_t value) const;

  bool HasEditor() const override { return true; }
  bool SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) override;

 private:
  std::int32_t minValue_ = INT32_MIN;
  std::int32_t maxValue_ = INT32_MAX;
};

enum class TreeListOption {
  ColumnSizing = 1 << 0,
  ColumnMoving = 1 << 1,
  Editing = 1 << 2,
  TabThrough = 1 << 3,
  RowSelect = 1 << 4,
  ImmediateEditor = 1 << 5,
  AutoWidth = 1 << 6,
};

enum class TreeListPresentation { List, Tree };

class TreeList : public WinControl {
 public:
  using NodeEvent = std::function<void(TreeList& sender, TreeListNode& node)>;
  using CanNodeSelectedEvent = std::function<void(TreeList& sender, TreeListNode& node, bool& allow)>;

  TreeList();
  ~TreeList() override;

  TreeListModel& Model() { return model_; }

  // Top-level rows; Items is none outside 0..Count()-1.
  int Count() const { return model_.Count(); }
  TreeListNode* Items(int index) const { return model_.Items(index); }
  TreeListNode& Add() { return model_.Add(); }
  // OnDeletion for every row while all of them still count, then they all go.
  void Clear() { model_.Clear(); }
  TreeListNode* FocusedNode() const { return model_.FocusedNode(); }
  void SetFocusedNode(TreeListNode* node) { model_.SetFocusedNode(node); }
  TreeListNode* SelectedNode() const { return model_.SelectedNode(); }
  // Nests; nothing is repainted while it is held, the view catches up at the last EndUpdate.
  void BeginUpdate() { model_.BeginUpdate(); }
  void EndUpdate() { model_.EndUpdate(); }
  void FullExpand() { model_.FullExpand(); }

  // The row at a point of the client area, or none (below the last row, over the header).
  TreeListNode* GetNodeAt(int x, int y);
  // The row the current (or last) drag started on; none once it has been deleted.
  TreeListNode* DragNode() const { return dragNode_; }

  // Columns, in index order.
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  TreeListColumn* Columns(int index) const;
  // Appends a column (owned by whoever made it, usually the form).
  void AddColumn(TreeListColumn& column);

  bool HasOption(TreeListOption option) const { return (options_ & static_cast<unsigned>(option)) != 0; }
  void SetOptions(std::initializer_list<TreeListOption> options);
  void SetOption(TreeListOption option, bool on);
  bool ShowHeader() const { return showHeader_; }
  void SetShowHeader(bool show);
  bool ShowLines() const { return showLines_; }
  void SetShowLines(bool show);
  TreeListPresentation Presentation() const { return presentation_; }
  void SetPresentation(TreeListPresentation presentation);
  ImageList* Images() const { return images_.Get(); }
  void SetImages(ImageList* images);
  ImageList* StateImages() const { return stateImages_.Get(); }
  void SetStateImages(ImageList* images) { stateImages_ = images; }

  // The in-place editor of a cell: opened for the focused row's cell of an editable column when
  // the Editing option is on (the row becomes the focused row first).
  bool ShowEditor(TreeListNode& node, TreeListColumn& column);
  bool Editing() const;
  TreeListNode* EditingNode() const { return editNode_; }
  TreeListColumn* EditingColumn() const { return editColumn_.Get(); }
  // The open editor's value: its text read as a whole number, else its last value, kept
  // inside the column's limits. 0 without an editor.
  std::int32_t EditValue() const;
  // The editor's window (the EDIT), or none.
  HWND EditorWindow() const;
  // Stores the editor's value in the row and closes the editor.
  void PostEditor();
  // Closes the editor without storing; its text returns to the row's value first.
  void CancelEditor();

  // The system list view or tree view that shows the rows (made with the control's window).
  HWND ViewWindow();

  NodeEvent OnDeletion;
  CanNodeSelectedEvent OnCanNodeSelected;

  bool SetProperty(const std::string& name, const PropertyValue& value, FormReader& reader) override;
  bool AcceptChild(Component& child) override;
  void BeforeDestruction() override;

  void EndDrag(Control* target, int x, int y) override;

 protected:
  void CreateParams(classlib::CreateParams& params) override;
  void WndProc(Message& message) override;

 private:
  friend class TreeListColumn;
  friend class TreeListPane;
  friend class TreeListListPane;
  friend class TreeListTreePane;
  friend class TreeListSpinEditor;
  friend class TreeListEditBox;

  void MakePane();
  void ColumnsChanged();
  void RemoveColumn(TreeListColumn& column);
  // Mouse input of the pane, in the pane's client coordinates; true when it was taken.
  bool PaneMouse(UINT msg, POINT p);
  void StartAutoDrag(TreeListNode& node);
  // A row (with its children) leaves: the drag and the editor let go of it.
  void Forget(TreeListNode& node);
  void ForgetAll();
  void EditorTextChanged();
  void EditorStep(int delta);
  // Tab in the editor: commits and opens the next editable cell, or leaves the list.
  void EditorTab(bool forward);
  void CloseEditor(bool commit);

  TreeListModel model_;
  std::vector<TreeListColumn*> columns_;
  TreeListPane* pane_ = nullptr;          // an owned component
  TreeListSpinEditor* editor_ = nullptr;  // an owned component, made on first use
  unsigned options_ = 0;
  bool showHeader_ = true;
  bool showLines_ = false;
  TreeListPresentation presentation_ = TreeListPresentation::List;
  ComponentRef<ImageList> images_;
  ComponentRef<ImageList> stateImages_;
  TreeListNode* dragNode_ = nullptr;
  TreeListNode* editNode_ = nullptr;
  ComponentRef<TreeListColumn> editColumn_;
  std::int32_t editLastValue_ = 0;
  std::string editOriginal_;
  bool editClosing_ = false;
};

// Holds a list's update lock for a scope: bulk changes are laid out and repainted once.
class TreeListUpdate {
 public:
  explicit TreeListUpdate(TreeList& list) : list_(list) { list_.BeginUpdate(); }
  ~TreeListUpdate() { list_.EndUpdate(); }
  TreeListUpdate(const TreeListUpdate&) = delete;
  TreeListUpdate& operator=(const TreeListUpdate&) = delete;

 private:
  TreeList& list_;
};

// Makes the tree-list classes known to form resources (also done when the program starts).
void RegisterTreeListClasses();

}  // namespace classlib
