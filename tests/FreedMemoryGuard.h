// A test program linked with FreedMemoryGuard.cpp fills every block it frees with a pattern and
// keeps it from reuse for a while: a read of a freed object faults or reads the pattern.
#pragma once

#include <cstddef>

namespace freedmemory {

// Freed blocks whose pattern something changed since: writes into freed memory.
size_t OverwrittenBlocks();

}  // namespace freedmemory
