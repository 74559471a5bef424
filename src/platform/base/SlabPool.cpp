#include "platform/base/SlabPool.h"

#include <ext/atomicity.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/base/FilledPages.h"
#include "platform/base/Sanitizer.h"

#if CR_ADDRESS_SANITIZER
#define CR_SLAB_POOL_HEAP 1
#endif
#if defined(__linux__) && !CR_SLAB_POOL_HEAP
#define CR_SLAB_CHUNKS 1
#endif

namespace cr {

namespace {

constexpr uint32_t kMagic = 0x51AB5u;
// Enough bits for the smallest blocks (16 bytes) of one slab.
constexpr std::size_t kWords = (SlabPool::kSlabBytes / 16 + 63) / 64;

// Taken only once the process has a second thread: until then no one else can be inside, and the
// locked exchange was most of the cost of a block (a level load takes and gives back 80,000). A
// thread can only be started by the one running, never from inside a pool, so the answer cannot
// change while a pool is held.
class SpinLock {
 public:
  explicit SpinLock(std::atomic_flag& f) : flag_(f), taken_(!__gnu_cxx::__is_single_threaded()) {
    if (taken_)
      while (flag_.test_and_set(std::memory_order_acquire)) {
      }
  }
  ~SpinLock() {
    if (taken_) flag_.clear(std::memory_order_release);
  }

 private:
  std::atomic_flag& flag_;
  const bool taken_;
};

// Bytes of the slabs handed out from mapped chunks.
std::atomic<std::size_t> gSlabBytes{0};

#if CR_SLAB_CHUNKS
// New slabs are cut from 2 MB chunks whose pages are filled in one call, so a level load that needs
// hundreds of new slabs pays a few calls instead of a page fault for every 4 KB it first touches.
// Chunks are kept, as slabs are. Not marked for huge pages: getting one fresh could stall a load by 20 ms.
constexpr std::size_t kChunkBytes = std::size_t{2} << 20;
#endif

#if !CR_SLAB_POOL_HEAP
void* NewSlab() {
#if CR_SLAB_CHUNKS
  static std::atomic_flag lock = ATOMIC_FLAG_INIT;
  static char* next = nullptr;
  static char* end = nullptr;
  SpinLock hold(lock);
  if (next == end) {
    auto* chunk = static_cast<char*>(MapFilledPages(kChunkBytes, SlabPool::kSlabBytes));
    if (!chunk) return std::aligned_alloc(SlabPool::kSlabBytes, SlabPool::kSlabBytes);
    next = chunk;
    end = chunk + kChunkBytes;
  }
  gSlabBytes.fetch_add(SlabPool::kSlabBytes, std::memory_order_relaxed);
  void* slab = next;
  next += SlabPool::kSlabBytes;
  return slab;
#else
  return std::aligned_alloc(SlabPool::kSlabBytes, SlabPool::kSlabBytes);
#endif
}
#endif

}  // namespace

std::size_t SlabPool::MappedBytes() { return gSlabBytes.load(std::memory_order_relaxed); }

struct SlabPool::Slab {
  SlabPool* owner;
  Slab* next;
  uint32_t magic;
  uint32_t freeCount;
  uint32_t index;       // order of making within its pool
  uint32_t firstWord;   // no free block before this word of the map
  uint64_t free[kWords];  // one bit per block, set while free
};

SlabPool& SlabPool::ForSize(std::size_t size, std::size_t alignment) {
  // One pool per 16-byte class and alignment (16, 32, 64), made on first use.
  constexpr std::size_t kClasses = kLargest / 16;
  static SlabPool* pools[3][kClasses + 1] = {};
  static std::atomic_flag lock = ATOMIC_FLAG_INIT;
  const std::size_t a = alignment <= 16 ? 0 : alignment <= 32 ? 1 : 2;
  const std::size_t cls = (Stride(size, alignment) + 15) / 16;
  SpinLock hold(lock);
  SlabPool*& p = pools[a][cls];
  if (!p) p = new SlabPool(cls * 16, std::size_t{16} << a);
  return *p;
}

void* SlabPool::Allocate() {
#if CR_SLAB_POOL_HEAP
  return ::operator new(stride_, std::align_val_t{kMaxAlign});
#else
  static_assert(sizeof(Slab) <= kSlabHeader && kSlabHeader % 64 == 0);
  SpinLock hold(lock_);
  Slab* s = firstFree_;
  while (s && s->freeCount == 0) s = s->next;
  if (!s) {
    s = static_cast<Slab*>(NewSlab());
    if (!s) throw std::bad_alloc();
    const auto blocks = static_cast<uint32_t>((kSlabBytes - kSlabHeader) / stride_);
    *s = Slab{this, nullptr, kMagic, blocks, static_cast<uint32_t>(slabs_), 0, {}};
    for (uint32_t b = 0; b < blocks; ++b) s->free[b / 64] |= uint64_t{1} << (b % 64);
    (last_ ? last_->next : first_) = s;
    last_ = s;
    ++slabs_;
  }
  firstFree_ = s;
  uint32_t w = s->firstWord;
  while (s->free[w] == 0) ++w;
  s->firstWord = w;
  const auto bit = static_cast<uint32_t>(std::countr_zero(s->free[w]));
  s->free[w] &= s->free[w] - 1;
  --s->freeCount;
  return reinterpret_cast<char*>(s) + kSlabHeader + (w * 64 + bit) * stride_;
#endif
}

void SlabPool::Give(Slab* s, void* block) {
  SpinLock hold(lock_);
  const auto b = static_cast<uint32_t>((static_cast<char*>(block) - reinterpret_cast<char*>(s) - kSlabHeader) / stride_);
  const uint64_t mask = uint64_t{1} << (b % 64);
  // Given back twice: handing it out twice would corrupt both users.
  if (s->free[b / 64] & mask) std::abort();
  s->free[b / 64] |= mask;
  ++s->freeCount;
  if (b / 64 < s->firstWord) s->firstWord = b / 64;
  if (!firstFree_ || s->index < firstFree_->index) firstFree_ = s;
}

void SlabPool::Free(void* block) {
  if (!block) return;
#if CR_SLAB_POOL_HEAP
  ::operator delete(block, std::align_val_t{kMaxAlign});
#else
  auto* s = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{kSlabBytes} - 1));
  // Not a pool's block: giving it to a list would corrupt it.
  if (s->magic != kMagic) std::abort();
  s->owner->Give(s, block);
#endif
}

}  // namespace cr
