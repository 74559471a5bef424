#pragma once
// Who plays a headless run through the one finger a person uses: the bot, a careless player, a
// recording. The runner asks it once a frame, before the engine's tick, and queues what it says as
// touch events; the runner itself presses the screens' controls (start, continue), in every mode.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Math.h"

namespace cr::app {

struct FingerEvent {
  enum class Kind { Down, Move, Up, Background, Resume };
  Kind kind = Kind::Down;
  Vec2 pixel{};  // game pixels: x from the left, y from the bottom (as Input takes them)
};

class FingerPlayer {
 public:
  virtual ~FingerPlayer() = default;
  // Appends the events of `frame` (counted from the run's first frame, 1-based) to `out`.
  virtual void Frame(int64_t frame, std::vector<FingerEvent>& out) = 0;
};

// Plays like a good player: steers to what the current size breaks, away from vehicles it
// cannot, and taps the minigame at a human rate. Its own random stream comes from `seed`.
std::unique_ptr<FingerPlayer> MakeBot(uint64_t seed);
// A careless player: the finger drifts at random and taps the minigame at random.
std::unique_ptr<FingerPlayer> MakeWanderer(uint64_t seed);

}  // namespace cr::app
