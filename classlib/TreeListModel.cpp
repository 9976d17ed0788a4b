/*
 * Keeps the rows as a tree below a hidden root row and reports changes to the attached view. Rows
 * enter a parent through InsertChild and leave one through TakeChild, which keep the slot numbers,
 * the gap and the set of collapsed rows in step. Deleting a row takes it out first, settles the
 * focus and then runs the deletion handlers; emptying the list runs the handlers first, while the
 * rows still stand. During those handlers of an emptying, adding, deleting and moving rows throws.
 */
#include "classlib/TreeListModel.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <string_view>

#include "classlib/Exceptions.h"
#include "classlib/Scope.h"
#include "classlib/Text.h"

namespace classlib {

namespace {
const std::string kNoText;
}

std::optional<std::int32_t> ParseWholeNumber(const std::string& text) {
  const std::string_view number = TrimAsciiSpace(text);
  auto begin = number.cbegin();
  const auto end = number.cend();
  bool negative = false;
  if (begin != end && (*begin == '+' || *begin == '-')) {
    negative = *begin == '-';
    ++begin;
  }
  // Blank text or a lone sign has no digits and gives none, not 0.
  if (begin == end) return std::nullopt;
  // Saturates one past the 32-bit limit, which is far enough to clamp either way.
  constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (auto it = begin; it != end; ++it) {
    if (*it < '0' || *it > '9') return std::nullopt;
    // Capping at each digit keeps the product far inside 64 bits however long the text is, and the
    // loop still rejects a bad character after the cap. "3000000000" stops at 2147483648 and is
    // clamped to 2147483647; "-3000000000" becomes -2147483648.
    magnitude = std::min(limit, magnitude * 10 + (*it - '0'));
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(value);
}

// ---- TreeListNode ------------------------------------------------------------------------------

TreeListNode::~TreeListNode() {
  // FullExpand follows the pointers in this set, so a freed row must not stay in it.
  if (!model_->collapsed_.empty()) model_->collapsed_.erase(this);
}

// The root is masked here, so a top-level row and a row that has left both give none. Code that
// must tell them apart tests parent_ itself.
TreeListNode* TreeListNode::Parent() const { return parent_ && !model_->IsRoot(parent_) ? parent_ : nullptr; }

TreeListNode* TreeListNode::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return children_->slots[children_->gap + static_cast<size_t>(index)].get();
}

int TreeListNode::Index() const {
  // A row being moved still names its parent while it is out, and may have been its last child.
  if (!parent_ || !parent_->children_) return -1;
  // With a gap of 3, the row in slot 5 has index 2. Widening the gap thus shifts every sibling's
  // index without touching the siblings.
  return static_cast<int>(slot_ - parent_->children_->gap);
}

int TreeListNode::Level() const {
  int level = 0;
  for (const TreeListNode* p = Parent(); p; p = p->Parent()) ++level;
  return level;
}

const std::string& TreeListNode::Text(int column) const {
  if (column < 0) return kNoText;
  const auto c = static_cast<size_t>(column);
  if (c < kInlineCells) return cells_[c];
  return moreCells_ && c - kInlineCells < moreCells_->size() ? (*moreCells_)[c - kInlineCells] : kNoText;
}

void TreeListNode::SetText(int column, std::string text) {
  if (column < 0) return;
  const auto c = static_cast<size_t>(column);
  if (c < kInlineCells) {
    cells_[c] = std::move(text);
  } else {
    if (!moreCells_) moreCells_ = std::make_unique<std::vector<std::string>>();
    // Column 4 needs place 2 beside the row, so the vector grows to 3 and columns 2 and 3 read as
    // empty text.
    if (c - kInlineCells >= moreCells_->size()) moreCells_->resize(c - kInlineCells + 1);
    (*moreCells_)[c - kInlineCells] = std::move(text);
  }
  // A row that Delete has taken out has no parent_, so a deletion handler may still change its
  // cells without the view hearing of a row it has dropped.
  if (model_->view_ && parent_) model_->view_->NodeChanged(*this);
}

int TreeListNode::Value(int column) const { return ParseWholeNumber(Text(column)).value_or(0); }

void TreeListNode::SetValue(int column, int value) { SetText(column, std::to_string(value)); }

void TreeListNode::SetImageIndex(int index) {
  imageIndex_ = index;
  if (model_->view_ && parent_) model_->view_->NodeChanged(*this);
}

void TreeListNode::SetSelectedIndex(int index) {
  selectedIndex_ = index;
  if (model_->view_ && parent_) model_->view_->NodeChanged(*this);
}

// Keeps the rule that collapsed_ holds just the rows that have children and are not expanded. A
// childless row stays out here and is added by InsertChild when its first child comes.
void TreeListNode::SetExpanded(bool expanded) {
  if (expanded_ == expanded) return;
  expanded_ = expanded;
  if (expanded) model_->collapsed_.erase(this);
  else if (HasChildren() && !model_->IsRoot(this)) model_->collapsed_.insert(this);
  if (model_->view_ && parent_) model_->view_->NodeExpanded(*this);
}

bool TreeListNode::Focused() const { return model_->focused_ == this; }

void TreeListNode::SetFocused(bool focused) {
  if (focused) model_->SetFocusedNode(this);
  else if (Focused()) model_->SetFocusedNode(nullptr);
}

bool TreeListNode::Selected() const { return model_->selected_ == this; }

void TreeListNode::MakeVisible() {
  if (!parent_) return;
  for (TreeListNode* p = Parent(); p; p = p->Parent()) p->SetExpanded(true);
  if (model_->view_) model_->view_->MakeVisible(*this);
}

TreeListNode& TreeListNode::AddChild() {
  model_->CheckNotClearing();
  return InsertChild(std::unique_ptr<TreeListNode>(new TreeListNode(*model_, this)), Count());
}

void TreeListNode::Renumber(size_t from) {
  auto& slots = children_->slots;
  for (size_t s = from; s < slots.size(); ++s) slots[s]->slot_ = s;
}

// Appending and refilling the gap cost no renumbering; other places shift the later rows. With gap
// 2 and 5 slots (3 children), index 3 appends, index 0 uses slot 1, and index 1 inserts at slot 3
// and renumbers from there.
TreeListNode& TreeListNode::InsertChild(std::unique_ptr<TreeListNode> child, int index) {
  child->parent_ = this;
  TreeListNode& node = *child;
  if (!children_) children_ = std::make_unique<ChildSlots>();
  auto& [slots, gap] = *children_;
  const size_t slot = gap + static_cast<size_t>(index);
  if (slot == slots.size()) {
    node.slot_ = slot;
    slots.push_back(std::move(child));
  } else if (index == 0 && gap > 0) {
    node.slot_ = --gap;
    slots[gap] = std::move(child);
  } else {
    slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(slot), std::move(child));
    Renumber(slot);
  }
  if (Count() == 1 && !expanded_) model_->collapsed_.insert(this);
  // The view is told last, when the row's parent and index already hold.
  if (model_->view_) model_->view_->NodeInserted(node);
  return node;
}

