#include "platform/base/FilledPages.h"

#include <cstdint>

#include "platform/base/Sanitizer.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace cr {

void* MapFilledPages(std::size_t bytes, std::size_t alignment) {
#if defined(__linux__) && !CR_ADDRESS_SANITIZER
  // Room for the alignment, whatever the mapping's start; the rest goes back at once.
  const std::size_t room = bytes + alignment;
  void* raw = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t at = (start + alignment - 1) & ~(uintptr_t{alignment} - 1);
  if (at > start) munmap(raw, at - start);
  if (const uintptr_t tail = start + room - (at + bytes); tail > 0) munmap(reinterpret_cast<void*>(at + bytes), tail);
  void* p = reinterpret_cast<void*>(at);
#ifdef MADV_POPULATE_WRITE
  madvise(p, bytes, MADV_POPULATE_WRITE);  // older kernels refuse it: pages then fault one by one
#endif
  return p;
#else
  (void)bytes;
  (void)alignment;
  return nullptr;
#endif
}

}  // namespace cr
