#include "player/PlayerAnimation.h"

#include <memory>

#include "core/GameManager.h"
#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "core/ObjectPooler.h"
#include "core/Singleton.h"
#include "finale/Robot.h"
#include "platform/base/Log.h"
#include "platform/scene/Registry.h"
#include "platform/time/Time.h"
#include "platform/time/Tween.h"
#include "player/GameControl.h"
#include "player/PlayerMovement.h"
#include "sound/GameSounds.h"

namespace cr {
namespace {

// The physics keeps this many steps per real second whatever the time scale.
constexpr float kRealStep = 0.02f;

void SetTimeScale(float scale) {
  Time::timeScale = scale;
  Time::fixedDeltaTime = scale * kRealStep;
}

}  // namespace

void PlayerAnimation::Reflect(FieldVisitor& v) {
  v.Field("playerMovement", playerMovement);
  v.Field("animator", animator);
  v.Field("playerBody", playerBody);
  v.Field("rb", rb);
  v.Field("punchImpactLatency", punchImpactLatency);
  v.Field("isClimbing", isClimbing);
  v.Field("isPunching", isPunching);
}

Animator& PlayerAnimation::Anim() const { return Need(animator.get(), "PlayerAnimation.animator"); }
Transform& PlayerAnimation::Body() const { return Need(playerBody.get(), "PlayerAnimation.playerBody"); }

void PlayerAnimation::OnEnable() {
  if (xScaleTaken_) return;
  xScale = Body().localScale().x;
  xScaleTaken_ = true;
}

void PlayerAnimation::Update() {
  Transform& body = Body();
  const PlayerMovement& mover = Need(playerMovement.get(), "PlayerAnimation.playerMovement");
  if (isClimbing && mover.climbDirection == 0) {
    body.LookAt(body.position() - mover.wallNormal);
    return;
  }
  if (isPunching) return;
  Vec3 v = Need(rb.get(), "PlayerAnimation.rb").velocity();
  v.y = 0.0f;
  const Vec3 dir = v.normalized();
  // At rest the look target would be the body itself: keep the facing it has.
  if (dir == Vec3::zero()) return;
  body.LookAt(body.position() + dir, Vec3::up());
}

void PlayerAnimation::ResetTriggers() {
  Animator& a = Anim();
  for (const char* t : {"climb", "land", "jump", "punchReady", "punch"}) a.ResetTrigger(t);
}

void PlayerAnimation::SetJump() {
  if (Need(playerMovement.get(), "PlayerAnimation.playerMovement").currentState == moveState::jump) {
    ResetTriggers();
    Anim().SetTrigger("jump");
  }
  isClimbing = false;
}

void PlayerAnimation::SetRun() {
  if (Need(playerMovement.get(), "PlayerAnimation.playerMovement").currentState == moveState::run) {
    ResetTriggers();
    Anim().SetTrigger("land");
  }
  isClimbing = false;
}

void PlayerAnimation::SetClimb() {
  const PlayerMovement& mover = Need(playerMovement.get(), "PlayerAnimation.playerMovement");
  if (mover.currentState == moveState::climb) {
    ResetTriggers();
    const int d = mover.climbDirection;
    // Mirrored on right-hand walls; the mirror stays until the next side climb or the punch.
    if (d != 0) Body().SetLocalScale({xScale * static_cast<float>(-d), xScale, xScale});
    Anim().SetInteger("climbDirection", d);
    Anim().SetTrigger("climb");
  }
  isClimbing = true;
}

void PlayerAnimation::StartRunning() {
  ResetTriggers();
  Anim().Play("running");
}

void PlayerAnimation::SetPunchIdle() {
  isPunching = true;
  Transform& body = Body();
  body.SetLocalScale({xScale, xScale, xScale});
  body.SetForward(Vec3::forward());
  ResetTriggers();
  Anim().SetTrigger("punchReady");
}

void PlayerAnimation::SetCrash() {
  Anim().Play("SweepFall");
  // Real seconds, so slow motion does not stretch it. A level already lost (the minigame ran
  // empty and lasered the player) is not lost a second time.
  Tweens::DelayedCall(
      Need(GameControl::I(), "GameControl").failUiDelay,
      [] {
        if (GameManager::CanPlay) Need(GameManager::I(), "GameManager").Fail();
      },
      true)
      .SetLink(gameObject());
}

float PlayerAnimation::PunchForce(float punchSliderPercentage, Vec2 f) {
  const float t = Mathf::Clamp01(punchSliderPercentage / 100.0f);
  return f.x + (f.y - f.x) * t;
}

void PlayerAnimation::SetPunch(float punchSliderPercentage) {
  const GameControl& g = Need(GameControl::I(), "GameControl");
  const float latency = punchImpactLatency;
  const float t0 = Time::timeScale;
  Anim().SetTrigger("punch");

  const float force = PunchForce(punchSliderPercentage, g.minMaxMiniGameForce);
  const float secondViewDelay = g.timeScaleDownDelayAfterPunch;
  // The impact and the second view go with this player (and so with its level).
  GameObject* self = gameObject();
  Tweens::DelayedCall(
      latency,
      [force, secondViewDelay, self] {
        LevelScript& level = Need(LevelManager::_currentLevel.get(), "the current level root");
        Robot& robot = Need(level.enemyRobot.get(), "the level's robot");
        robot.AddForceForDuration(force);
        Transform* at = Need(robot.hitRb.get(), "Robot.hitRb").transform();
        GameObject* effect = Need(ObjectPooler::Instance(), "ObjectPooler")
                                 .SpawnFromPool(ObjectType::LevelEndPunch, at->position(), at->rotation(), at);
        effect->transform()->SetLocalScale({1.0f, 1.0f, 1.0f});
        GameSounds::Play(SoundCue::Punch);
        Log::Debug("Fucking temp : {}", effect->name());
        // Once the impact is done, the camera's second view after its own real-time delay.
        Tweens::DelayedCall(
            secondViewDelay,
            [] { Need(LevelManager::_currentLevel.get(), "the current level root").SetCameraToPunch(2); }, true)
            .SetLink(self);
      },
      true)
      .SetLink(self);

  // The time-scale curve belongs to nobody: it must reach its end even if the player goes. A
  // tween reads its start once, when its delay is over: each starts from where the last left.
  Tweens::To([t0] { return t0; }, [](float v) { SetTimeScale(v); }, g.newTimeScale, g.timeScaleDownDuration)
      .SetDelay(latency + secondViewDelay)
      .SetEase(g.timeScaleDownCurve)
      .SetLink(nullptr);
  const float slow = g.newTimeScale;
  Tweens::To([slow] { return slow; }, [](float v) { SetTimeScale(v); }, t0, g.timeScaleUpDuration)
      .SetDelay(latency + secondViewDelay + g.timeScaleDownDuration + g.timeScaleUpDelay)
      .SetEase(g.timeScaleUpCurve)
      .SetLink(nullptr);
}

CR_COMPONENT(PlayerAnimation) {
  r.Method("SetPunchIdle", &PlayerAnimation::SetPunchIdle);
  r.Method("SetCrash", &PlayerAnimation::SetCrash);
}

}  // namespace cr
