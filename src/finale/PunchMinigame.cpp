/*
 * Runs a contest over one score: a coroutine drains it every frame, and counted taps raise it.
 * Both go through ChangeCurrentScore, which limits the score and mirrors it to the slider. An
 * empty score fires the robot's laser and fails the game; lasting the full duration hands the
 * score to the player's punch and starts the level-end sequence. hasFailed and isPunchStarted
 * decide which of these paths are still open.
 */
#include "finale/PunchMinigame.h"

#include <algorithm>
#include <limits>

#include "core/GameManager.h"
#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "core/ObjectPooler.h"
#include "finale/Robot.h"
#include "platform/kinds/Input.h"
#include "platform/scene/Registry.h"
#include "platform/time/Time.h"
#include "platform/time/Tween.h"
#include "player/GameControl.h"
#include "player/PlayerAnimation.h"
#include "player/PlayerMovement.h"
#include "sound/GameSounds.h"
#include "ui/UIManager.h"

namespace cr {
namespace {

// Real seconds between two counted taps.
constexpr float kTapCooldown = 0.02f;

LevelScript& CurrentLevel() { return Need(LevelManager::_currentLevel.get(), "the current level root"); }

}  // namespace

void PunchMinigame::Reflect(FieldVisitor& v) {
  v.Field("punchParticleT", punchParticleT);
  v.Field("isPunchStarted", isPunchStarted);
  v.Field("canIncreaseScore", canIncreaseScore);
  v.Field("currentScore", currentScore);
}

void PunchMinigame::StartPunching() {
  // The component outlives the levels; each level root gets a minigame of its own from 40.
  LevelScript* level = LevelManager::_currentLevel.get();
  // A second start on the same level root keeps the remaining score, and after a loss it is
  // refused below.
  if (level != playedLevel_.get()) {
    playedLevel_ = level;
    currentScore = kStartScore;
    hasFailed = false;
  }
  if (hasFailed) return;
  // The routine runs up to its first wait inside this call, so the slider's first value already
  // has one drain step taken off.
  punchLoseRoutine = StartCoroutine(PunchLoseRoutine());
  if (hasFailed) return;  // the first drain step emptied the score
  UIManager& ui = Need(UIManager::Instance(), "UIManager");
  ui.ActivateDeactivatePunchMinigameSlider(true);
  ui.UpdatePunchMinigameSliderValue(currentScore);
  isPunchStarted = true;
}

Routine PunchMinigame::PunchLoseRoutine() {
  float t = 0.0f;
  for (;;) {
    // The settings are read again each frame, so a change applies mid-game. At a loss of 10 per
    // second, a 0.02 s frame takes 0.2, and a start of 40 lasts about 4 seconds without taps.
    if (!(t < Need(GameControl::I(), "GameControl").minigameDuration)) break;
    const float dt = Time::deltaTime;
    ChangeCurrentScore(-Need(GameControl::I(), "GameControl").minigameLosePerSecond * dt);
    if (hasFailed) co_return;
    t += dt;
    co_await NextFrame{};
  }
  StopPunching();
}

void PunchMinigame::Update() {
  if (!isPunchStarted || hasFailed || !canIncreaseScore) return;
  const std::vector<Finger>& fingers = Input::fingers();
  // Just the first finger counts, so tapping with several at once gains nothing extra.
  if (fingers.empty() || !fingers.front().wentDown()) return;
  canIncreaseScore = false;
  // Real time, so slow motion does not lengthen the cool-down.
  Tweens::DelayedCall(kTapCooldown, [this] { canIncreaseScore = true; }, true);
  Transform* at = &Need(punchParticleT.get(), "PunchMinigame.punchParticleT");
  GameObject* effect = Need(ObjectPooler::Instance(), "ObjectPooler")
                           .SpawnFromPool(ObjectType::MiniGameTap, at->position(), at->rotation(), at);
  // The pooled copy is reused under a new parent, so its local scale is set again on each spawn.
  effect->transform()->SetLocalScale(Vec3{1.0f, 1.0f, 1.0f});
  GameSounds::Play(SoundCue::Tap);
  ChangeCurrentScore(Need(GameControl::I(), "GameControl").minigameGainPerPush);
}

void PunchMinigame::ChangeCurrentScore(float changeAmount) {
  // Clamping makes an empty score exactly 0, which StopPunching compares against: 0.1 - 0.2
  // becomes 0, and 99 + 5 becomes 100.
  currentScore = std::clamp(currentScore + changeAmount, 0.0f, 100.0f);
  // hasFailed is set before the calls below, so a score change made from inside them cannot start
  // a second loss.
  if (currentScore <= std::numeric_limits<float>::min() && !hasFailed) {
    // One loss per level: the drain ends, taps stop counting, no punch follows.
    hasFailed = true;
    isPunchStarted = false;
    Robot& robot = Need(CurrentLevel().enemyRobot.get(), "the level's robot");
    robot.ActivateRobotLaser();
    Need(GameManager::I(), "GameManager").Fail();
  }
  Need(UIManager::Instance(), "UIManager").UpdatePunchMinigameSliderValue(currentScore);
}

void PunchMinigame::StopPunching() {
  isPunchStarted = false;
  Need(UIManager::Instance(), "UIManager").ActivateDeactivatePunchMinigameSlider(false);
  // After a loss the slider is still hidden, but no punch follows.
  if (currentScore == 0.0f) return;
  LevelScript& level = CurrentLevel();
  PlayerMovement& player = Need(level.currentPlayer.get(), "the level's player");
  // The strength is set first, so the sequence starts with it already in place.
  Need(player.anim.get(), "PlayerMovement.anim").SetPunch(currentScore);
  level.StartLevelEndSequence();
}

CR_COMPONENT(PunchMinigame) {
  r.Method("StartPunching", &PunchMinigame::StartPunching);
  r.Method("StopPunching", &PunchMinigame::StopPunching);
}

}  // namespace cr
