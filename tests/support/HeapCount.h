// Heap in use and the most in use since a mark, over every allocation of the program that
// includes this header (in one of its files): how much memory a piece of work takes is something
// to measure and test.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <new>

namespace heap {
inline size_t inUse = 0, peak = 0;

inline void* Allocate(size_t size) {
  void* block = std::malloc(size + 16);
  if (!block) throw std::bad_alloc();
  *static_cast<size_t*>(block) = size;
  inUse += size;
  peak = std::max(peak, inUse);
  return static_cast<char*>(block) + 16;
}

inline void Free(void* p) {
  if (!p) return;
  void* block = static_cast<char*>(p) - 16;
  inUse -= *static_cast<size_t*>(block);
  std::free(block);
}

// The most heap that the work took above what was in use before it.
template <class Work>
size_t Peak(const Work& work) {
  const size_t before = inUse;
  peak = before;
  work();
  return peak - before;
}
}  // namespace heap

void* operator new(size_t size) { return heap::Allocate(size); }
void* operator new[](size_t size) { return heap::Allocate(size); }
void operator delete(void* p) noexcept { heap::Free(p); }
void operator delete[](void* p) noexcept { heap::Free(p); }
void operator delete(void* p, size_t) noexcept { heap::Free(p); }
void operator delete[](void* p, size_t) noexcept { heap::Free(p); }
