#include "platform/scene/Engine.h"

#include <algorithm>
#include <chrono>

#include "platform/kinds/Input.h"
#include "platform/kinds/Ui.h"
#include "platform/time/Routine.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/time/Tween.h"
#include "platform/physics/BodyInterpolator.h"
#include "platform/physics/PhysicsWorld.h"

namespace cr {

namespace {
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
}  // namespace

void Time::Reset() {
  deltaTime = 0.0f;
  unscaledDeltaTime = 0.0f;
  fixedDeltaTime = 0.02f;
  timeScale = 1.0f;
  maximumDeltaTime = 1.0f / 3.0f;
  time = 0.0;
  unscaledTime = 0.0;
  fixedTime = 0.0;
  frameCount = 0;
  inFixedTimeStep = false;
  maxStepsPerFrame = 8;
}

void Engine::Tick(float realDt) {
  const bool timed = measureStages;
  const double frameStart = timed ? Now() : 0.0;
  if (timed) stageTimes_ = {};
  // 1. input
  if (beforeFrame) beforeFrame();
  Input::BeginFrame();

  float unscaled = std::clamp(realDt, 0.0f, Time::maximumDeltaTime);
  float scale = std::max(Time::timeScale, 0.0f);
  float scaled = unscaled * scale;
  Time::frameCount += 1;
  Time::unscaledDeltaTime = unscaled;
  Time::unscaledTime += unscaled;
  Time::time += scaled;

  // 2. pending starts (they see this frame's time)
  Time::deltaTime = scaled;
  // Presses reach the screen controls first, on this frame's clock.
  ScreenControl::RoutePresses(scene_);
  scene_.RunPendingStarts();

  // 3. physics steps, as many as the scaled time holds. The accumulator is double and compared
  // with a little slack so that 0.4 s of scaled time in 0.008 s steps is exactly 50 steps.
  accumulator_ += static_cast<double>(scaled);
  BodyInterpolator::BeforeSteps();
  int steps = 0;
  while (Time::fixedDeltaTime > 0.0f && accumulator_ + 1e-7 >= static_cast<double>(Time::fixedDeltaTime)) {
    if (steps >= Time::maxStepsPerFrame) {
      accumulator_ = 0.0;  // too far behind: drop the backlog rather than spiral
      break;
    }
    const float step = Time::fixedDeltaTime;
    accumulator_ -= static_cast<double>(step);
    Time::inFixedTimeStep = true;
    Time::deltaTime = step;
    Time::fixedTime += step;
    scene_.RunFixedUpdates();
    // A step of scaled time lasts step / scale of real time.
    scene_.tweens().Update(UpdateType::Fixed, step, scale > 0.0f ? step / scale : 0.0f);
    BodyInterpolator::BeforeStep();
    if (timed) {
      const double t0 = Now();
      scene_.physics().Step(step);
      const double t1 = Now();
      scene_.physics().DispatchEvents();
      stageTimes_.physics += t1 - t0;
      stageTimes_.events += Now() - t1;
    } else {
      scene_.physics().Step(step);
      scene_.physics().DispatchEvents();
    }
    Time::inFixedTimeStep = false;
    ++steps;
  }
  fixedStepsLastFrame_ = steps;
  if (Time::fixedDeltaTime > 0.0f) BodyInterpolator::AfterSteps(static_cast<float>(accumulator_ / Time::fixedDeltaTime));

  // 4. updates, then routines, then tweens
  Time::deltaTime = scaled;
  scene_.RunUpdates();
  scene_.routines().ResumeFrame();
  scene_.tweens().Update(UpdateType::Normal, scaled, unscaled);

  // 5. late updates
  scene_.RunLateUpdates();

  // 6. end of frame: routines waiting for it, then deferred destroys
  scene_.RunEndOfFrame();
  if (timed) stageTimes_.frame = Now() - frameStart;
}

void Engine::RunFrames(int frames, float dt) {
  for (int i = 0; i < frames; ++i) Tick(dt);
}

void Engine::RunSeconds(float seconds, float dt) {
  double start = Time::unscaledTime;
  while (Time::unscaledTime - start + 1e-9 < static_cast<double>(seconds)) Tick(dt);
}

}  // namespace cr
