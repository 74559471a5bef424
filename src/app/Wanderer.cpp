#include <algorithm>
#include <random>

#include "app/FingerPlayer.h"
#include "core/GameManager.h"
#include "finale/PunchMinigame.h"
#include "platform/kinds/Input.h"

namespace cr::app {
namespace {

// The finger drifts across the screen with no aim, and in the minigame it taps when it feels like
// it. It never lifts during play, so steering follows the drift.
class Wanderer final : public FingerPlayer {
 public:
  explicit Wanderer(uint64_t seed) : rng_(seed ^ 0x57a4d3e5u) {}

  void Frame(int64_t, std::vector<FingerEvent>& out) override {
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    PunchMinigame* game = PunchMinigame::I();
    if (game && game->isPunchStarted) {
      // Taps at random: a press of 2 to 6 frames, then 2 to 40 frames with the finger up.
      if (down_) {
        if (--wait_ <= 0) {
          out.push_back({FingerEvent::Kind::Up, {x_, h * 0.4f}});
          down_ = false;
          wait_ = Uniform(2, 40);
        }
      } else if (--wait_ <= 0) {
        out.push_back({FingerEvent::Kind::Down, {Uniform01() * w, h * 0.4f}});
        down_ = true;
        wait_ = Uniform(2, 6);
      }
      return;
    }
    if (!GameManager::CanPlay) {
      if (down_) out.push_back({FingerEvent::Kind::Up, {x_, h * 0.4f}});
      down_ = false;
      return;
    }
    // A random walk of the finger's speed, bounced off the screen's edges.
    speed_ += (Uniform01() - 0.5f) * w * 0.02f;
    speed_ = std::clamp(speed_, -w * 0.03f, w * 0.03f);
    x_ += speed_;
    if (x_ < 0.0f || x_ > w) {
      speed_ = -speed_;
      x_ = std::clamp(x_, 0.0f, w);
    }
    out.push_back({down_ ? FingerEvent::Kind::Move : FingerEvent::Kind::Down, {x_, h * 0.4f}});
    down_ = true;
  }

 private:
  float Uniform01() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_); }
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  std::mt19937_64 rng_;
  float x_ = static_cast<float>(Screen::width) * 0.5f;
  float speed_ = 0.0f;
  bool down_ = false;
  int wait_ = 0;
};

}  // namespace

std::unique_ptr<FingerPlayer> MakeWanderer(uint64_t seed) { return std::make_unique<Wanderer>(seed); }

}  // namespace cr::app
