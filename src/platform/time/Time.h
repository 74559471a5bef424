#pragma once
// Frame time as the components read it. Inside a physics step deltaTime is the fixed step length.

#include <cstdint>

namespace cr {

// Frame times are floats summed in doubles: a wait or a tween due within this much counts as due,
// so 1 s at 0.02 s frames is exactly 50 frames whatever the rounding of the frame time.
inline constexpr double kTimeSlack = 1e-6;

struct Time {
  static inline float deltaTime = 0.0f;          // scaled, capped by maximumDeltaTime
  static inline float unscaledDeltaTime = 0.0f;  // real frame time, capped
  static inline float fixedDeltaTime = 0.02f;    // physics step length (settable at run time)
  static inline float timeScale = 1.0f;
  static inline float maximumDeltaTime = 1.0f / 3.0f;
  static inline double time = 0.0;              // scaled seconds since the scene began
  static inline double unscaledTime = 0.0;
  static inline double fixedTime = 0.0;
  static inline int64_t frameCount = 0;
  static inline bool inFixedTimeStep = false;
  // At most this many physics steps run in one frame; the rest of the backlog is dropped.
  static inline int maxStepsPerFrame = 8;

  static void Reset();
};

// Display requests from the game; the desktop window honours them, the headless runner records them.
struct Application {
  static inline int targetFrameRate = -1;
  static inline int vSyncCount = 1;
  static void Reset() {
    targetFrameRate = -1;
    vSyncCount = 1;
  }
};

}  // namespace cr
