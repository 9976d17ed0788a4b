// The rows of a tree list, apart from any window: nodes with per-column cells, a data pointer,
// two image numbers and children; the focused and the selected row; the nested update lock; and
// the deletion event with its two orders. The TreeList control owns one model and shows it; the
// model tells its view about every change through TreeListView, so the two never disagree.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace classlib {

class TreeListModel;

// A row. Rows are made only by TreeListModel::Add and TreeListNode::AddChild and owned by their
// parent (or by the model for top-level rows).
class TreeListNode {
 public:
  TreeListNode(const TreeListNode&) = delete;
  TreeListNode& operator=(const TreeListNode&) = delete;
  ~TreeListNode();

  TreeListModel& Model() const { return *model_; }
  // None for a top-level row and for a row that has left the list.
  TreeListNode* Parent() const;
  int Count() const { return children_ ? static_cast<int>(children_->slots.size() - children_->gap) : 0; }
  // None outside 0..Count()-1.
  TreeListNode* Items(int index) const;
  // Set while the row has at least one child.
  bool HasChildren() const { return Count() > 0; }
  // Position among its siblings; -1 once the row has left the list. Costs the same at any length.
  int Index() const;
  // Nesting depth: 0 for a top-level row.
  int Level() const;

  // A cell holds text; its value is that text read as a whole number (0 when it is none).
  const std::string& Text(int column) const;
  void SetText(int column, std::string text);
  int Value(int column) const;
  void SetValue(int column, int value);

  void* Data() const { return data_; }
  void SetData(void* data) { data_ = data; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);
  int SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int index);

  bool Expanded() const { return expanded_; }
  void SetExpanded(bool expanded);

  bool Focused() const;
  // Focusing a row asks the model's can-select event whether it may also be selected.
  void SetFocused(bool focused);
  bool Selected() const;
  // Expands its parents and scrolls it into view.
  void MakeVisible();

  // Appends a child row.
  TreeListNode& AddChild();
  // Deletes the children one by one, first to last, each as Delete() does.
  void DeleteChildren();
  // Frees the row with its children: it leaves the list first, then the deletion event is raised
  // for it and then for each of its descendants, then it is freed. `this` is gone afterwards.
  void Delete();
  // Takes the row out of its place and inserts it just before `before`, at the position `before`
  // has once the row has left; the row becomes the focused row and is scrolled into view.
  // Nothing happens when `before` is the row itself or lies below it.
  void MoveTo(TreeListNode& before);

 private:
  friend class TreeListModel;
  TreeListNode(TreeListModel& model, TreeListNode* parent) : model_(&model), parent_(parent) {}
  TreeListNode& InsertChild(std::unique_ptr<TreeListNode> child, int index);
  std::unique_ptr<TreeListNode> TakeChild(int index);
  bool IsAncestorOf(const TreeListNode& node) const;
  template <class F>
  void ForEachInPreOrder(F&& visit);
  // The children in order.
  std::span<const std::unique_ptr<TreeListNode>> Children() const {
    if (!children_) return {};
    return {children_->slots.data() + children_->gap, children_->slots.size() - children_->gap};
  }
  // Takes every child out, in order.
  std::vector<std::unique_ptr<TreeListNode>> TakeChildren();
  // Numbers the slots from `from` on after they moved.
  void Renumber(size_t from);

  TreeListModel* model_;
  TreeListNode* parent_;  // the model's hidden root for a top-level row
  // The children are slots[gap] onwards: taking the first child only widens the gap, so that a
  // list emptied from the front row by row stays linear; the gap is closed once it is half the
  // vector. Each child knows its slot, so its position costs no search.
  struct ChildSlots {
    std::vector<std::unique_ptr<TreeListNode>> slots;
    size_t gap = 0;
  };
  // Made with the first child and freed with the last: most rows of a long list have none.
  std::unique_ptr<ChildSlots> children_;
  size_t slot_ = 0;  // this row's place in its parent's slots
  // The first cells inside the row, the others beside it: most lists have one or two columns,
  // and a row of a long list should not cost an allocation more for them.
  static constexpr size_t kInlineCells = 2;
  std::array<std::string, kInlineCells> cells_;
  std::unique_ptr<std::vector<std::string>> moreCells_;
  void* data_ = nullptr;
  int imageIndex_ = -1;
  int selectedIndex_ = -1;
  bool expanded_ = false;
  bool deleting_ = false;
};

