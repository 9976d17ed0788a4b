// The windows a TreeList is made of; only TreeList's own files use them. The pane is the system
// list view or tree view that fills the list; the spin editor sits over a cell while it is
// edited. Each is a control owned by the list, so the drag manager, which finds the nearest
// control under the mouse, hands drags over them on to the list itself.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <deque>
#include <string>
#include <vector>

#include "classlib/TreeList.h"

namespace classlib {

// Hands drags over a part on to its list, in the list's client coordinates.
template <class Base>
class TreeListPart : public Base {
 public:
  explicit TreeListPart(TreeList& list) : list_(list) {}
  bool DragOver(Control& source, int x, int y, DragState state) override {
    const POINT p = ToList(x, y);
    return list_.DragOver(source, p.x, p.y, state);
  }
  void DragDrop(Control& source, int x, int y) override {
    const POINT p = ToList(x, y);
    list_.DragDrop(source, p.x, p.y);
  }

 protected:
  POINT ToList(int x, int y) const { return list_.ScreenToClient(this->ClientToScreen(POINT{x, y})); }
  TreeList& list_;
};

class TreeListPane : public TreeListPart<WinControl>, public TreeListView {
 public:
  explicit TreeListPane(TreeList& list);
  ~TreeListPane() override;

  // In the pane's client coordinates.
  virtual TreeListNode* NodeAt(POINT p) = 0;
  // The column whose cell is at a point, or -1.
  virtual int ColumnAt(POINT p) { return -1; }
  // A cell's rectangle in the pane's client coordinates; false when it is not shown.
  virtual bool CellRect(TreeListNode& node, int column, RECT& rect) { return false; }
  virtual void ColumnsChanged() {}
  virtual void ImagesChanged() = 0;

  // TreeListView: the parts every pane shares.
  void NodeRemoving(TreeListNode& node, TreeListNode* parent, int index) override;
  void Clearing() override;
  void UpdateLockChanged(bool locked) override;

 protected:
  void CreateParams(classlib::CreateParams& params) override;
  void WndProc(Message& message) override;
  void HandleCreated() override;
  // The pane's own notifications (reflected by the list as CN_NOTIFY).
  virtual bool Notify(NMHDR& header, LRESULT& result) = 0;
  // True for a press that the system control handles itself (a tree's expand button).
  virtual bool SystemPress(UINT msg, POINT p) { return false; }
  // Stops or resumes the drawing while the list is locked.
  void SetDrawing(bool on);
  HIMAGELIST ImageHandle() const;
  void AddHint();

  // Set while the pane brings the system control in step with the model, whose echoes
  // (selection and expansion notifications) must not go back to the model.
  bool syncing_ = false;
};

class TreeListListPane : public TreeListPane {
 public:
  using TreeListPane::TreeListPane;

  TreeListNode* NodeAt(POINT p) override;
  int ColumnAt(POINT p) override;
  bool CellRect(TreeListNode& node, int column, RECT& rect) override;
  void ColumnsChanged() override;
  void ImagesChanged() override;

  void NodeInserted(TreeListNode& node) override;
  void NodeRemoving(TreeListNode& node, TreeListNode* parent, int index) override;
  void NodeChanged(TreeListNode& node) override;
  void NodeExpanded(TreeListNode&) override {}
  void FocusChanged(TreeListNode* focused, TreeListNode* selected) override;
  void MakeVisible(TreeListNode& node) override;
  void Clearing() override;
  void UpdateLockChanged(bool locked) override;

 protected:
  void CreateParams(classlib::CreateParams& params) override;
  void HandleCreated() override;
  void WndProc(Message& message) override;
  bool Notify(NMHDR& header, LRESULT& result) override;

 private:
  HWND Header() const;
  bool Deferred() const;
  // Left and right edge of a column in the pane's client coordinates.
  bool ColumnSpan(int column, int& left, int& right) const;
  void CountChanged();
  // AutoWidth: the columns share the client width by their shares; `fixed`, just resized by the
  // user, keeps its width, and the widths it leaves become the shares.
  void FitColumns(int fixed = -1);
  bool HeaderNotify(NMHEADERA& header, LRESULT& result);
  bool fitting_ = false;
};

class TreeListTreePane : public TreeListPane {
 public:
  using TreeListPane::TreeListPane;

  TreeListNode* NodeAt(POINT p) override;
  void ImagesChanged() override;

