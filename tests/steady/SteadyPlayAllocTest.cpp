// Steady play allocates nothing: a shipped level played by the bot, headless, with every heap
// allocation counted from the start tap to the outcome screen: operator new, the engine's block
// pools' new blocks and Bullet's (as the game benchmark counts them). A program of its own, as it
// replaces the global operator new.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "AllocCounter.h"
#include "BotFingers.h"
#include "platform/base/BlockPool.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/data/Assets.h"
#include "platform/data/SceneLoader.h"
#include "platform/data/Settings.h"
#include "platform/physics/BulletHeap.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "TempDir.h"

namespace cr {
namespace {

long long g_bullet = 0;

void OnFresh(const BlockPool& pool, size_t) {
  if (!bench::g_countAllocs) return;
  ++(&pool == &physics::BulletHeap::pool() ? g_bullet : bench::g_allocs);
}

struct Played {
  std::string outcome;
  int frames = 0;
  long long allocs = 0, bullet = 0;
  int firstFrame = 0;  // the first measured frame that allocated (1 = the start tap's)
};

Played Play(int level, uint64_t seed) {
  test::TempDir data("cr_steady_play");
  Settings::Open(data.path());
  Settings::SetInt("Level", level - 1);
  Screen::width = 540;
  Screen::height = 960;
  Played p;
  {
    Scene scene(LoadProject(std::filesystem::path(CR_SOURCE_DIR) / "assets"));
    Random::InitState(seed);
    if (!LoadScene("scene.json")) throw std::runtime_error("the shipped scene did not load");
    Engine engine(scene);
    bench::BotFingers fingers(seed);
    for (int64_t i = 1; i <= 4000 && p.outcome.empty(); ++i) {
      const bool measured = fingers.Prepare(i, scene);
      if (!measured) {
        engine.Tick(1.0f / 60.0f);
        continue;
      }
      g_bullet = 0;
      long long allocs = 0;
      {
        bench::AllocScope scope;
        engine.Tick(1.0f / 60.0f);
        allocs = scope.count();
      }
      ++p.frames;
      p.allocs += allocs;
      p.bullet += g_bullet;
      if (allocs + g_bullet > 0 && p.firstFrame == 0) p.firstFrame = p.frames;
      if (const char* out = bench::BotFingers::Outcome()) p.outcome = out;
    }
  }
  Settings::Close();
  return p;
}

struct Case {
  int level;
  uint64_t seed;
};

// One play per case, each a test of its own (and so a process of its own under ctest): the pools
// keep what a play gave back, which would hide a later play's needs.
class SteadyPlayAlloc : public ::testing::TestWithParam<Case> {};

TEST_P(SteadyPlayAlloc, ShippedLevelPlaysWithoutHeapAllocation) {
  const Case& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's run checks memory on the short plays; the long ones count the same there.
  if (c.level > 5) GTEST_SKIP() << "long under the sanitizer";
#endif
  BlockPool::onFresh = &OnFresh;
  Log::printLevel = LogLevel::Warning;
  const Played p = Play(c.level, c.seed);
  BlockPool::onFresh = nullptr;
  ASSERT_FALSE(p.outcome.empty()) << "the level did not end in " << p.frames << " frames";
  EXPECT_GT(p.frames, 600);
  EXPECT_EQ(p.allocs, 0) << "operator new or an engine pool, first in frame " << p.firstFrame;
  EXPECT_EQ(p.bullet, 0) << "Bullet, first in frame " << p.firstFrame;
}

// Plays that between them spawn each pooled effect under each kind of parent (the player, the
// minigame's tap point, a building's body and decor), wall-jump, win and fail, and take Bullet's
// island lists past 4 KB. The last grows the player over a pile: thousands of trigger pairs, long
// partner lists, the largest push dust.
INSTANTIATE_TEST_SUITE_P(Plays, SteadyPlayAlloc,
                         ::testing::Values(Case{1, 1}, Case{1, 2}, Case{1, 3}, Case{5, 3}, Case{10, 1}, Case{10, 2},
                                           Case{10, 3}, Case{12, 1}, Case{12, 2}),
                         [](const auto& info) {
                           return "Level" + std::to_string(info.param.level) + "Seed" + std::to_string(info.param.seed);
                         });

}  // namespace
}  // namespace cr
