#pragma once
// Runs frames of the current scene in the fixed order: input, starts, physics steps, updates,
// routines, tweens, late updates, end of frame.

#include <functional>

namespace cr {

class Scene;

class Engine {
 public:
  explicit Engine(Scene& scene) : scene_(scene) {}
  // One frame of realDt seconds of real time.
  void Tick(float realDt);
  // Ticks whole frames of dt until at least `seconds` of real time have passed.
  void RunSeconds(float seconds, float dt = 1.0f / 60.0f);
  void RunFrames(int frames, float dt = 1.0f / 60.0f);
  int fixedStepsLastFrame() const { return fixedStepsLastFrame_; }
  // Where the last frame's time went, in seconds of the steady clock; measured only while
  // `measureStages` is on (benchmarks, profiling), so a plain frame reads no clock.
  struct StageTimes {
    double frame = 0.0;    // the whole tick
    double physics = 0.0;  // the simulation steps: sync, Bullet, contact collection
    double events = 0.0;   // trigger and collision callbacks after each step
  };
  bool measureStages = false;
  const StageTimes& lastStageTimes() const { return stageTimes_; }
  // Seconds the last frame spent in its physics steps and their contact events (measured stages only).
  double physicsSecondsLastFrame() const { return stageTimes_.physics + stageTimes_.events; }
  // Called at the start of every frame to refresh input (the window or a script feeds it).
  std::function<void()> beforeFrame;

 private:
  Scene& scene_;
  double accumulator_ = 0.0;
  int fixedStepsLastFrame_ = 0;
  StageTimes stageTimes_;
};

}  // namespace cr
