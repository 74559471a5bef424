/*
 * Exercises the block pool directly and then through the routine frames built on it. The direct
 * tests write a pattern into blocks and read it back to prove they do not overlap, and compare
 * counters to tell reused memory from fresh. The counters run on for the life of a pool, so they
 * are read before and after a step and only the difference is judged. The last test runs
 * coroutines to their end and expects later ones to take over their frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "SceneFixture.h"
#include "platform/base/BlockPool.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Routine.h"

namespace cr::test {
namespace {

TEST(BlockPoolTest, BlocksGivenBackAreReusedAndLargeOnesAlwaysComeFresh) {
  static BlockPool pool(1024);
  struct Case {
    std::size_t size, alignment;
    bool pooled;
  };
  const Case cases[] = {
      {0, 16, true},  {1, 8, true},     {16, 16, true},  {17, 16, true},
      {100, 4, true}, {1024, 16, true}, {1025, 16, false}, {64, 64, false},  // over 16: its own block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << ", alignment " << c.alignment);
    std::vector<void*> blocks;
    for (int i = 0; i < 5; ++i) {
      void* p = pool.Allocate(c.size, c.alignment);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
      blocks.push_back(p);
    }
    // Distinct blocks that do not overlap: each can be written whole.
    for (std::size_t i = 0; i < blocks.size(); ++i) std::fill_n(static_cast<char*>(blocks[i]), c.size, char(i));
    // Read back only once all five are filled, so a later block reaching into an earlier one shows
    // up as a wrong value.
    for (std::size_t i = 0; i < blocks.size(); ++i)
      for (std::size_t k = 0; k < c.size; ++k) ASSERT_EQ(static_cast<char*>(blocks[i])[k], char(i));
    // All five go back before the counters are read, so the next five requests can be met from
    // them: a pooled size shows 5 reused and 0 fresh, while 1025 bytes or an alignment of 64 shows
    // the reverse.
    for (void* p : blocks) pool.Free(p);
    const BlockPool::Stats before = pool.stats();
    for (void*& p : blocks) p = pool.Allocate(c.size, c.alignment);
    const BlockPool::Stats after = pool.stats();
    EXPECT_EQ(after.fresh - before.fresh, c.pooled ? 0 : 5);
    EXPECT_EQ(after.reused - before.reused, c.pooled ? 5 : 0);
    for (void* p : blocks) pool.Free(p);
  }
  pool.Free(nullptr);  // ignored
}

TEST(BlockPoolTest, BlocksCarvedAcrossManyChunksAreWholeAndApart) {
  // A few megabytes of small blocks: the pool takes many chunks of memory one after another.
  static BlockPool pool(BlockPool::kLargestPooled);
  // The 1200 blocks make 300 rounds of these four sizes, 20448 bytes a round, about 6.1 MB held at
  // once.
  const std::size_t sizes[] = {16, 4000, 16384, 48};
  std::vector<std::pair<unsigned char*, std::size_t>> blocks;
  for (int i = 0; i < 1200; ++i) {
    const std::size_t size = sizes[i % 4];
    auto* p = static_cast<unsigned char*>(pool.Allocate(size, 16));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    std::fill_n(p, size, static_cast<unsigned char>(i));
    blocks.emplace_back(p, size);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto [p, size] = blocks[i];
    ASSERT_TRUE(std::all_of(p, p + size, [&](unsigned char x) { return x == static_cast<unsigned char>(i); }))
        << "block " << i << " was written over";
  }
  for (const auto& [p, size] : blocks) pool.Free(p);
}

TEST(BlockPoolTest, ReservedRoomIsTakenOnceAndServesLaterBlocksWithoutNewMemory) {
  static BlockPool pool(256);
  void* held = pool.Allocate(40, 16);  // one in use does not count as room
  pool.Reserve(40, 6);
  EXPECT_EQ(pool.FreeBlocks(40), 6u);
  EXPECT_EQ(pool.FreeBlocks(48), 6u);  // the same 16-byte class
  EXPECT_EQ(pool.FreeBlocks(64), 0u);
  const BlockPool::Stats reserved = pool.stats();
  // 33 rounds up to 48, the class that already has six free blocks, so a request for four is met.
  // Reserve tops up to a count and does not add to it.
  pool.Reserve(33, 4);  // already there: nothing new
  pool.Reserve(4096, 3);  // over the pooled limit: ignored
  EXPECT_EQ(pool.FreeBlocks(4096), 0u);
  std::vector<void*> blocks;
  for (int i = 0; i < 6; ++i) {
    blocks.push_back(pool.Allocate(48, 16));
    std::fill_n(static_cast<char*>(blocks.back()), 48, char(i));
  }
  const BlockPool::Stats taken = pool.stats();
  EXPECT_EQ(taken.fresh, reserved.fresh);
  EXPECT_EQ(taken.reused - reserved.reused, 6);
  EXPECT_EQ(pool.FreeBlocks(40), 0u);
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 48; ++k) ASSERT_EQ(static_cast<char*>(blocks[static_cast<size_t>(i)])[k], char(i));
  // Given back, they are room again: a second reserve takes nothing.
  for (void* p : blocks) pool.Free(p);
  // The six returned blocks meet the count exactly, and the block still held makes the seventh
  // once it is freed.
  pool.Reserve(40, 6);
  EXPECT_EQ(pool.stats().fresh, reserved.fresh);
  pool.Free(held);
  EXPECT_EQ(pool.FreeBlocks(40), 7u);
}

class Waiter final : public Component {
 public:
  int done = 0;
  Routine WaitAndCount(int frames) {
    int big[64] = {};  // a frame of some size
    for (int i = 0; i < frames; ++i) {
      big[i % 64] += i;
      co_await NextFrame();
    }
    // Reading the array after the last wait makes its contents matter across the suspensions. With
    // the short waits used here element 0 stays 0, so each routine that ends adds one.
    done += big[0] >= 0 ? 1 : 0;
  }
};

class RoutineFrameTest : public SceneFixture {};

TEST_F(RoutineFrameTest, RoutinesStartedAgainReuseTheFramesOfEndedOnes) {
  auto* w = Create("Waiter")->AddComponent<Waiter>();
  auto round = [&] {
    // The waits run 2, 3, 4 frames in turn, so six ticks outlast the longest and all eight
    // routines have ended before the next round.
    for (int i = 0; i < 8; ++i) w->StartCoroutine(w->WaitAndCount(2 + i % 3));
    Tick(6);
  };
  // The first round leaves its ended frames in the pool; the 16 routines of the two later rounds
  // must then run without fresh memory.
  round();
  ASSERT_EQ(w->done, 8);
  const BlockPool::Stats before = Routine::FramePool().stats();
  round();
  round();
  const BlockPool::Stats after = Routine::FramePool().stats();
  EXPECT_EQ(w->done, 24);
  EXPECT_EQ(after.fresh, before.fresh);
  EXPECT_GE(after.reused - before.reused, 16);
}

}  // namespace
}  // namespace cr::test
