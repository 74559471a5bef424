#pragma once
// Counts heap allocations made while counting is on, and the bytes held on the heap at any time.
// Include from exactly one benchmark source: it replaces the global operator new of that program.

#include <malloc.h>

#include <cstdlib>
#include <new>

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace cr::bench {
inline bool g_countAllocs = false;
inline long long g_allocs = 0;
inline long long g_allocBytes = 0;  // bytes asked for while counting
inline long long g_heapBytes = 0;   // bytes held through operator new right now
// Called for every counted allocation, to find where it comes from (a program's own recorder).
inline void (*g_onCountedAlloc)() = nullptr;

struct AllocScope {
  AllocScope() {
    g_allocs = 0;
    g_allocBytes = 0;
    g_countAllocs = true;
  }
  ~AllocScope() { g_countAllocs = false; }
  long long count() const { return g_allocs; }
  long long bytes() const { return g_allocBytes; }
};

inline void* CountedAlloc(std::size_t n) noexcept {
  if (g_countAllocs) {
    ++g_allocs;
    g_allocBytes += static_cast<long long>(n);
    if (g_onCountedAlloc) g_onCountedAlloc();
  }
  void* p = std::malloc(n ? n : 1);
  if (p) g_heapBytes += static_cast<long long>(malloc_usable_size(p));
  return p;
}
inline void CountedFree(void* p) noexcept {
  if (p) g_heapBytes -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
}  // namespace cr::bench

void* operator new(std::size_t n) {
  if (void* p = cr::bench::CountedAlloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return cr::bench::CountedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { cr::bench::CountedFree(p); }
void operator delete[](void* p) noexcept { cr::bench::CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { cr::bench::CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { cr::bench::CountedFree(p); }
