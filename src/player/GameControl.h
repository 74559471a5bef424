#pragma once
// Steering and the game-wide tuning values. Every frame of play the first finger's horizontal
// position becomes the swerve value: about -1 at the left edge, 0 in the middle, +1 at the right.
// Steering is absolute: only where the finger is now counts, not where the touch began.

#include <vector>

#include "core/Singleton.h"
#include "platform/base/Curve.h"
#include "platform/data/Reflect.h"
#include "platform/kinds/Input.h"
#include "platform/kinds/OutlineEffect.h"

namespace cr {

class GameControl : public Singleton<GameControl> {
 public:
  // Tuning, read by the minigame, the level, the player, buildings and the finale. Seconds.
  float minigameDuration = 8.0f;       // 0.5..15
  float minigameGainPerPush = 3.0f;    // 0.5..15
  float minigameLosePerSecond = 5.0f;  // 0.5..15
  int destroyBuildingCoinGain = 1;
  float winGameRobotVelocityTreshold = 5.0f;
  float failUiDelay = 3.0f;
  float buildingDestroyExplosionForce = 40.0f;
  float buildingDestroyExplosionRadius = 10.0f;
  float buildingDestroyExplosionForceRobot = 20.0f;
  float buildingDestroyExplosionRadiusRobot = 60.0f;
  Ref<OutlineEffect> outlineEffectCar;  // shown while cars cannot be broken
  Ref<OutlineEffect> outlineEffectTruck;
  Vec2 minMaxMiniGameForce;
  float timeScaleDownDelayAfterPunch = 0.8f;
  float newTimeScale = 0.4f;
  float timeScaleDownDuration = 2.0f;
  AnimationCurve timeScaleDownCurve;
  float timeScaleUpDelay = 1.0f;
  float timeScaleUpDuration = 2.0f;
  AnimationCurve timeScaleUpCurve;

  // Input, taken every frame of play; copied into room kept from the start.
  std::vector<Finger> fingers;
  Vec2 touchVector;  // first finger relative to the screen's horizontal middle, pixels
  float swerveOut = 0.0f;

  GameControl() { fingers.reserve(Input::kFingerRoom); }
  void Reflect(FieldVisitor& v) override;
  // Turns the first finger into the swerve value while play is allowed.
  void Update() override;

  float GetSwerveInput() const { return swerveOut; }
};

}  // namespace cr
