#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/MemoryUse.h"

namespace cr::app {
namespace {

// The soak's figures follow what the game holds: a block taken shows in the heap figure until it
// is given back, small ones and the large ones the allocator maps on their own alike.
TEST(MemoryUseTest, TheHeapFigureFollowsBlocksTakenAndGivenBack) {
  struct Case {
    const char* what;
    size_t blockBytes;
    size_t blocks;
    bool freshPages;  // beyond what the allocator may keep from earlier blocks: resident grows too
  };
  const Case cases[] = {
      {"one large block", 64u << 20, 1, true},
      {"many small blocks", 96, 100'000, false},
  };
  for (const Case& c : cases) {
    const int64_t total = static_cast<int64_t>(c.blockBytes * c.blocks);
    const MemoryUse before = MemoryUse::Now();
    auto blocks = std::make_unique<std::unique_ptr<char[]>[]>(c.blocks);
    for (size_t i = 0; i < c.blocks; ++i) {
      blocks[i] = std::make_unique<char[]>(c.blockBytes);
      std::memset(blocks[i].get(), 1, c.blockBytes);  // touched, so resident too
    }
    const MemoryUse held = MemoryUse::Now();
    blocks.reset();
    const MemoryUse after = MemoryUse::Now();
    EXPECT_GE(held.heapBytes - before.heapBytes, total) << c.what;
    EXPECT_LT(held.heapBytes - before.heapBytes, total + total / 2) << c.what;
    EXPECT_LT(after.heapBytes - before.heapBytes, total / 10) << c.what;
    if (c.freshPages) {
      EXPECT_GE(held.residentKb - before.residentKb, total / 1024 * 9 / 10) << c.what;
    }
  }
}

}  // namespace
}  // namespace cr::app
