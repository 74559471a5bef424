#pragma once
// The headless runner: loads the assets, plays levels in a row at a fixed 1/60 s frame with one
// finger (idle, the bot, a careless player or a recording), presses the screens' controls as a
// player would, and reports each level. `cityrunner sim` is a thin wrapper round PlayLevels.

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/MemoryUse.h"

namespace cr {
class Scene;
}

namespace cr::app {

// The run could not start: assets, scene, data folder, input, record or trace file. The message
// says what and where; nothing was played.
class SimSetupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FrameTimes {
  double mean = 0.0, p99 = 0.0, max = 0.0;  // milliseconds of one engine frame
};

struct LevelReport {
  int level = 0;              // as the HUD shows it
  std::string templateName;   // the level root's template
  std::string outcome;        // "win", "fail" or "timeout"
  int64_t frames = 0;         // frames since the previous level ended (or the run began)
  double simSeconds = 0.0;    // game time (scaled) over those frames
  double wallMs = 0.0;
  float finalSize = 0.0f, maxSize = 0.0f;
  int coins = 0;              // gained in this level
  int totalCoins = 0;         // the stored total once this level's coins are counted
  int64_t buildingsDestroyed = 0, floorsBroken = 0, destructablesHit = 0, climbs = 0;
  bool crashed = false;       // the player ran into a vehicle too big for it
  std::optional<float> punchScore;  // the minigame's final score; none without a minigame
  std::vector<std::string> events;  // analytics events of the level, "Name:Level", in order
  FrameTimes frameMs;
  uint64_t stateHash = 0;
  // Not in the JSON line: memory once the level is built (two frames after its root was made,
  // the previous root freed) and when its outcome was known, and the live objects once built
  // (cities are drawn afresh each play, so the same street differs in size from play to play).
  MemoryUse memoryAfterLoad, memoryAtEnd;
  int64_t objectsAfterLoad = 0;

  // The report's JSON line (without its newline); keys in a fixed order.
  nlohmann::ordered_json ToJson() const;
};

// What a caller may do with the live scene (screenshots): after every frame, with its number
// from 1, and once at the end of the run.
struct SimHooks {
  std::function<void(const Scene&, int64_t frame)> afterFrame;
  std::function<void(const Scene&)> atEnd;
  // As each level ends, before its JSON line is written.
  std::function<void(const LevelReport&)> levelEnded;
};

// Plays options.levels levels and returns their reports; each report's JSON line goes to
// `jsonOut` as soon as its level ends. Throws SimSetupError before anything is played. Afterwards
// the settings store stays open on the run's data folder, Screen keeps the run's size and the
// assets root is the run's: a caller that needs them back restores them.
std::vector<LevelReport> PlayLevels(const SimOptions& options, std::ostream* jsonOut, const SimHooks& hooks = {});

}  // namespace cr::app
