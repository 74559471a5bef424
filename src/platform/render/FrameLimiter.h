#pragma once
// Honours the game's display requests each frame: a vertical-sync count above 0 waits for the
// display (or, when the driver refuses, sleeps to 60 / count frames a second); with vertical
// sync off, a target frame rate above 0 sleeps to that rate; otherwise frames run free.

#include <chrono>

namespace cr::render {

class RenderSurface;

class FrameLimiter {
 public:
  // Sets the swap interval when the request changed; call before presenting.
  void Apply(RenderSurface& surface);
  // Sleeps until the frame's time is up; call after presenting.
  void Wait();
  // The frame rate being held now, 0 for none.
  double targetRate() const { return rate_; }

 private:
  int appliedVSync_ = -2;
  bool swapHonoured_ = false;
  double rate_ = 0.0;
  std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
};

}  // namespace cr::render
