#include "platform/base/SlabPool.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define CR_SLAB_POOL_HEAP 1
#endif

namespace cr {

namespace {

struct SlabHeader {
  SlabPool* owner;
  uint32_t magic;
};
constexpr uint32_t kMagic = 0x51AB5u;
static_assert(sizeof(SlabHeader) <= SlabPool::kSlabHeader);

class SpinLock {
 public:
  explicit SpinLock(std::atomic_flag& f) : flag_(f) {
    while (flag_.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~SpinLock() { flag_.clear(std::memory_order_release); }

 private:
  std::atomic_flag& flag_;
};

}  // namespace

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
  SpinLock hold(lock_);
  if (FreeBlock* b = free_) {
    free_ = b->next;
    return b;
  }
  if (static_cast<std::size_t>(end_ - next_) < stride_) {
    auto* slab = static_cast<char*>(std::aligned_alloc(kSlabBytes, kSlabBytes));
    if (!slab) throw std::bad_alloc();
    *reinterpret_cast<SlabHeader*>(slab) = {this, kMagic};
    next_ = slab + kSlabHeader;
    end_ = slab + kSlabBytes;
    ++slabs_;
  }
  void* at = next_;
  next_ += stride_;
  return at;
#endif
}

void SlabPool::Give(void* block) {
  SpinLock hold(lock_);
  auto* b = static_cast<FreeBlock*>(block);
  b->next = free_;
  free_ = b;
}

void SlabPool::Free(void* block) {
  if (!block) return;
#if CR_SLAB_POOL_HEAP
  ::operator delete(block, std::align_val_t{kMaxAlign});
#else
  auto* slab = reinterpret_cast<SlabHeader*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{kSlabBytes} - 1));
  // Not a pool's block: giving it to a list would corrupt it.
  if (slab->magic != kMagic) std::abort();
  slab->owner->Give(block);
#endif
}

}  // namespace cr
