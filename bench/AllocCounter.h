#pragma once
// Counts heap allocations made while counting is on. Include from exactly one benchmark source:
// it replaces the global operator new of that program.

#include <cstdlib>
#include <new>

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace cr::bench {
inline bool g_countAllocs = false;
inline long long g_allocs = 0;

struct AllocScope {
  AllocScope() {
    g_allocs = 0;
    g_countAllocs = true;
  }
  ~AllocScope() { g_countAllocs = false; }
  long long count() const { return g_allocs; }
};
}  // namespace cr::bench

void* operator new(std::size_t n) {
  if (cr::bench::g_countAllocs) ++cr::bench::g_allocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (cr::bench::g_countAllocs) ++cr::bench::g_allocs;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
