#pragma once
// A heap for small blocks that keeps every block given back, one free list per 16-byte size
// class, so that memory given back and asked for again (a tree node, a shape, a routine's frame)
// takes a block someone gave back instead of a new one from the heap. Blocks above `maxPooled`
// go to the heap each time. Memory taken for small blocks is kept for the process's life. The
// lists are locked, so a second thread stays safe.
//
// Under AddressSanitizer every block goes to the heap and back (so the sanitizer still sees each
// use after free and each leak); the lists are then only counted, and the figures read the same
// as in a normal build.

#include <atomic>
#include <cstddef>

namespace cr {

class BlockPool {
 public:
  // The largest size any pool can keep.
  static constexpr std::size_t kLargestPooled = 16384;

  struct Stats {
    long long fresh = 0;        // blocks that could not be reused: new small blocks and every large one
    long long reused = 0;       // small blocks served from a free list
    long long pooledBytes = 0;  // bytes held by free small blocks, ready for reuse
  };

  // Usable before any constructor runs (a pool made at namespace scope is ready for static start-up).
  constexpr explicit BlockPool(std::size_t maxPooled) : maxClass_(Classes(maxPooled)) {}
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  // A block of `size` bytes aligned to `alignment` (16 or less is served from the lists).
  void* Allocate(std::size_t size, std::size_t alignment);
  // Gives a block of this pool back; null is ignored.
  void Free(void* block);
  // Makes sure at least `count` free blocks of `size` bytes wait on their list, taking new ones
  // (each noted as fresh) for what is missing; sizes above the pooled limit are ignored. Blocks
  // already free count, so reserving the same room again takes nothing.
  void Reserve(std::size_t size, std::size_t count);
  // Free blocks waiting on the list of `size` bytes.
  std::size_t FreeBlocks(std::size_t size);
  Stats stats();

  // Called for every fresh block of any pool, with the pool and the size (benchmarks count them
  // and find where they come from).
  static inline void (*onFresh)(const BlockPool& pool, std::size_t size) = nullptr;

 private:
  static constexpr std::size_t kStep = 16;
  static constexpr std::size_t kClassCount = kLargestPooled / kStep;
  static constexpr std::size_t Classes(std::size_t bytes) {
    return (bytes > kLargestPooled ? kLargestPooled : bytes) / kStep;
  }
  struct FreeBlock {
    FreeBlock* next;
  };
  struct Lock {
    explicit Lock(std::atomic_flag& f);
    ~Lock();
    std::atomic_flag& flag;
  };
  void NoteFresh(std::size_t size);
  void* Carve(std::size_t bytes);

  std::atomic_flag lock_ = ATOMIC_FLAG_INIT;
  std::size_t maxClass_;
  FreeBlock* free_[kClassCount + 1] = {};
  long long spare_[kClassCount + 1] = {};  // free blocks per class (count-only mode: only counted)
  char* chunk_ = nullptr;                   // the chunk being carved, and what is left of it
  std::size_t chunkLeft_ = 0;
  void* chunks_ = nullptr;  // every chunk, linked through its first word
  Stats stats_;
};

}  // namespace cr
