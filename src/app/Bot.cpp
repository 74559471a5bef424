#include <random>

#include "app/FingerPlayer.h"
#include "core/GameManager.h"
#include "finale/PunchMinigame.h"
#include "platform/kinds/Input.h"

namespace cr::app {
namespace {

// A first, plain player: keeps the finger down in the middle of the street while running, and in
// the minigame taps as fast as a person can (a press every 8 frames at 60 fps, 7.5 taps a second,
// the finger lifted between taps).
class Bot final : public FingerPlayer {
 public:
  explicit Bot(uint64_t seed) : rng_(seed ^ 0xb07b07u) {}

  void Frame(int64_t, std::vector<FingerEvent>& out) override {
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    const Vec2 at{w * 0.5f, h * 0.4f};
    PunchMinigame* game = PunchMinigame::I();
    if (game && game->isPunchStarted) {
      ++tapClock_;
      if (down_ && tapClock_ >= kPress) {
        out.push_back({FingerEvent::Kind::Up, at});
        down_ = false;
      } else if (!down_ && tapClock_ >= kTapEvery) {
        out.push_back({FingerEvent::Kind::Down, at});
        down_ = true;
        tapClock_ = 0;
      }
      return;
    }
    tapClock_ = kTapEvery;
    if (!GameManager::CanPlay) {
      if (down_) out.push_back({FingerEvent::Kind::Up, at});
      down_ = false;
      return;
    }
    out.push_back({down_ ? FingerEvent::Kind::Move : FingerEvent::Kind::Down, at});
    down_ = true;
  }

 private:
  static constexpr int kTapEvery = 8, kPress = 3;
  std::mt19937_64 rng_;
  bool down_ = false;
  int tapClock_ = kTapEvery;
};

}  // namespace

std::unique_ptr<FingerPlayer> MakeBot(uint64_t seed) { return std::make_unique<Bot>(seed); }

}  // namespace cr::app
