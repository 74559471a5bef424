#include <algorithm>
#include <cmath>
#include <vector>

#include "app/FingerPlayer.h"
#include "city/BuildingScript.h"
#include "core/GameManager.h"
#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "destructibles/Destructable.h"
#include "finale/PunchMinigame.h"
#include "platform/kinds/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "player/PlayerMovement.h"

namespace cr::app {
namespace {

// What the bot sees ahead of the runner, read from the scene as a player's eyes would.
struct Thing {
  float x = 0, z = 0, vz = 0;  // world placement and speed along the street
  float halfWidth = 0;         // half its width across the street
  float halfLength = 0;        // half its length along it
  float value = 0;             // what hitting it is worth; negative for a crash
};

// Plays like a careful player: looks a few seconds ahead, and steers the finger towards the lane
// that collects the most of what the current size breaks (people, boxes, props, smaller vehicles,
// and once big enough the buildings), keeping clear of the vehicles that would crash it. It keeps
// off the walls unless the prey on a wall is worth the climb or a wall is the way out of a crash.
// In the minigame it taps as fast as a person can (a press every 8 frames at 60 fps, 7.5 taps a
// second, lifted between). It draws nothing at random: a seed's run depends on the city alone.
class Bot final : public FingerPlayer {
 public:

  void Frame(int64_t, std::vector<FingerEvent>& out) override {
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    PunchMinigame* game = PunchMinigame::I();
    if (game && game->isPunchStarted) {
      const Vec2 at{w * 0.5f, h * 0.4f};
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
    PlayerMovement* player = Player();
    if (!GameManager::CanPlay || !player) {
      if (down_) out.push_back({FingerEvent::Kind::Up, finger_});
      down_ = false;
      return;
    }
    finger_ = {w * 0.5f * (1.0f + Unstick(*player, Steer(*player))), h * 0.4f};
    out.push_back({down_ ? FingerEvent::Kind::Move : FingerEvent::Kind::Down, finger_});
    down_ = true;
  }

 private:
  static constexpr int kTapEvery = 8, kPress = 3;
  static constexpr float kWallX = 12.0f;  // the building walls along the street

  static PlayerMovement* Player() {
    LevelScript* level = LevelManager::_currentLevel.get();
    return level ? level->currentPlayer.get() : nullptr;
  }

  // A player wedged in a corner of walls stops moving; as a person would, the bot then pushes
  // the finger hard one way for half a second, and the other way the next time.
  float Unstick(const PlayerMovement& player, float steer) {
    const Vec3 p = player.transform()->position();
    if (escape_ > 0) {
      --escape_;
      return escapeSide_;
    }
    if ((p - stuckAt_).magnitude() > 0.5f) {
      stuckAt_ = p;
      stuckFrames_ = 0;
    } else if (++stuckFrames_ > 45) {
      stuckFrames_ = 0;
      escape_ = 30;
      escapeSide_ = escapeSide_ > 0 ? -1.0f : 1.0f;
    }
    return steer;
  }

  // Everything worth steering for or away from, ahead of the player.
  void Look(const PlayerMovement& player) {
    things_.clear();
    LevelScript* level = LevelManager::_currentLevel.get();
    const Vec3 p = player.transform()->position();
    const float size = player.targetSize;
    const float horizon = 45.0f + 3.0f * size;
    found_.clear();
    level->gameObject()->GetComponentsInChildren<Destructable>(found_);
    for (Destructable* d : found_) {
      if (d->isHit) continue;
      const Vec3 at = d->transform()->position();
      if (at.z < p.z - 8.0f || at.z > p.z + horizon) continue;
      Thing t{at.x, at.z, 0.0f, 0.3f, 0.3f, 0.0f};
      if (auto* box = d->GetComponent<BoxCollider>()) {
        const Vec3 extent = box->size() * d->transform()->lossyScale().x * 0.5f;
        t.halfWidth = std::fabs(extent.x);
        t.halfLength = std::fabs(extent.z);
      }
      const bool vehicle = d->destructableType == DestructableType::Car || d->destructableType == DestructableType::Truck;
      if (vehicle)
        if (Rigidbody* b = d->rb.get()) t.vz = b->velocity().z;
      // Above the lower bound it breaks; inside the window it grows the player.
      if (size > d->minMaxSize.x)
        t.value = size <= d->minMaxSize.y ? d->sizeAddition : 0.02f;
      else if (vehicle)
        t.value = -100.0f;
      else
        continue;
      // Things high on a wall are reached by climbing it.
      if (at.y > 1.5f * size + 1.0f && !player.canDestruct) t.value *= 0.5f;
      things_.push_back(t);
    }
    if (player.canDestruct) {
      // A big player blows buildings apart by running into them.
      buildings_.clear();
      level->gameObject()->GetComponentsInChildren<BuildingScript>(buildings_);
      for (BuildingScript* b : buildings_) {
        if (b->isDestroyed || b->isDecor) continue;
        const Vec3 at = b->transform()->position();
        if (at.z < p.z - 2.0f || at.z > p.z + horizon || std::fabs(at.x) > 30.0f) continue;
        things_.push_back({at.x > 0 ? 13.0f : -13.0f, at.z, 0.0f, b->buildingDimensions.y * 0.5f, 2.0f});
      }
    }
  }

  // The lane to aim at, as a finger offset from the middle of the screen (-1..1).
  float Steer(const PlayerMovement& player) {
    if (--lookClock_ <= 0) {
      Look(player);
      lookClock_ = 3;
    }
    const Vec3 p = player.transform()->position();
    const float size = player.currentSize;
    const float reach = 0.5f * size;  // the body's half width: how close a thing must pass to be hit
    const float forward = std::max(player.currentForwardSpeed, 4.0f);
    const float sideways = std::max(player._horizontalMaxSpeed * 0.8f, 1.0f);
    // The wall rays reach as far as the body is tall: closer to a wall than that the player
    // climbs it and leaves the street's prey below. Only a destructive player goes for walls.
    const float edge = player.canDestruct ? player.xClampValue
                                          : std::max(0.5f, kWallX - player.GetSizeMultiplier(player.collCheckSizeMultiplier) - 0.2f);
    float best = p.x, bestScore = -1e9f;
    for (float x = -player.xClampValue + 0.5f; x <= player.xClampValue - 0.5f; x += 0.5f) {
      float score = -0.01f * std::fabs(x - p.x);
      if (std::fabs(x) > edge) score -= 2.0f;  // a climb: better than a crash, worse than prey
      for (const Thing& t : things_) {
        const float closing = forward - t.vz;
        const float dz = t.z - p.z;
        if (t.value < 0) {
          // A vehicle beside the player on its way to x, or in x when it gets there, is a
          // crash: the lane and the way to it must be clear, with a margin.
          const float side = t.halfWidth + reach + 0.6f;
          const float lo = std::min(p.x, x), hi = std::max(p.x, x);
          const float off = t.x < lo ? lo - t.x : (t.x > hi ? t.x - hi : 0.0f);
          if (off >= side) continue;
          const float len = t.halfLength + reach + 1.0f;
          if (dz < -len && closing > 0) continue;  // already passed
          const float time = closing > 0.1f ? std::max(0.0f, (dz - len) / closing) : 0.0f;
          if (time < 3.0f) score += t.value * (1.0f - time / 4.0f) * (1.0f + (side - off));
          continue;
        }
        if (closing <= 0.1f || dz < 0.0f) continue;
        const float time = dz / closing;
        // A lane that cannot be reached in time does not count.
        if (std::fabs(x - p.x) > sideways * time + reach + t.halfWidth) continue;
        const float gap = std::fabs(x - t.x) - t.halfWidth - reach;
        if (gap < -0.15f) score += t.value / (1.0f + 0.15f * time);
      }
      if (score > bestScore) {
        bestScore = score;
        best = x;
      }
    }
    // The finger's offset from the middle sets the sideways speed: more the further the lane is.
    const float want = (best - p.x) * 0.35f;
    return std::clamp(want, -1.0f, 1.0f);
  }

  bool down_ = false;
  int tapClock_ = kTapEvery;
  int lookClock_ = 0;
  Vec2 finger_{};
  Vec3 stuckAt_{};
  int stuckFrames_ = 0, escape_ = 0;
  float escapeSide_ = -1.0f;
  std::vector<Thing> things_;
  std::vector<Destructable*> found_;
  std::vector<BuildingScript*> buildings_;
};

}  // namespace

std::unique_ptr<FingerPlayer> MakeBot(uint64_t) { return std::make_unique<Bot>(); }

}  // namespace cr::app
