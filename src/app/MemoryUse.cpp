#include "app/MemoryUse.h"

#include <cstdio>
#include <cstring>

#include "platform/base/Sanitizer.h"
#include "platform/base/SlabPool.h"
#include "platform/physics/BulletHeap.h"

#if CR_ADDRESS_SANITIZER
#include <cstddef>
// The sanitizer runtime's own count of bytes allocated and not yet freed (GCC ships no header).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace cr::app {

namespace {

int64_t ResidentKb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmRSS:", 6) == 0 && std::sscanf(line + 6, "%lld", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

}  // namespace

MemoryUse MemoryUse::Now() {
  MemoryUse m;
#if CR_ADDRESS_SANITIZER
  m.heapBytes = static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = mallinfo2();
  // Small blocks in use plus the large ones mapped on their own, plus the pools' slabs.
  m.heapBytes = static_cast<int64_t>(info.uordblks + info.hblkhd + SlabPool::MappedBytes());
#endif
  m.residentKb = ResidentKb();
  m.bulletPooledBytes = physics::BulletHeap::pool().stats().pooledBytes;
  return m;
}

}  // namespace cr::app
