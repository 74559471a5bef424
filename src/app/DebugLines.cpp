#include "app/DebugLines.h"

#include "platform/data/Settings.h"

namespace cr::app {

void AddGameDebugLines(const Scene& /*scene*/, std::optional<uint64_t> seed,
                       std::vector<std::pair<std::string, std::string>>& lines) {
  // "Level" counts the levels won: the one being played is the next.
  lines.emplace_back("level", std::to_string(Settings::GetInt("Level") + 1));
  lines.emplace_back("seed", seed ? std::to_string(*seed) : "none");
}

}  // namespace cr::app
