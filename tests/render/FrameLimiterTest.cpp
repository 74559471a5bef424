// The frame limiter holds the game's requested frame rate: never faster (sleeping can only run
// late, so only the lower bound is checked), and free when nothing is asked.

#include <chrono>

#include "RenderFixture.h"
#include "platform/render/FrameLimiter.h"
#include "platform/time/Time.h"

namespace cr::test {
namespace {

class FrameLimiterTest : public RenderFixture {
 protected:
  ~FrameLimiterTest() override { Application::Reset(); }
};

TEST_F(FrameLimiterTest, HoldsTheRequestedRate) {
  struct Case {
    int vSyncCount, targetFrameRate;
    double rate;  // what the limiter sleeps to (0: free, or the display's swap waits)
  };
  const Case cases[] = {
      {0, 30, 30.0},
      {0, -1, 0.0},
      {0, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.targetFrameRate);
    Application::vSyncCount = c.vSyncCount;
    Application::targetFrameRate = c.targetFrameRate;
    render::FrameLimiter limiter;
    limiter.Apply(*surface_);
    EXPECT_EQ(limiter.targetRate(), c.rate);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) limiter.Wait();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (c.rate > 0.0) {
      EXPECT_GE(seconds, 9.0 / c.rate);
    }
  }
}

TEST_F(FrameLimiterTest, VerticalSyncWaitsForTheDisplayOrSleepsToItsRate) {
  Application::vSyncCount = 2;
  Application::targetFrameRate = 500;  // ignored while vertical sync is on
  render::FrameLimiter limiter;
  limiter.Apply(*surface_);
  // The offscreen surface has no display to wait for: the limiter sleeps to 60 / 2 itself,
  // unless the driver says it waits.
  EXPECT_TRUE(limiter.targetRate() == 0.0 || limiter.targetRate() == 30.0) << limiter.targetRate();
}

}  // namespace
}  // namespace cr::test