// What a view needs to hear to stay in step. Calls come after the model has changed, except
// NodeRemoving and Clearing, which come while the rows are still alive.
class TreeListView {
 public:
  virtual ~TreeListView() = default;
  virtual void NodeInserted(TreeListNode& node) = 0;
  // The row (with its children) has already left its parent's list: `parent` is where it was
  // (none for top level), `index` its position there.
  virtual void NodeRemoving(TreeListNode& node, TreeListNode* parent, int index) = 0;
  virtual void NodeChanged(TreeListNode& node) = 0;
  virtual void NodeExpanded(TreeListNode& node) = 0;
  virtual void FocusChanged(TreeListNode* focused, TreeListNode* selected) = 0;
  virtual void MakeVisible(TreeListNode& node) = 0;
  // Every row is about to go; they are all still there.
  virtual void Clearing() = 0;
  virtual void UpdateLockChanged(bool locked) = 0;
  // Every release of the lock, nested ones too, with the count left (before UpdateLockChanged
  // when it is 0).
  virtual void UpdateLockReleased(int remaining) {}
};

class TreeListModel {
 public:
  using DeletionEvent = std::function<void(TreeListNode& node)>;
  using CanSelectEvent = std::function<void(TreeListNode& node, bool& allow)>;

  TreeListModel();
  TreeListModel(const TreeListModel&) = delete;
  TreeListModel& operator=(const TreeListModel&) = delete;
  // Frees the rows as Clear() does, but with no view attached any more.
  ~TreeListModel();

  // Top-level rows.
  int Count() const { return root_->Count(); }
  TreeListNode* Items(int index) const { return root_->Items(index); }
  TreeListNode& Add() { return root_->AddChild(); }
  // Raises the deletion event for every row, top-level rows and their children in pre-order,
  // while all of them still count; then removes them all.
  void Clear();

  TreeListNode* FocusedNode() const { return focused_; }
  // Focuses `node` (none: no row) and selects it if the can-select event allows.
  void SetFocusedNode(TreeListNode* node);
  TreeListNode* SelectedNode() const { return selected_; }

  // The lock nests; while it is held the view does not repaint, but the rows change as usual.
  void BeginUpdate();
  void EndUpdate();
  int UpdateLockCount() const { return updateLock_; }

  // Counts the rows that have left the list (moved rows aside). A row seen before a call that
  // may change the list is alive after it only while this stayed the same; a row found at its
  // address is then the same row, where otherwise a new row may have a freed row's address.
  std::uint64_t Removals() const { return removals_; }

  void FullExpand();
  // Rows in display order: top-level rows and, below each expanded row, its children.
  std::vector<TreeListNode*> VisibleNodes() const;

  DeletionEvent OnDeletion;
  CanSelectEvent OnCanNodeSelected;

  void SetView(TreeListView* view) { view_ = view; }
  TreeListView* View() const { return view_; }

 private:
  friend class TreeListNode;
  bool IsRoot(const TreeListNode* node) const { return node == root_.get(); }
  void CheckNotClearing() const;
  // Moves focus and selection away from `node` before it leaves with its subtree.
  void ForgetSubtree(TreeListNode& node);
  // Raises the deletion event for the row and its descendants in pre-order; a handler's failure
  // does not stop the others, the first one is kept in `failure`.
  void RaiseDeletions(TreeListNode& node, std::exception_ptr& failure) const;
  void NotifyFocus();

  // Rows with children that are not expanded, so that expanding all of them costs only them: a
  // unit tree expands every row after each unit it gets. Declared before the rows, which leave it
  // as they go.
  std::unordered_set<TreeListNode*> collapsed_;
  std::unique_ptr<TreeListNode> root_;
  TreeListNode* focused_ = nullptr;
  TreeListNode* selected_ = nullptr;
  TreeListView* view_ = nullptr;
  int updateLock_ = 0;
  std::uint64_t removals_ = 0;
  bool clearing_ = false;
};

// Where a row stood before a call that may change the list, such as a host call that handles
// notifications: Again() gives the row after the call while it still stands there, else none.
// Once any row has left the list the row may be freed, and a new row may have its address, so
// it is not taken for it then.
class RowPlace {
 public:
  explicit RowPlace(TreeListNode& row)
      : model_(&row.Model()), parent_(row.Parent()), row_(&row), index_(row.Index()), removals_(model_->Removals()) {}
  TreeListNode* Again() const {
    if (model_->Removals() != removals_) return nullptr;
    return row_->Parent() == parent_ && row_->Index() == index_ ? row_ : nullptr;
  }

 private:
  const TreeListModel* model_;
  TreeListNode* parent_;
  TreeListNode* row_;
  int index_;
  std::uint64_t removals_;
};

// Reads a whole number from text with optional blanks around it and an optional sign; a value
// beyond 32 bits saturates. None when the text is empty or not a number.
std::optional<std::int32_t> ParseWholeNumber(const std::string& text);

}  // namespace classlib
