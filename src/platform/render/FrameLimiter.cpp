#include "platform/render/FrameLimiter.h"

#include <thread>

#include "platform/render/RenderSurface.h"
#include "platform/time/Time.h"

namespace cr::render {

void FrameLimiter::Apply(RenderSurface& surface) {
  int vsync = Application::vSyncCount > 0 ? 1 : 0;
  if (vsync != appliedVSync_) {
    swapHonoured_ = surface.SetSwapInterval(vsync);
    appliedVSync_ = vsync;
  }
  if (Application::vSyncCount > 0) {
    // The swap waits for the display; sleep only when it does not.
    rate_ = swapHonoured_ ? 0.0 : 60.0 / Application::vSyncCount;
  } else {
    rate_ = Application::targetFrameRate > 0 ? static_cast<double>(Application::targetFrameRate) : 0.0;
  }
}

void FrameLimiter::Wait() {
  using clock = std::chrono::steady_clock;
  auto now = clock::now();
  if (rate_ <= 0.0) {
    next_ = now;
    return;
  }
  auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / rate_));
  next_ += period;
  // Far behind (a stall, a breakpoint): start counting again from now rather than rush.
  if (next_ < now - period) next_ = now;
  std::this_thread::sleep_until(next_);
}

}  // namespace cr::render
