#pragma once
// Running totals of what happened in play since the scene was made: buildings brought down,
// floors broken, hittable objects knocked away, climbs started and crashes into vehicles. The
// game only adds to them; the headless runner reads them to report each level.

#include <cstdint>

namespace cr {

class PlayCounters {
 public:
  static inline int64_t buildingsDestroyed = 0;
  static inline int64_t floorsBroken = 0;
  static inline int64_t destructablesHit = 0;
  static inline int64_t climbs = 0;
  static inline int64_t crashes = 0;

  // All back to 0 (every new scene does this).
  static void Reset();
};

}  // namespace cr
