#pragma once
// The game's single random stream. The game never seeds it; tests and the runner's --seed do.

#include <cstdint>
#include <random>

#include "platform/base/Math.h"

namespace cr {

class Random {
 public:
  // Uniform integer in [minInclusive, maxExclusive); minInclusive when the two are equal.
  static int Range(int minInclusive, int maxExclusive);
  // Uniform float in [min, max], both ends included.
  static float Range(float min, float max);
  // Uniform float in [0, 1].
  static float value();
  static Vec3 insideUnitSphere();
  static Vec3 onUnitSphere();
  static void InitState(uint64_t seed);

 private:
  static std::mt19937_64& Engine();
};

}  // namespace cr
