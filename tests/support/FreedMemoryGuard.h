// A test program linked with FreedMemoryGuard.cpp fills every block it frees with a pattern and
// keeps it from reuse for a while: a read of a freed object faults or reads the pattern.
#pragma once

#include <cstddef>

namespace freedmemory {

// Freed blocks whose pattern something changed since: writes into freed memory.
size_t OverwrittenBlocks();

// While one lives, a freed block goes back to the next allocation of its size, the newest first,
// as a heap that reuses memory at once may do: code that takes an object's address for its
// identity across a call that frees and makes objects is fooled every time.
class ReuseFreedBlocks {
 public:
  ReuseFreedBlocks();
  ~ReuseFreedBlocks();
  ReuseFreedBlocks(const ReuseFreedBlocks&) = delete;
  ReuseFreedBlocks& operator=(const ReuseFreedBlocks&) = delete;
};

}  // namespace freedmemory
