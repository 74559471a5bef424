#include "platform/Random.h"

namespace cr {

std::mt19937_64& Random::Engine() {
  static std::mt19937_64 engine{std::random_device{}()};
  return engine;
}

void Random::InitState(uint64_t seed) { Engine().seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (minInclusive == maxExclusive) return minInclusive;
  // A reversed range draws from (max, min], as the game's callers expect of such a draw.
  if (maxExclusive < minInclusive) {
    std::uniform_int_distribution<int> d(maxExclusive + 1, minInclusive);
    return d(Engine());
  }
  std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
  return d(Engine());
}

float Random::value() {
  // 24 random bits over 2^24 - 1: 0 and 1 are both reachable.
  uint64_t bits = Engine()() >> 40;
  return static_cast<float>(static_cast<double>(bits) / static_cast<double>((1u << 24) - 1));
}

float Random::Range(float min, float max) {
  // min + (max - min) * 1 can round past max; the ends are in the range, nothing beyond them.
  float v = min + (max - min) * value();
  return min <= max ? Mathf::Clamp(v, min, max) : Mathf::Clamp(v, max, min);
}

Vec3 Random::insideUnitSphere() {
  for (;;) {
    Vec3 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (v.sqrMagnitude() <= 1.0f) return v;
  }
}

Vec3 Random::onUnitSphere() {
  for (;;) {
    Vec3 v = insideUnitSphere();
    if (v.sqrMagnitude() > 1e-6f) return v.normalized();
  }
}

}  // namespace cr
