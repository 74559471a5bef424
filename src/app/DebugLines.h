#pragma once
// The game's lines in the debug overlay (level, seed; player state and size once the player is
// in the game).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <cstdint>

namespace cr {
class Scene;
}

namespace cr::app {

void AddGameDebugLines(const Scene& scene, std::optional<uint64_t> seed,
                       std::vector<std::pair<std::string, std::string>>& lines);

}  // namespace cr::app
