/*
 * Carries one level from setup to victory. Start ties the city's hooks to the level in play, finds
 * the player, builds the city and robot through GenerateLevel, and then reserves room for pooled
 * effects on the objects that now exist. Update rescales the size records' transforms through
 * CurveScale. Once StartLevelEndSequence is called, LevelEndRoutine follows the robot frame by
 * frame and hands over to GameManager::WinGame, which reads the coins collected here. The steps
 * share currentPlayer, enemyRobot and currentEndIndex, so the player and robot must be set before
 * the effect and level-end code uses them.
 */
#include "core/LevelScript.h"

#include <algorithm>
#include <stdexcept>

#include "camera/CamFollow.h"
#include "city/BuildingGenerator.h"
#include "city/BuildingScript.h"
#include "city/CityLinks.h"
#include "city/VehicleGenerator.h"
#include "core/GameManager.h"
#include "core/LevelManager.h"
#include "core/ObjectPooler.h"
#include "destructibles/DestructableController.h"
#include "destructibles/OptimizerScript.h"
#include "finale/PunchMinigame.h"
#include "finale/Robot.h"
#include "platform/kinds/ParticleSystem.h"
#include "platform/scene/Registry.h"
#include "platform/time/Time.h"
#include "platform/time/Tween.h"
#include "player/BodyParticlesManager.h"
#include "player/GameControl.h"
#include "player/PlayerMovement.h"
#include "sound/GameSounds.h"
#include "ui/ProgressBarManager.h"

