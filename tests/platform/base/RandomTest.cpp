#include "platform/base/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace cr::test {
namespace {

// Seeds whose first draw is the very top or the very bottom of the stream's 24-bit range, found
// by searching seeds: they make both ends of a float range reachable in a test.
constexpr uint64_t kSeedFirstDrawTop = 3138459;
constexpr uint64_t kSeedFirstDrawBottom = 5322908;

TEST(RandomTest, EqualEndsGiveThatValue) {
  Random::InitState(7);
  for (int a : {-3, 0, 5}) EXPECT_EQ(Random::Range(a, a), a);
  for (float a : {-2.5f, 0.0f, 1e6f}) EXPECT_EQ(Random::Range(a, a), a);
}

TEST(RandomTest, IntegerRangeIncludesMinAndNeverMax) {
  Random::InitState(11);
  std::array<int, 7> seen{};
  for (int i = 0; i < 100000; ++i) {
    int k = Random::Range(-3, 4);
    ASSERT_GE(k, -3);
    ASSERT_LT(k, 4);
    ++seen[static_cast<size_t>(k + 3)];
  }
  // Every value turns up about equally often (14286 expected each).
  for (int count : seen) EXPECT_NEAR(count, 100000 / 7, 600);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(Random::Range(0, 1), 0);
  // A reversed range draws from (max, min].
  for (int i = 0; i < 1000; ++i) {
    int k = Random::Range(5, 2);
    ASSERT_GT(k, 2);
    ASSERT_LE(k, 5);
  }
}

TEST(RandomTest, FloatRangeStaysWithinBothEnds) {
  Random::InitState(99);
  for (int i = 0; i < 200000; ++i) {
    // Ends of very different sizes and signs, where rounding is most likely to step outside.
    float a = Random::Range(-1.0f, 1.0f) * static_cast<float>(1 << Random::Range(0, 20));
    float b = Random::Range(-1.0f, 1.0f) * static_cast<float>(1 << Random::Range(0, 20));
    float v = Random::Range(a, b);
    ASSERT_GE(v, std::min(a, b)) << a << " " << b;
    ASSERT_LE(v, std::max(a, b)) << a << " " << b;
  }
}

TEST(RandomTest, FloatRangeReachesBothEndsExactly) {
  Random::InitState(kSeedFirstDrawTop);
  EXPECT_EQ(Random::value(), 1.0f);
  Random::InitState(kSeedFirstDrawBottom);
  EXPECT_EQ(Random::value(), 0.0f);

  struct Case {
    float a, b;
  };
  // The first range rounds past its top if computed naively.
  for (Case c : {Case{-39012.9023f, -0.58701241f}, Case{0.1f, 0.7f}, Case{-5.0f, 3.0f}, Case{2.0f, -1.0f}}) {
    SCOPED_TRACE(testing::Message() << c.a << " .. " << c.b);
    Random::InitState(kSeedFirstDrawTop);
    EXPECT_EQ(Random::Range(c.a, c.b), c.b);
    Random::InitState(kSeedFirstDrawBottom);
    EXPECT_EQ(Random::Range(c.a, c.b), c.a);
  }
}

TEST(RandomTest, SameSeedGivesTheSameSequence) {
  auto draw = [](uint64_t seed) {
    Random::InitState(seed);
    std::vector<float> out;
    for (int i = 0; i < 50; ++i) {
      out.push_back(static_cast<float>(Random::Range(0, 1000)));
      out.push_back(Random::Range(-5.0f, 5.0f));
      Vec3 v = Random::insideUnitSphere();
      out.push_back(v.x + 2.0f * v.y + 3.0f * v.z);
    }
    return out;
  };
  EXPECT_EQ(draw(42), draw(42));
  EXPECT_NE(draw(42), draw(43));
}

TEST(RandomTest, SpherePoints) {
  Random::InitState(5);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_LE(Random::insideUnitSphere().sqrMagnitude(), 1.0f);
    ASSERT_NEAR(Random::onUnitSphere().magnitude(), 1.0f, 1e-5f);
  }
}

}  // namespace
}  // namespace cr::test
