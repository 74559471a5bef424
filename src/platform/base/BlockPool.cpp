/*
 * Serves small blocks from free lists, cutting new ones from 256 KB chunks when a list is empty;
 * large or over-aligned requests go straight to the heap. A header in front of each payload
 * records its size class, so Free finds the right list from the pointer alone. The link of a
 * waiting block lies in its payload, which leaves the header's mark readable. Lists, counters and
 * the current chunk are shared state, and the public calls take one spin lock before touching
 * them.
 */
#include "platform/base/BlockPool.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/base/FilledPages.h"
#include "platform/base/Sanitizer.h"

#if CR_ADDRESS_SANITIZER
#define CR_BLOCK_POOL_COUNT_ONLY 1
#endif

namespace cr {

namespace {

constexpr std::size_t kHeader = 16;  // in front of every block: keeps 16-byte alignment
constexpr uint32_t kLarge = 0xFFFFFFFFu;
constexpr uint32_t kMagic = 0xB0D1E5u;
constexpr uint32_t kFreed = 0xF4EEDu;  // a small block on a free list
constexpr std::size_t kChunkBytes = 256 * 1024;

struct alignas(16) Header {
  void* base;  // what the heap gave (large blocks)
  uint32_t cls;
  uint32_t magic;
};
static_assert(sizeof(Header) == kHeader);

void* Payload(Header* h) { return reinterpret_cast<char*>(h) + kHeader; }
Header* HeaderOf(void* p) { return reinterpret_cast<Header*>(static_cast<char*>(p) - kHeader); }

void* FromHeap(std::size_t bytes) {
  void* p = std::malloc(bytes);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

BlockPool::Lock::Lock(std::atomic_flag& f) : flag(f) {
  while (flag.test_and_set(std::memory_order_acquire)) {
  }
}
BlockPool::Lock::~Lock() { flag.clear(std::memory_order_release); }

// Runs with the lock held, so a hook that calls back into the same pool would spin forever.
void BlockPool::NoteFresh(std::size_t size) {
  ++stats_.fresh;
  if (onFresh) onFresh(*this, size);
}

// A chunk's tail too short for the request is left unused. The largest request, 16384 + 16 bytes,
// always fits a new chunk.
void* BlockPool::Carve(std::size_t bytes) {
  if (chunkLeft_ < bytes) {
    // Filled pages where the system gives them: a pool growing by a level's worth of Bullet objects
    // then takes no page fault per 4 KB.
    char* c = static_cast<char*>(MapFilledPages(kChunkBytes, kHeader));
    if (!c) c = static_cast<char*>(FromHeap(kChunkBytes));
    *reinterpret_cast<void**>(c) = chunks_;
    chunks_ = c;
    // The first 16 bytes hold the chunk link and keep the blocks after it aligned.
    chunk_ = c + kHeader;
    chunkLeft_ = kChunkBytes - kHeader;
  }
  void* at = chunk_;
  chunk_ += bytes;
  chunkLeft_ -= bytes;
  return at;
}

void* BlockPool::Allocate(std::size_t size, std::size_t alignment) {
  Lock lock(lock_);
  // Rounds up to 16-byte steps: 40 bytes give class 3, which is 48 bytes. Size 0 takes class 1,
  // since a waiting block needs room for its link.
  const std::size_t cls = size == 0 ? 1 : (size + kStep - 1) / kStep;
  if (cls > maxClass_ || alignment > kHeader) {
    NoteFresh(size);
    const std::size_t align = alignment > kHeader ? alignment : kHeader;
    char* base = static_cast<char*>(FromHeap(size + align + kHeader));
    // Skips room for the header, then rounds up: base 0x1010 with alignment 64 gives payload
    // 0x1040 and header 0x1030.
    const uintptr_t at = (reinterpret_cast<uintptr_t>(base) + kHeader + align - 1) & ~(uintptr_t(align) - 1);
    auto* h = reinterpret_cast<Header*>(at - kHeader);
    h->base = base;
    h->cls = kLarge;
    h->magic = kMagic;
    return Payload(h);
  }
  const auto bytes = static_cast<long long>(cls * kStep);
  Header* h;
#if CR_BLOCK_POOL_COUNT_ONLY
  if (spare_[cls] > 0) {
    --spare_[cls];
    ++stats_.reused;
    stats_.pooledBytes -= bytes;
  } else {
    NoteFresh(size);
  }
  h = static_cast<Header*>(FromHeap(kHeader + cls * kStep));
#else
  if (FreeBlock* b = free_[cls]) {
    free_[cls] = b->next;
    --spare_[cls];
    ++stats_.reused;
    stats_.pooledBytes -= bytes;
    h = HeaderOf(b);
  } else {
    NoteFresh(size);
    h = static_cast<Header*>(Carve(kHeader + cls * kStep));
  }
#endif
  h->base = nullptr;
  h->cls = static_cast<uint32_t>(cls);
  h->magic = kMagic;
  return Payload(h);
}

void BlockPool::Free(void* block) {
  if (!block) return;
  Lock lock(lock_);
  Header* h = HeaderOf(block);
  // Not ours, or given back twice: either would corrupt the lists.
  if (h->magic != kMagic) std::abort();
  if (h->cls == kLarge) {
    h->magic = 0;
    // The header may sit past the start of the heap's block, so the saved base is what goes back.
    std::free(h->base);
    return;
  }
  const std::size_t cls = h->cls;
  stats_.pooledBytes += static_cast<long long>(cls * kStep);
#if CR_BLOCK_POOL_COUNT_ONLY
  ++spare_[cls];
  h->magic = 0;
  std::free(h);
#else
  // The changed mark makes a second Free of a waiting block abort above.
  h->magic = kFreed;
  auto* b = static_cast<FreeBlock*>(block);
  b->next = free_[cls];
  free_[cls] = b;
  ++spare_[cls];
#endif
}

void BlockPool::Reserve(std::size_t size, std::size_t count) {
  Lock lock(lock_);
  const std::size_t cls = size == 0 ? 1 : (size + kStep - 1) / kStep;
  if (cls > maxClass_) return;
  const auto bytes = static_cast<long long>(cls * kStep);
  // With 4 blocks waiting and a count of 10, six are added.
  while (spare_[cls] < static_cast<long long>(count)) {
    NoteFresh(size);
#if !CR_BLOCK_POOL_COUNT_ONLY
    auto* h = static_cast<Header*>(Carve(kHeader + cls * kStep));
    h->base = nullptr;
    h->cls = static_cast<uint32_t>(cls);
    h->magic = kFreed;
    auto* b = static_cast<FreeBlock*>(Payload(h));
    b->next = free_[cls];
    free_[cls] = b;
#endif
    ++spare_[cls];
    stats_.pooledBytes += bytes;
  }
}

std::size_t BlockPool::FreeBlocks(std::size_t size) {
  Lock lock(lock_);
  const std::size_t cls = size == 0 ? 1 : (size + kStep - 1) / kStep;
  return cls > maxClass_ ? 0 : static_cast<std::size_t>(spare_[cls]);
}

BlockPool::Stats BlockPool::stats() {
  Lock lock(lock_);
  return stats_;
}

}  // namespace cr
