#pragma once
// Bullet's memory: every block Bullet asks for comes from one block pool (see BlockPool), so tree
// nodes, broadphase proxies, shapes and short arrays given back are reused. A body leaving and
// re-entering the world, a proxy moved between the broadphase's two trees or a shape rebuilt at a
// new size then takes no new memory once the level has been built. Installed as Bullet's allocator
// before main.

#include <cstddef>

#include "platform/base/BlockPool.h"

namespace cr::physics {

class BulletHeap {
 public:
  // Blocks up to this size are kept for reuse.
  static constexpr std::size_t kMaxPooled = BlockPool::kLargestPooled;

  // The pool behind Bullet's allocator.
  static BlockPool& pool();
};

// A standard allocator over the same pool, for containers that live beside Bullet objects.
template <class T>
struct BulletHeapAllocator {
  using value_type = T;
  BulletHeapAllocator() = default;
  template <class U>
  BulletHeapAllocator(const BulletHeapAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(BulletHeap::pool().Allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T* p, std::size_t) { BulletHeap::pool().Free(p); }
  template <class U>
  bool operator==(const BulletHeapAllocator<U>&) const {
    return true;
  }
};

}  // namespace cr::physics