  void NodeInserted(TreeListNode& node) override;
  void NodeRemoving(TreeListNode& node, TreeListNode* parent, int index) override;
  void NodeChanged(TreeListNode& node) override;
  void NodeExpanded(TreeListNode& node) override;
  void FocusChanged(TreeListNode* focused, TreeListNode* selected) override;
  void MakeVisible(TreeListNode& node) override;
  void Clearing() override;
  void UpdateLockChanged(bool locked) override;
  void UpdateLockReleased(int remaining) override;

 protected:
  void CreateParams(classlib::CreateParams& params) override;
  void HandleCreated() override;
  void WndProc(Message& message) override;
  bool Notify(NMHDR& header, LRESULT& result) override;
  bool SystemPress(UINT msg, POINT p) override;

 private:
  // What an item of the view shows; the item's lParam points to it. An item can so be handed to
  // another row of the same text without a message to the view, which looks up every handle it
  // is given from its first item on.
  struct Shown {
    TreeListNode* node;  // none while the item is kept for the rows to come
    HTREEITEM item;
  };
  // Rows to their items by open addressing: no allocation per entry, as a long tree puts in and
  // looks up a hundred thousand of them at each rebuild.
  class ShownMap {
   public:
    Shown* Find(const TreeListNode* node) const;
    void Set(const TreeListNode* node, Shown* shown);
    void Erase(const TreeListNode* node);
    // Keeps its room for the rows to come.
    void Clear();
    // Gives its room back.
    void Release();

   private:
    struct Slot {
      const TreeListNode* node;
      Shown* shown;
    };
    size_t Home(const TreeListNode* node) const;
    size_t Next(size_t slot) const { return (slot + 1) & (slots_.size() - 1); }
    void Grow();
    std::vector<Slot> slots_;  // a power of two of them, at most half in use
    size_t size_ = 0;
  };
  // An item kept when the list was emptied under the lock, in pre-order.
  struct Kept {
    Shown* shown;
    std::string text;  // the text the view holds for it: a row of the same text needs no new one
    int children;      // kept items directly under it
  };

  Shown* ShownOf(TreeListNode* node) const;
  HTREEITEM ItemOf(TreeListNode* node) const;
  static TreeListNode* NodeOf(LPARAM param);
  Shown& NewShown(TreeListNode& node);
  void DropShown(Shown& shown);
  // The row alone, under `parent` after `after`; none when the view refuses it.
  HTREEITEM InsertOne(TreeListNode& node, HTREEITEM parent, HTREEITEM after);
  // The row with its children, in its place.
  void InsertItem(TreeListNode& node);
  // The rows that came while the list was locked.
  void InsertPending();
  // Hands the kept items to the rows in their places, depth first, and deletes those left over;
  // without `apply` it only counts what that costs the view, as kWalk for each walk over its items.
  int Reuse(TreeListNode* parent, int kept, size_t& at, bool apply);
  void DropKept(size_t& at, bool apply);
  // Before a change that costs the view a walk over its shown rows while it lays out as it goes.
  void Costly();
  // The view's own redraw switch: off, it lays out nothing; on again, it lays out every row.
  void Freeze();
  void Thaw();
  void ForgetAllItems();
  // The lowest lock count under which rows came, or the list was emptied, that the view does not
  // show yet; 0: none.
  int pendingLevel_ = 0;
  // The view owes rows to the release of the lock at `level`.
  void Pend(int level);
  void Forget(TreeListNode& node);
  ShownMap items_;
  std::deque<Shown> shown_;
  std::vector<Shown*> spare_;
  std::vector<Kept> kept_;
  int keptRoots_ = 0;
  int costly_ = 0;
  bool frozen_ = false;
  bool releasing_ = false;
};

// The EDIT of the spin editor: it takes the keys that steer the editor.
class TreeListEditBox : public TreeListPart<WinControl> {
 public:
  using TreeListPart::TreeListPart;

 protected:
  void CreateParams(classlib::CreateParams& params) override;
  void WndProc(Message& message) override;
  void KeyDown(WORD& key, ShiftState shift) override;
};

// The in-place editor: an EDIT and an up-down control in a window of its own over the cell.
class TreeListSpinEditor : public TreeListPart<WinControl> {
 public:
  explicit TreeListSpinEditor(TreeList& list);

  TreeListEditBox& Edit() { return *edit_; }
  HWND UpDown() const { return upDown_; }
  std::string Text();
  // Sets the text without reporting it as the user's change.
  void SetTextQuietly(const std::string& text);

 protected:
  void CreateParams(classlib::CreateParams& params) override;
  void HandleCreated() override;
  void WndProc(Message& message) override;

 private:
  void Layout();
  TreeListEditBox* edit_;
  HWND upDown_ = nullptr;
  bool quiet_ = false;
};

}  // namespace classlib
