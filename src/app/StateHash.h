#pragma once
// A digest of the game's state: two runs whose digests match ended the same way, down to the bit.

#include <cstdint>

namespace cr {
class Scene;
}

namespace cr::app {

// FNV-1a over every live object's name, activation and world pose and scale, in creation order,
// each body's velocities, the player's sizes and state, and the level, coin and play counters.
uint64_t StateHash(const Scene& scene);

}  // namespace cr::app
