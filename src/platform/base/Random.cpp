#include "platform/base/Random.h"

namespace cr {

std::mt19937_64& Random::Engine() {
  static std::mt19937_64 engine{std::random_device{}()};
  return engine;
}

void Random::InitState(uint64_t seed) { Engine().seed(seed); }

namespace {
// Uniform in [lo, lo + span) by the multiply-shift mapping of a 64-bit draw. Written out rather
// than left to a library distribution so a seed gives the same draws with every standard library;
// the bias for spans below 2^32 is under 2^-32.
int64_t Below(std::mt19937_64& engine, int64_t lo, uint64_t span) {
  unsigned __int128 wide = static_cast<unsigned __int128>(engine()) * span;
  return lo + static_cast<int64_t>(static_cast<uint64_t>(wide >> 64));
}
}  // namespace

int Random::Range(int minInclusive, int maxExclusive) {
  if (minInclusive == maxExclusive) return minInclusive;
  // A reversed range draws from (max, min], as the game's callers expect of such a draw.
  int64_t lo = maxExclusive < minInclusive ? int64_t{maxExclusive} + 1 : int64_t{minInclusive};
  int64_t hi = maxExclusive < minInclusive ? int64_t{minInclusive} : int64_t{maxExclusive} - 1;
  return static_cast<int>(Below(Engine(), lo, static_cast<uint64_t>(hi - lo + 1)));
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