namespace cr {

void SizeChange::Reflect(FieldVisitor& v) {
  v.Field("transformsAffected", transformsAffected);
  v.Field("startToFeverSizes", startToFeverSizes);
  v.Field("feverToEndSizes", feverToEndSizes);
  v.Field("hasEffectingParentT", hasEffectingParentT);
  v.Field("effectingParents", effectingParents);
}

namespace {

// Floor pieces a level may hand to its root in play (a bot run breaks a few hundred).
constexpr size_t kPiecesLetGo = 1024;

// The city's seams into the game, read through the level in play when the city asks. The camera
// shake and the destructables' hit have no component yet, so those hooks stay unset.
void WireCity() {
  // The hooks capture no level: each looks up _currentLevel when called, so they keep working
  // after the level root is replaced. With no level in play this one gives null, the coin hook
  // does nothing and the size hook gives 0.
  CityLinks::levelRoot = []() -> Transform* {
    LevelScript* level = LevelManager::_currentLevel.get();
    return level ? level->transform() : nullptr;
  };
  CityLinks::increaseCoin = [] {
    if (LevelScript* level = LevelManager::_currentLevel.get()) level->IncreaseCoin();
  };
  CityLinks::playerCurrentSize = [] {
    LevelScript* level = LevelManager::_currentLevel.get();
    PlayerMovement* player = level ? level->GetCurrentPlayer() : nullptr;
    return player ? player->currentSize : 0.0f;
  };
  CityLinks::spawnBuildingDown = [](Vec3 position) -> GameObject* {
    ObjectPooler* pool = ObjectPooler::Instance();
    if (!pool) return nullptr;
    return pool->SpawnFromPool(ObjectType::BuildingDown, position, Quat::identity());
  };
}

}  // namespace

void LevelScript::Reflect(FieldVisitor& v) {
  v.Field("robotTemplate", robotTemplate);
  v.Field("robotOffsetToPunchPos", robotOffsetToPunchPos);
  v.Field("buildingGenerators", buildingGenerators);
  v.Field("vehicleGenerator", vehicleGenerator);
  v.Field("_start", _start);
  v.Field("_end", _end);
  v.Field("_punchPosition", _punchPosition);
  v.Field("_player", _player);
  v.Field("tresholdPlayerSize", tresholdPlayerSize);
  v.Field("sizeChanges", sizeChanges);
  v.Field("startToFeverSizeCurve", startToFeverSizeCurve);
  v.Field("feverToEndSizeCurve", feverToEndSizeCurve);
  v.Field("endTransforms", endTransforms);
  v.Field("currentEndIndex", currentEndIndex);
  v.Field("currentPlayer", currentPlayer);
  v.Field("enemyRobot", enemyRobot);
  v.Field("thisLevelCoin", thisLevelCoin);
}

// Both ends of the range are accepted: 0 and 50 pass, while 50.5 throws.
void LevelScript::Validate() const {
  if (tresholdPlayerSize < 0.0f || tresholdPlayerSize > 50.0f)
    throw std::invalid_argument("tresholdPlayerSize: expected 0..50");
}

// The order matters. The player comes first because the progress bar takes _player and
// ReserveEffectRoom dereferences currentPlayer unchecked. GenerateLevel runs before
// ReserveEffectRoom, which looks for the buildings below this root and for enemyRobot.
void LevelScript::Start() {
  WireCity();
  currentPlayer = GetComponentInChildren<PlayerMovement>();
  _player = Need(currentPlayer.get(), "a PlayerMovement below the level root").transform();
  Need(DestructableController::Instance(), "DestructableController").StartMethod();
  GenerateLevel();
  Need(OptimizerScript::I(), "OptimizerScript").SetOptimisation(true);
  Need(LevelManager::Instance(), "LevelManager").ChangeTheme();
  Need(ProgressBarManager::Instance(), "ProgressBarManager").SetData(_start.get(), _end.get(), _player.get());
  // Hides the first child of each end marker; LevelEndRoutine shows it again when the robot gets
  // that far. A marker therefore needs at least one child, while an unset entry is skipped here.
  for (const Ref<Transform>& marker : endTransforms)
    if (marker) marker->GetChild(0)->gameObject()->SetActive(false);
  // Broken floors hand their pieces to the level root: room for a busy level's worth.
  transform()->ReserveChildren(static_cast<size_t>(transform()->childCount()) + kPiecesLetGo);
  ReserveEffectRoom();
}

void LevelScript::ReserveEffectRoom() {
  ObjectPooler* pool = ObjectPooler::Instance();
  if (!pool) return;
  PlayerMovement& player = *currentPlayer;
  pool->ReserveSpawnRoom(*player.transform(), {ObjectType::ScaleUp, ObjectType::ScaleDown});
  if (PunchMinigame* game = PunchMinigame::I())
    if (Transform* at = game->punchParticleT.get()) pool->ReserveSpawnRoom(*at, {ObjectType::MiniGameTap});
  // The punch's impact rides with the robot's hit body; a template's child lists hold no spare room.
  if (const Robot* robot = enemyRobot.get())
    if (const Rigidbody* hit = robot->hitRb.get()) pool->ReserveSpawnRoom(*hit->transform(), {ObjectType::LevelEndPunch});
  // A wall jump's dust rides with the building it came off, a climb's marks with its decor.
  const BodyParticlesManager* marks = player.bodyParticles.get();
  const ObjectType climbMark = marks ? marks->_effectType : ObjectType::None;
  for (BuildingScript* building : GetComponentsInChildren<BuildingScript>(true)) {
    // A building without children has no body to reserve on, so RequireBody is called only when
    // there is at least one child.
    Transform* body = building->transform()->childCount() > 0 ? &building->RequireBody() : nullptr;
    Transform* decor = building->decor.get();
    // When body and decor are the same transform, both effects can end up under it, so one call
    // asks for room for the two kinds together.
    if (body && body == decor) {
      pool->ReserveSpawnRoom(*body, {ObjectType::WallJump, climbMark});
      continue;
    }
    if (body) pool->ReserveSpawnRoom(*body, {ObjectType::WallJump});
    if (decor && marks) pool->ReserveSpawnRoom(*decor, {climbMark});
  }
  // A push sets the dust's burst from the player's size, at most its largest.
  for (const Ref<GameObject>& effect : pool->Copies(ObjectType::BuildingDown))
    if (effect)
      if (ParticleSystem* dust = BuildingScript::DustOf(*effect))
        dust->Prewarm(BuildingScript::DustBurst(*dust, player.maxGodSize));
}

void LevelScript::GenerateLevel() {
  // Tweens of the previous level's objects end here, without completing. Among them may be the
  // punch's slow motion on its way back: a level always starts at full speed.
  Tweens::KillAll(false);
  Time::timeScale = 1.0f;
  // Reset together with the time scale, so a step length changed during the previous level does
  // not carry over into this one.
  Time::fixedDeltaTime = scene()->project().fixedDeltaTime;
  for (const Ref<BuildingGenerator>& generator : buildingGenerators)
    if (generator) generator->GenerateBuildings();
  if (vehicleGenerator) vehicleGenerator->GenerateVehicles();
  if (robotTemplate) {
    // The offset is added in world axes. With the default offset (0, 0, 3), a punch position at z
    // = 100 puts the robot at z = 103.
    const Vec3 at = Need(_punchPosition.get(), "_punchPosition").position() + robotOffsetToPunchPos;
    GameObject* robot = Instantiate(robotTemplate, at, Quat::identity(), transform());
    enemyRobot = robot->GetComponentInChildren<Robot>();
  }
}

void LevelScript::IncreaseCoin() {
  thisLevelCoin += Need(GameControl::I(), "GameControl").destroyBuildingCoinGain;
  GameSounds::Play(SoundCue::Coin);
}

PlayerMovement* LevelScript::GetCurrentPlayer() const { return currentPlayer.get(); }

// The climb limit c splits the growth into two stretches, each with its own curve and size pair; s
// equal to c belongs to the second. The curve's result is clamped to 0..1, so an overshooting
// curve cannot leave the pair's range. For s = 6, c = 10 and sizes 1 to 3, the curve is read at (6
// - 2) / (10 - 2) = 0.5; if it returns 0.5, the scale is 2.
float LevelScript::CurveScale(const SizeChange& r, float s, float c, float g) const {
  if (s < c) {
    const float h = startToFeverSizeCurve.Evaluate((s - 2.0f) / (c - 2.0f));
    return r.startToFeverSizes.x + (r.startToFeverSizes.y - r.startToFeverSizes.x) * std::clamp(h, 0.0f, 1.0f);
  }
  const float h = feverToEndSizeCurve.Evaluate((s - c) / (g - c));
  return r.feverToEndSizes.x + (r.feverToEndSizes.y - r.feverToEndSizes.x) * std::clamp(h, 0.0f, 1.0f);
}

void LevelScript::Update() {
  if (sizeChanges.empty()) return;
  const PlayerMovement& player = Need(PlayerMovement::Instance(), "PlayerMovement");
  for (const SizeChange& r : sizeChanges) {
    for (const Ref<Transform>& t : r.transformsAffected) {
      if (!t) continue;
      float v = CurveScale(r, player.currentSize, player.maxClimbSize, player.maxGodSize);
      // Divides out the x scale of each listed parent, so the object does not grow with them as
      // well: v = 3 with parents at 1.5 and 2 becomes 1. A parent rescaled by an earlier record
      // already has this frame's scale, so the order of the records matters.
      if (r.hasEffectingParentT)
        for (const Ref<Transform>& p : r.effectingParents) v /= Need(p.get(), "an effecting parent").localScale().x;
      t->SetLocalScale({v, v, v});
    }
  }
}

// --- the level end ---------------------------------------------------------------------------

Routine LevelScript::LevelEndRoutine() {
  for (;;) {
    Robot& robot = Need(enemyRobot.get(), "LevelScript.enemyRobot");
    // Only the marker at currentEndIndex is compared, so endTransforms must be ordered by rising
    // z; a far marker placed early would hold back those after it. With markers at 10, 20 and 30
    // and the robot at 42, they light over three successive frames, unless the win ends the
    // routine first.
    if (currentEndIndex < static_cast<int>(endTransforms.size())) {
      const float z = GetFurthestRobotPos();
      Transform& marker = Need(endTransforms[static_cast<size_t>(currentEndIndex)].get(), "an end marker");
      if (z >= marker.position().z) {
        marker.GetChild(0)->gameObject()->SetActive(true);
        ++currentEndIndex;
      }
    }
    const float slow = Need(GameControl::I(), "GameControl").winGameRobotVelocityTreshold;
    // isHit is tested first because a robot still standing before the punch is also slower than
    // the threshold and would win the level at once.
    if (robot.isHit && Need(robot.hitRb.get(), "Robot.hitRb").velocity().magnitude() < slow) {
      Need(GameManager::I(), "GameManager").WinGame();
      co_return;
    }
    co_await NextFrame{};
  }
}

// Meant to be called once per level: two routines running together would both advance
// currentEndIndex and could each report the win.
void LevelScript::StartLevelEndSequence() { StartCoroutine(LevelEndRoutine()); }

float LevelScript::GetFurthestRobotPos() const {
  float best = -1.0f;
  // Unset entries are skipped; with none set the result stays -1.
  for (const Ref<Transform>& t : Need(enemyRobot.get(), "LevelScript.enemyRobot").transformsToCheckAtLevelEnd)
    if (t && best < t->position().z) best = t->position().z;
  return best;
}

Transform* LevelScript::PunchRigPoint(int rigID) const {
  if (rigID != 1 && rigID != 2) return nullptr;
  const Robot& robot = Need(enemyRobot.get(), "LevelScript.enemyRobot");
  return rigID == 1 ? robot.CamRig1.get() : robot.CamRig2.get();
}

void LevelScript::SetCameraToPunch(int rigID) {
  // Checked before the robot is needed, so another id returns even in a level without one, and the
  // camera is not handed the null that PunchRigPoint gives for such an id.
  if (rigID != 1 && rigID != 2) return;
  const Robot& robot = Need(enemyRobot.get(), "LevelScript.enemyRobot");
  Need(CamFollow::I(), "CamFollow").ChangeLerpTargetTransform(PunchRigPoint(rigID), robot.robotBody.get(), robot.headOffset);
}

CR_COMPONENT(LevelScript) {
  r.Method("IncreaseCoin", &LevelScript::IncreaseCoin);
  r.Method("StartLevelEndSequence", &LevelScript::StartLevelEndSequence);
  r.Method("SetCameraToPunch", &LevelScript::SetCameraToPunch);
}

}  // namespace cr
