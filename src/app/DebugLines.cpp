#include "app/DebugLines.h"

#include <fmt/format.h>

#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "platform/data/Settings.h"
#include "platform/kinds/Input.h"
#include "player/PlayerMovement.h"

namespace cr::app {

void AddGameDebugLines(const Scene& /*scene*/, std::optional<uint64_t> seed,
                       std::vector<std::pair<std::string, std::string>>& lines) {
  // "Level" counts the levels won: the one being played is the next.
  lines.emplace_back("level", std::to_string(Settings::GetInt("Level") + 1));
  lines.emplace_back("seed", seed ? std::to_string(*seed) : "none");
  std::string fingers = std::to_string(Input::fingers().size());
  for (const Finger& f : Input::fingers()) fingers += fmt::format(" ({:.0f}, {:.0f})", f.screenPosition.x, f.screenPosition.y);
  lines.emplace_back("fingers", fingers);
  // The runner of the level in play, when there is one.
  const LevelScript* level = LevelManager::_currentLevel.get();
  if (const PlayerMovement* p = level ? level->GetCurrentPlayer() : nullptr) {
    lines.emplace_back("player", ToString(p->currentState));
    lines.emplace_back("size", fmt::format("{:.2f} -> {:.2f}", p->currentSize, p->targetSize));
  }
}

}  // namespace cr::app