// The index must be that of an existing child. The child's parent_ is left as it was: Delete
// clears it and InsertChild replaces it.
std::unique_ptr<TreeListNode> TreeListNode::TakeChild(int index) {
  auto& [slots, gap] = *children_;
  const size_t slot = gap + static_cast<size_t>(index);
  std::unique_ptr<TreeListNode> child = std::move(slots[slot]);
  if (slot + 1 == slots.size()) {
    slots.pop_back();
  } else if (slot == gap) {
    ++gap;
  } else {
    slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(slot));
    Renumber(slot);
  }
  // The reset frees what slots and gap refer to, so neither may be used after it.
  if (gap == slots.size()) {
    children_.reset();
    // Closing the gap moves at most as many rows as were taken from the front since it was last
    // closed. With 100 slots it happens at gap 64 and moves 36 rows; with 1000 slots, at gap 500.
    model_->collapsed_.erase(this);
  } else if (gap >= 64 && gap * 2 >= slots.size()) {
    slots.erase(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(gap));
    gap = 0;
    Renumber(0);
  }
  return child;
}

std::vector<std::unique_ptr<TreeListNode>> TreeListNode::TakeChildren() {
  if (!children_) return {};
  std::vector<std::unique_ptr<TreeListNode>> children = std::move(children_->slots);
  children.erase(children.begin(), children.begin() + static_cast<std::ptrdiff_t>(children_->gap));
  children_.reset();
  return children;
}

