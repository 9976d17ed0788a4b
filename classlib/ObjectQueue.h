// A first-in-first-out queue of objects it does not own.
#pragma once

#include <algorithm>
#include <deque>

namespace classlib {

template <class T>
class ObjectQueue {
 public:
  void Push(T* item) { items_.push_back(item); }
  // The first item, taken out; none when the queue is empty.
  T* Pop() {
    if (items_.empty()) return nullptr;
    T* first = items_.front();
    items_.pop_front();
    return first;
  }
  // The first item, left in; none when the queue is empty.
  T* Peek() const { return items_.empty() ? nullptr : items_.front(); }
  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  // Takes every entry of the item out; false when it was not queued.
  bool Remove(const T* item) {
    const auto end = std::remove(items_.begin(), items_.end(), item);
    const bool found = end != items_.end();
    items_.erase(end, items_.end());
    return found;
  }
  void Clear() { items_.clear(); }

 private:
  std::deque<T*> items_;
};

}  // namespace classlib
