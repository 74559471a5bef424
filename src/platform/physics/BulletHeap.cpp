#include "platform/physics/BulletHeap.h"

#include <LinearMath/btAlignedAllocator.h>

namespace cr::physics {

namespace {

constinit BlockPool g_pool(BulletHeap::kMaxPooled);

void* BtAlloc(size_t size, int alignment) { return g_pool.Allocate(size, static_cast<std::size_t>(alignment)); }
void BtFree(void* p) { g_pool.Free(p); }

// Before main and before any world: a block must be given back to the allocator that gave it.
[[maybe_unused]] const bool kInstalled = (btAlignedAllocSetCustomAligned(&BtAlloc, &BtFree), true);

}  // namespace

BlockPool& BulletHeap::pool() { return g_pool; }

}  // namespace cr::physics