// Climbs parent_ links, which descendants keep when their subtree is taken out, so it also works
// on a detached row. A row is not its own ancestor.
bool TreeListNode::IsAncestorOf(const TreeListNode& node) const {
  for (const TreeListNode* p = node.parent_; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

template <class F>
void TreeListNode::ForEachInPreOrder(F&& visit) {
  visit(*this);
  for (const auto& child : Children()) child->ForEachInPreOrder(visit);
}

void TreeListNode::DeleteChildren() {
  while (HasChildren()) Items(0)->Delete();
}

void TreeListNode::Delete() {
  // A handler that deletes the row it is told about would free it twice.
  if (deleting_ || !parent_) return;
  // Comes after the check above, so during Clear a handler's Delete of the row it was given does
  // nothing, while deleting a row not yet reached throws.
  model_->CheckNotClearing();
  TreeListNode* parent = parent_;
  const int index = Index();
  // Marks the whole subtree up front, so that SetFocusedNode refuses these rows in any call made
  // from here on.
  ForEachInPreOrder([](TreeListNode& n) { n.deleting_ = true; });

  // Where focus goes if it was inside this subtree: the row that takes its place, else the one
  // before it, else its parent.
  TreeListNode* successor = parent->Items(index + 1);
  if (!successor) successor = parent->Items(index - 1);
  if (!successor && !model_->IsRoot(parent)) successor = parent;

  // Raised before the view is called, so a RowPlace taken earlier gives none from then on.
  ++model_->removals_;
  // From here self owns the row and keeps it alive through the view call and the handlers; it is
  // freed on leaving, also when a failure is passed on.
  std::unique_ptr<TreeListNode> self = parent->TakeChild(index);
  parent_ = nullptr;
  if (model_->view_) model_->view_->NodeRemoving(*this, model_->IsRoot(parent) ? nullptr : parent, index);
  // Must be read before ForgetSubtree, which clears focused_.
  const bool hadFocus = model_->focused_ && (model_->focused_ == this || IsAncestorOf(*model_->focused_));
  model_->ForgetSubtree(*this);
  if (hadFocus) model_->SetFocusedNode(successor);

  std::exception_ptr failure;
  model_->RaiseDeletions(*this, failure);
  if (failure) std::rethrow_exception(failure);
}

void TreeListNode::MoveTo(TreeListNode& before) {
  if (&before == this || IsAncestorOf(before) || !parent_ || !before.parent_) return;
  model_->CheckNotClearing();
  TreeListNode* oldParent = parent_;
  const int oldIndex = Index();
  std::unique_ptr<TreeListNode> self = oldParent->TakeChild(oldIndex);
  if (model_->view_) model_->view_->NodeRemoving(*this, model_->IsRoot(oldParent) ? nullptr : oldParent, oldIndex);
  TreeListNode* newParent = before.parent_;
  // The index is read after the row has left. Moving A before C in A B C D finds C at 1 and gives
  // B A C D.
  newParent->InsertChild(std::move(self), before.Index());
  model_->SetFocusedNode(this);
  // SetFocusedNode returns early when the row was already focused and selected, but the view has
  // just had it removed and inserted again and must be told anew.
  model_->NotifyFocus();
  MakeVisible();
}

// ---- TreeListModel -----------------------------------------------------------------------------

TreeListModel::TreeListModel() : root_(new TreeListNode(*this, nullptr)) { root_->expanded_ = true; }

TreeListModel::~TreeListModel() {
  view_ = nullptr;
  // A destructor cannot pass a handler's failure on; the owning control empties the list
  // itself first and hands such a failure to the application.
  try {
    Clear();
  } catch (...) {
  }
}

void TreeListModel::CheckNotClearing() const {
  if (clearing_) throw Exception("The tree list cannot change while it is being emptied");
}

void TreeListModel::RaiseDeletions(TreeListNode& node, std::exception_ptr& failure) const {
  node.ForEachInPreOrder([&](TreeListNode& n) {
    n.deleting_ = true;
    try {
      if (OnDeletion) OnDeletion(n);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  });
}

void TreeListModel::Clear() {
  CheckNotClearing();
  // Every row's handler runs and every row goes even when one handler fails: the first failure
  // is passed on afterwards, so no row is left behind that a handler has already let go of.
  std::exception_ptr failure;
  {
    const ScopedFlag clearing(clearing_);
    // The handlers run while the child vectors are being walked, so a row added or taken here
    // would invalidate the walk; the flag makes such calls throw.
    for (const auto& row : root_->Children()) RaiseDeletions(*row, failure);
  }
  if (view_) view_->Clearing();
  const bool hadFocus = focused_ || selected_;
  // Cleared before the rows are freed, so neither pointer outlives its row.
  focused_ = selected_ = nullptr;
  ++removals_;
  root_->TakeChildren().clear();
  if (hadFocus) NotifyFocus();
  if (failure) std::rethrow_exception(failure);
}

void TreeListModel::ForgetSubtree(TreeListNode& node) {
  auto inside = [&](TreeListNode* n) { return n && (n == &node || node.IsAncestorOf(*n)); };
  const bool changed = inside(focused_) || inside(selected_);
  if (inside(focused_)) focused_ = nullptr;
  if (inside(selected_)) selected_ = nullptr;
  if (changed) NotifyFocus();
}

void TreeListModel::SetFocusedNode(TreeListNode* node) {
  if (node && (node->model_ != this || !node->parent_ || node->deleting_)) return;
  // A row that is focused but was refused selection passes this test, so focusing it again asks
  // the handler again.
  if (node == focused_ && node == selected_) return;
  // Set before the handler runs, so it sees the new focus while the selection is still the old
  // one.
  focused_ = node;
  bool allow = true;
  if (node && OnCanNodeSelected) OnCanNodeSelected(*node, allow);
  // The handler may have moved focus itself; the last word is its.
  if (focused_ != node) return;
  selected_ = allow ? node : nullptr;
  NotifyFocus();
}

void TreeListModel::NotifyFocus() {
  if (view_) view_->FocusChanged(focused_, selected_);
}

void TreeListModel::BeginUpdate() {
  if (++updateLock_ == 1 && view_) view_->UpdateLockChanged(true);
}

void TreeListModel::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, so the count never goes below 0.
  if (updateLock_ == 0) return;
  --updateLock_;
  if (view_) view_->UpdateLockReleased(updateLock_);
  if (updateLock_ == 0 && view_) view_->UpdateLockChanged(false);
}

void TreeListModel::FullExpand() {
  BeginUpdate();
  // SetExpanded erases from collapsed_, so the loop needs a copy. The copy has no particular
  // order.
  const std::vector<TreeListNode*> rows(collapsed_.begin(), collapsed_.end());
  for (TreeListNode* row : rows) row->SetExpanded(true);
  EndUpdate();
}

std::vector<TreeListNode*> TreeListModel::VisibleNodes() const {
  std::vector<TreeListNode*> out;
  // The lambda gets itself as an argument to recurse. Children below a collapsed row are skipped
  // along with everything under them.
  auto walk = [&out](auto& self, const TreeListNode& parent) -> void {
    for (const auto& child : parent.Children()) {
      out.push_back(child.get());
      if (child->expanded_) self(self, *child);
    }
  };
  walk(walk, *root_);
  return out;
}

}  // namespace classlib
