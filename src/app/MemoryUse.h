#pragma once
// How much memory the process holds: the heap's bytes in use (what the game has allocated and not
// freed) and the resident set the system reports. The soak compares them level by level.

#include <cstdint>

namespace cr::app {

struct MemoryUse {
  int64_t heapBytes = 0;    // allocated and not yet freed, by the allocator's own count
  int64_t residentKb = 0;   // VmRSS; 0 where the system does not say
  // Free blocks Bullet's pool keeps for reuse (counted only under the sanitizer, which frees them):
  // what the biggest level so far left behind.
  int64_t bulletPooledBytes = 0;

  // The figures now. Under AddressSanitizer the heap figure is the sanitizer allocator's count
  // (freed blocks held back to catch late uses are not in it); otherwise glibc's.
  static MemoryUse Now();
};

}  // namespace cr::app
