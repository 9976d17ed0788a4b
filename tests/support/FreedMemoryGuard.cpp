// The test program's operator new and delete: a freed block is filled with a pattern and kept out
// of reuse for a while, so that code reading a freed object reads the pattern, not what a later
// object put there. A pointer read from such a block points into the top of the address space,
// where nothing is mapped for a 32-bit program: following it faults at once, every time.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "tests/support/FreedMemoryGuard.h"

namespace {

constexpr unsigned char FreedByte = 0xDD;
constexpr size_t QuarantineBlocks = 1u << 16;
constexpr size_t QuarantineBytes = 64u << 20;

// In front of every block: its size. Sixteen bytes keep the alignment that malloc gives.
struct alignas(16) Header {
  size_t size;
};

constexpr size_t ReusableBlocks = 4096;

struct Quarantine {
  SRWLOCK lock = SRWLOCK_INIT;
  // While blocks are reused at once: the freed ones waiting for an allocation of their size.
  bool reusing = false;
  Header* reusable[ReusableBlocks] = {};
  size_t reusableCount = 0;
  Header* blocks[QuarantineBlocks] = {};
  size_t first = 0;  // the oldest
  size_t count = 0;
  size_t bytes = 0;
  size_t overwritten = 0;  // blocks found changed when they left the quarantine
};

Quarantine& TheQuarantine() {
  static Quarantine quarantine;  // constant-initialised: usable before any constructor runs
  return quarantine;
}

bool StillFreed(const Header* header) {
  const auto* data = reinterpret_cast<const unsigned char*>(header + 1);
  for (size_t i = 0; i < header->size; ++i)
    if (data[i] != FreedByte) return false;
  return true;
}

// With the lock held.
void Evict(Quarantine& q) {
  Header* oldest = q.blocks[q.first];
  q.first = (q.first + 1) % QuarantineBlocks;
  --q.count;
  q.bytes -= oldest->size;
  if (!StillFreed(oldest)) ++q.overwritten;
  std::free(oldest);
}

// With the lock held: the newest freed block of that size, taken out of the waiting ones.
Header* TakeReusable(Quarantine& q, size_t size) {
  for (size_t i = q.reusableCount; i-- > 0;) {
    Header* header = q.reusable[i];
    if (header->size != size) continue;
    std::memmove(&q.reusable[i], &q.reusable[i + 1], (q.reusableCount - i - 1) * sizeof(Header*));
    --q.reusableCount;
    return header;
  }
  return nullptr;
}

void* Allocate(size_t size) {
  Quarantine& q = TheQuarantine();
  AcquireSRWLockExclusive(&q.lock);
  Header* reused = q.reusing ? TakeReusable(q, size) : nullptr;
  ReleaseSRWLockExclusive(&q.lock);
  if (reused) return reused + 1;
  for (;;) {
    if (auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + (size ? size : 1)))) {
      header->size = size;
      return header + 1;
    }
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void Free(void* block) noexcept {
  if (!block) return;
  Header* header = static_cast<Header*>(block) - 1;
  std::memset(block, FreedByte, header->size);
  Quarantine& q = TheQuarantine();
  AcquireSRWLockExclusive(&q.lock);
  if (q.reusing && q.reusableCount < ReusableBlocks) {
    q.reusable[q.reusableCount++] = header;
    ReleaseSRWLockExclusive(&q.lock);
    return;
  }
  while (q.count > 0 && (q.count == QuarantineBlocks || q.bytes + header->size > QuarantineBytes)) Evict(q);
  if (header->size > QuarantineBytes) {
    std::free(header);
  } else {
    q.blocks[(q.first + q.count) % QuarantineBlocks] = header;
    ++q.count;
    q.bytes += header->size;
  }
  ReleaseSRWLockExclusive(&q.lock);
}

}  // namespace

namespace freedmemory {

size_t OverwrittenBlocks() {
  Quarantine& q = TheQuarantine();
  AcquireSRWLockExclusive(&q.lock);
  size_t overwritten = q.overwritten;
  for (size_t i = 0; i < q.count; ++i)
    if (!StillFreed(q.blocks[(q.first + i) % QuarantineBlocks])) ++overwritten;
  ReleaseSRWLockExclusive(&q.lock);
  return overwritten;
}

ReuseFreedBlocks::ReuseFreedBlocks() {
  Quarantine& q = TheQuarantine();
  AcquireSRWLockExclusive(&q.lock);
  q.reusing = true;
  ReleaseSRWLockExclusive(&q.lock);
}

// The blocks that no allocation took go to the quarantine like any freed block.
ReuseFreedBlocks::~ReuseFreedBlocks() {
  Quarantine& q = TheQuarantine();
  AcquireSRWLockExclusive(&q.lock);
  q.reusing = false;
  const size_t waiting = q.reusableCount;
  Header* blocks[ReusableBlocks];
  std::memcpy(blocks, q.reusable, waiting * sizeof(Header*));
  q.reusableCount = 0;
  ReleaseSRWLockExclusive(&q.lock);
  for (size_t i = 0; i < waiting; ++i) {
    if (!StillFreed(blocks[i])) {
      AcquireSRWLockExclusive(&q.lock);
      ++q.overwritten;
      ReleaseSRWLockExclusive(&q.lock);
    }
    Free(blocks[i] + 1);
  }
}

}  // namespace freedmemory

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, size_t) noexcept { Free(block); }
void operator delete[](void* block, size_t) noexcept { Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Free(block); }
