#include "app/DebugLines.h"

#include <fmt/format.h>

#include "platform/data/Settings.h"
#include "platform/kinds/Input.h"

namespace cr::app {

void AddGameDebugLines(const Scene& /*scene*/, std::optional<uint64_t> seed,
                       std::vector<std::pair<std::string, std::string>>& lines) {
  // "Level" counts the levels won: the one being played is the next.
  lines.emplace_back("level", std::to_string(Settings::GetInt("Level") + 1));
  lines.emplace_back("seed", seed ? std::to_string(*seed) : "none");
  std::string fingers = std::to_string(Input::fingers().size());
  for (const Finger& f : Input::fingers()) fingers += fmt::format(" ({:.0f}, {:.0f})", f.screenPosition.x, f.screenPosition.y);
  lines.emplace_back("fingers", fingers);
}

}  // namespace cr::app
