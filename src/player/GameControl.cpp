/*
 * Keeps one steering value up to date from the first reported finger and exposes the tuning fields
 * by name. Update turns the finger position into touchVector and that into swerveOut, which
 * PlayerMovement reads in its physics steps. Both values persist between calls, so with play
 * stopped or no finger reported the last swerve stands.
 */
#include "player/GameControl.h"

#include "core/GameManager.h"
#include "platform/scene/Registry.h"

namespace cr {

void GameControl::Reflect(FieldVisitor& v) {
  v.Field("minigameDuration", minigameDuration);
  v.Field("minigameGainPerPush", minigameGainPerPush);
  v.Field("minigameLosePerSecond", minigameLosePerSecond);
  v.Field("destroyBuildingCoinGain", destroyBuildingCoinGain);
  v.Field("winGameRobotVelocityTreshold", winGameRobotVelocityTreshold);
  v.Field("failUiDelay", failUiDelay);
  v.Field("buildingDestroyExplosionForce", buildingDestroyExplosionForce);
  v.Field("buildingDestroyExplosionRadius", buildingDestroyExplosionRadius);
  v.Field("buildingDestroyExplosionForceRobot", buildingDestroyExplosionForceRobot);
  v.Field("buildingDestroyExplosionRadiusRobot", buildingDestroyExplosionRadiusRobot);
  v.Field("minMaxMiniGameForce", minMaxMiniGameForce);
  v.Field("timeScaleDownDelayAfterPunch", timeScaleDownDelayAfterPunch);
  v.Field("newTimeScale", newTimeScale);
  v.Field("timeScaleDownDuration", timeScaleDownDuration);
  v.Field("timeScaleDownCurve", timeScaleDownCurve);
  v.Field("timeScaleUpDelay", timeScaleUpDelay);
  v.Field("timeScaleUpDuration", timeScaleUpDuration);
  v.Field("timeScaleUpCurve", timeScaleUpCurve);
}

void GameControl::Update() {
  if (!GameManager::CanPlay) return;
  fingers = Input::fingers();
  if (fingers.empty()) return;
  const Finger& first = fingers.front();
  if (first.wentDown()) {
    // The new position counts from the next frame; this frame keeps the old vector.
  } else if (first.isTouching) {
    float half = static_cast<float>(Screen::width / 2);
    touchVector = Vec2{first.screenPosition.x - half, first.screenPosition.y};
  } else if (first.lifted()) {
    // A zero offset brings the swerve to 0 in this same frame; an empty finger list would leave it
    // as it was.
    touchVector = Vec2{0.0f, 0.0f};
  }
  // Twice the offset over the width: on a 1080-pixel screen, x = 810 gives offset 270, then 540 /
  // 1080 = 0.5.
  swerveOut = (touchVector.x + touchVector.x) / static_cast<float>(Screen::width);
}

CR_COMPONENT(GameControl) {}

}  // namespace cr
