#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "SceneFixture.h"
#include "platform/base/Sanitizer.h"
#include "platform/base/SlabPool.h"

namespace cr::test {
namespace {

#if CR_ADDRESS_SANITIZER
constexpr bool kPooled = false;  // every block comes from the heap, so the sanitizer sees each one
#else
constexpr bool kPooled = true;
#endif

uintptr_t At(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(SlabPoolTest, BlocksLieSideBySideAndGivenBackOnesAreReusedInOrderByTheirOwnPool) {
  struct Case {
    std::size_t size, alignment, stride;
  };
  const Case cases[] = {{1, 1, 16}, {24, 8, 32}, {80, 16, 80}, {200, 64, 256}, {SlabPool::kLargest, 16, SlabPool::kLargest}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << ", alignment " << c.alignment);
    SlabPool a(c.size, c.alignment), b(c.size, c.alignment);
    EXPECT_EQ(a.stride(), c.stride);
    // More blocks than one slab holds, so a second slab is taken.
    const std::size_t count = SlabPool::kSlabBytes / c.stride + 3;
    std::vector<void*> fromA, fromB;
    for (std::size_t i = 0; i < count; ++i) {
      fromA.push_back(a.Allocate());
      fromB.push_back(b.Allocate());
      EXPECT_EQ(At(fromA.back()) % c.alignment, 0u);
      std::fill_n(static_cast<char*>(fromA.back()), c.size, char(1));
      std::fill_n(static_cast<char*>(fromB.back()), c.size, char(2));
    }
    for (void* p : fromA) ASSERT_TRUE(std::all_of(static_cast<char*>(p), static_cast<char*>(p) + c.size, [](char x) { return x == 1; }));
    if (kPooled) {
      // Two pools filling at the same time do not interleave their blocks.
      for (std::size_t i = 1; i < count; ++i) {
        if (At(fromA[i]) / SlabPool::kSlabBytes == At(fromA[i - 1]) / SlabPool::kSlabBytes) {
          EXPECT_EQ(At(fromA[i]) - At(fromA[i - 1]), c.stride) << "block " << i;
        }
      }
      EXPECT_EQ(a.slabCount(), 2u);
    }
    // Given back in any order, without naming the pool: each pool gets its own blocks again.
    std::vector<void*> all = fromA;
    all.insert(all.end(), fromB.begin(), fromB.end());
    std::reverse(all.begin() + static_cast<long>(count) / 2, all.end());
    for (void* p : all) SlabPool::Free(p);
    if (kPooled) {
      std::vector<void*> again;
      for (std::size_t i = 0; i < count; ++i) again.push_back(a.Allocate());
      // In the order they were first handed out, not the order they came back in.
      EXPECT_EQ(again, fromA);
      EXPECT_EQ(a.slabCount(), 2u);
      for (void* p : again) SlabPool::Free(p);
    }
  }
}

TEST(SlabPoolTest, SlabsCutFromOneMappingAfterAnotherAreWholeAndApart) {
  // More slabs than one mapped chunk holds, so at least one chunk's end is crossed.
  SlabPool pool(SlabPool::kLargest, 16);
  const std::size_t perSlab = (SlabPool::kSlabBytes - SlabPool::kSlabHeader) / SlabPool::kLargest;
  const std::size_t slabs = 300;
  [[maybe_unused]] const std::size_t mappedBefore = SlabPool::MappedBytes();
  std::vector<void*> blocks;
  for (std::size_t i = 0; i < slabs * perSlab; ++i) {
    blocks.push_back(pool.Allocate());
    std::fill_n(static_cast<unsigned char*>(blocks.back()), SlabPool::kLargest, static_cast<unsigned char>(i));
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto* p = static_cast<const unsigned char*>(blocks[i]);
    ASSERT_TRUE(std::all_of(p, p + SlabPool::kLargest, [&](unsigned char x) { return x == static_cast<unsigned char>(i); }))
        << "block " << i << " was written over";
  }
  if (kPooled) {
    EXPECT_EQ(pool.slabCount(), slabs);
    std::vector<uintptr_t> starts;
    for (void* b : blocks) starts.push_back(At(b) & ~(uintptr_t{SlabPool::kSlabBytes} - 1));
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    EXPECT_EQ(starts.size(), slabs);
#if defined(__linux__)
    // Slabs outside the heap are counted one by one, whatever the size of the mapping they came from.
    EXPECT_EQ(SlabPool::MappedBytes() - mappedBefore, slabs * SlabPool::kSlabBytes);
#endif
  }
  for (void* b : blocks) SlabPool::Free(b);
}

TEST(SlabPoolTest, SharedPoolsAreOnePerSizeClassAndAlignment) {
  EXPECT_EQ(&SlabPool::ForSize(17, 8), &SlabPool::ForSize(32, 16));
  EXPECT_NE(&SlabPool::ForSize(32, 16), &SlabPool::ForSize(48, 16));
  EXPECT_NE(&SlabPool::ForSize(32, 16), &SlabPool::ForSize(32, 64));
  EXPECT_EQ(SlabPool::ForSize(32, 64).stride(), 64u);
  void* block = SlabPool::ForSize(100, 64).Allocate();
  EXPECT_EQ(At(block) % 64, 0u);
  SlabPool::Free(block);
}

// A pool skips its lock while the process has one thread; once there are more, two of them taking
// and giving back blocks of one pool at the same time never get the same block.
TEST(SlabPoolTest, ThreadsSharingAPoolNeverGetTheSameBlock) {
  SlabPool pool(64, 16);
  std::atomic<int> ready{0};
  auto work = [&](char id) {
    // Both start together, so that their rounds overlap.
    ready.fetch_add(1);
    while (ready.load() < 2) {
    }
    std::vector<char*> held;
    for (int round = 0; round < 2000; ++round) {
      for (int i = 0; i < 50; ++i) {
        held.push_back(static_cast<char*>(pool.Allocate()));
        std::fill_n(held.back(), 64, id);
      }
      for (char* p : held) {
        if (!std::all_of(p, p + 64, [id](char x) { return x == id; })) return false;
        SlabPool::Free(p);
      }
      held.clear();
    }
    return true;
  };
  bool first = false, second = false;
  std::thread a([&] { first = work(1); });
  std::thread b([&] { second = work(2); });
  a.join();
  b.join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
}

struct Small : Component {
  int value = 0;
};
struct Other : Component {
  int value = 0;
};
struct Huge : Component {
  char bytes[SlabPool::kLargest + 1] = {};
};

class ComponentStorageTest : public SceneFixture {};

// The per-frame walks rely on this: a class's components made one after another lie one after
// another, whatever else is made between them; transforms sit on cache lines.
TEST_F(ComponentStorageTest, ComponentsOfOneClassLieSideBySideAndTransformsOnCacheLines) {
  if (!kPooled) GTEST_SKIP() << "blocks come from the heap under the sanitizer";
  std::vector<Small*> smalls;
  for (int i = 0; i < 40; ++i) {
    GameObject* go = Create("o");
    smalls.push_back(go->AddComponent<Small>());
    go->AddComponent<Other>();
    go->AddComponent<Huge>();
    EXPECT_EQ(At(go->transform()) % 64, 0u);
  }
  const std::size_t stride = (sizeof(Small) + 15) / 16 * 16;
  int adjacent = 0;
  for (std::size_t i = 1; i < smalls.size(); ++i) adjacent += At(smalls[i]) - At(smalls[i - 1]) == stride ? 1 : 0;
  // Only a slab boundary may break the run.
  EXPECT_GE(adjacent, static_cast<int>(smalls.size()) - 2);
}

// Components of every size and those made outside an object are freed where they came from.
TEST_F(ComponentStorageTest, ComponentsOfAnySizeAreMadeAndFreedThroughEveryPath) {
  for (int round = 0; round < 3; ++round) {
    GameObject* go = Create("o");
    Small* s = go->AddComponent<Small>();
    Huge* h = go->AddComponent<Huge>();
    h->bytes[SlabPool::kLargest] = 7;
    s->value = 3;
    scene().DestroyComponent(h);
    Tick();
    EXPECT_EQ(go->GetComponent<Huge>(), nullptr);
    EXPECT_EQ(go->GetComponent<Small>()->value, 3);
    scene().DestroyImmediate(go);
    Tick();
  }
  auto loose = std::make_unique<Other>();
  auto big = std::make_unique<Huge>();
  loose->value = 1;
  EXPECT_EQ(big->bytes[0], 0);
}

}  // namespace
}  // namespace cr::test
