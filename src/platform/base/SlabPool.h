#pragma once
// Blocks of one size carved side by side from aligned slabs, so that objects made one after another
// lie one after another in memory and a walk over them streams instead of jumping about the heap.
// A block's slab names its pool, so a block is given back knowing only its address. A new block is
// the lowest free one of the oldest slab with room, so blocks given back are reused first and in
// address order, whatever order they came back in; slabs are kept for the process's life.
//
// Under AddressSanitizer every block goes to the heap and back, so the sanitizer still sees each
// use after free and each leak.

#include <atomic>
#include <cstddef>
#include <new>

namespace cr {

class SlabPool {
 public:
  // Every slab is this large and aligned to its size: a block's slab is its address rounded down.
  static constexpr std::size_t kSlabBytes = 16 * 1024;
  // Room at the start of each slab for its header (and its map of free blocks); blocks start after
  // it, on a cache line.
  static constexpr std::size_t kSlabHeader = 192;
  // Larger blocks, or stricter alignments, are not pooled (`Fits` says which are).
  static constexpr std::size_t kLargest = 2048;
  static constexpr std::size_t kMaxAlign = 64;

  // Blocks of `size` bytes aligned to `alignment`; needs Fits(size, alignment). Usable before any
  // constructor runs, and never torn down, so statics freed in any order still find it.
  constexpr SlabPool(std::size_t size, std::size_t alignment) : stride_(Stride(size, alignment)) {}
  SlabPool(const SlabPool&) = delete;
  SlabPool& operator=(const SlabPool&) = delete;

  // Whether blocks of this size and alignment can come from a pool.
  static constexpr bool Fits(std::size_t size, std::size_t alignment) {
    return size <= kLargest && alignment <= kMaxAlign;
  }
  // The shared pool for blocks of this size class (any caller with no pool of its own).
  static SlabPool& ForSize(std::size_t size, std::size_t alignment);

  // A block of this pool's size.
  void* Allocate();
  // Gives back a block of any pool; null is ignored.
  static void Free(void* block);

  std::size_t stride() const { return stride_; }
  // Slabs taken so far.
  std::size_t slabCount() const { return slabs_; }
  // Bytes of all pools' slabs that lie outside the heap (where the system lets them be mapped in
  // chunks; elsewhere slabs are heap blocks and this stays 0).
  static std::size_t MappedBytes();

 private:
  static constexpr std::size_t Stride(std::size_t size, std::size_t alignment) {
    std::size_t a = alignment < 16 ? 16 : alignment;
    std::size_t s = size == 0 ? 1 : size;
    return (s + a - 1) / a * a;
  }
  struct Slab;
  void Give(Slab* slab, void* block);

  std::atomic_flag lock_ = ATOMIC_FLAG_INIT;
  std::size_t stride_;
  Slab* first_ = nullptr;     // slabs in the order they were made
  Slab* last_ = nullptr;
  Slab* firstFree_ = nullptr;  // every slab before it is full
  std::size_t slabs_ = 0;
};

// A base that gives T blocks of a pool of its own (`struct Node : PoolAllocated<Node>`); a
// class derived from T, of another size, goes to the heap.
template <class T>
class PoolAllocated {
 public:
  static void* operator new(std::size_t size) { return size == sizeof(T) ? Pool().Allocate() : ::operator new(size); }
  static void operator delete(void* block, std::size_t size) {
    if (size == sizeof(T)) SlabPool::Free(block);
    else ::operator delete(block);
  }

 private:
  static SlabPool& Pool() {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ && SlabPool::Fits(sizeof(T), alignof(T)));
    static constinit SlabPool pool(sizeof(T), alignof(T));
    return pool;
  }
};

// A standard allocator over the shared pools by size, for lists that every scene object carries
// (its components, its children): a level makes and frees them by the ten thousand, and blocks
// of a slab are taken and given back far more cheaply than from the heap. Lists too large for a
// pool go to the heap.
template <class T>
class SlabAllocator {
 public:
  using value_type = T;
  SlabAllocator() = default;
  template <class U>
  SlabAllocator(const SlabAllocator<U>& /*other*/) {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (!SlabPool::Fits(bytes, alignof(T))) return static_cast<T*>(::operator new(bytes));
    // The pool of each size, found once: ForSize takes a lock that every list would pay for.
    static constinit std::atomic<SlabPool*> pools[SlabPool::kLargest / 16 + 1] = {};
    std::atomic<SlabPool*>& slot = pools[(bytes + 15) / 16];
    SlabPool* pool = slot.load(std::memory_order_acquire);
    if (!pool) {
      pool = &SlabPool::ForSize(bytes, alignof(T));
      slot.store(pool, std::memory_order_release);
    }
    return static_cast<T*>(pool->Allocate());
  }
  void deallocate(T* p, std::size_t n) {
    if (SlabPool::Fits(n * sizeof(T), alignof(T)))
      SlabPool::Free(p);
    else
      ::operator delete(p);
  }
  template <class U>
  bool operator==(const SlabAllocator<U>& /*other*/) const {
    return true;
  }
};

}  // namespace cr
