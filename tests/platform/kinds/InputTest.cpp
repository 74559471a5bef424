/*
 * Feeds touch events into the global input queue and checks what each frame reports for the
 * fingers. Events enter through Queue or the Down, Up and Tap shortcuts, and the start of a frame,
 * by BeginFrame or the fixture's Tick, applies them only as far as no press or release is hidden.
 * The rest wait for later frames, with a separate order for each finger.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneFixture.h"
#include "platform/kinds/Input.h"

namespace cr::test {
namespace {

// One frame of input: the events queued before it, and what the first finger reads in it.
struct Frame {
  std::vector<TouchEvent> events;
  const char* first;  // "none", "down" (went down), "held", "up" (lifted)
  float x = -1.0f;    // the first finger's x when >= 0
};

// Looks at the front finger only. A press is tested before a lift, and "?" matches no expected
// word, so a finger that is neither touching nor lifted fails the comparison.
std::string Read(const std::vector<Finger>& fingers) {
  if (fingers.empty()) return "none";
  const Finger& f = fingers.front();
  if (f.wentDown()) return "down";
  if (f.lifted()) return "up";
  return f.isTouching ? "held" : "?";
}

TouchEvent D(float x, int id = 0) { return {id, TouchPhase::Down, {x, 100}}; }
TouchEvent M(float x, int id = 0) { return {id, TouchPhase::Move, {x, 100}}; }
TouchEvent U(float x, int id = 0) { return {id, TouchPhase::Up, {x, 100}}; }

class InputTest : public SceneFixture {};

TEST_F(InputTest, EveryPressAndReleaseOfAFrameIsSeen) {
  // Two taps in one frame show how events are spread out: the first frame shows the press at 10,
  // the second applies that release together with the press at 20 and reads "down" again, and the
  // third shows the last release.
  struct Case {
    const char* what;
    std::vector<Frame> frames;
  } cases[] = {
      {"a held touch", {{{D(10)}, "down", 10}, {{M(20)}, "held", 20}, {{}, "held", 20}, {{U(30)}, "up", 30}, {{}, "none"}}},
      {"a tap between two frames",
       {{{D(10), U(10)}, "down", 10}, {{}, "up", 10}, {{}, "none"}}},
      {"a lift and a new press in one frame",
       {{{D(10)}, "down"}, {{}, "held"}, {{U(10), D(40)}, "down", 40}, {{}, "held", 40}, {{U(40)}, "up"}}},
      {"two taps in one frame count in two frames",
       {{{D(10), U(10), D(20), U(20)}, "down", 10}, {{}, "down", 20}, {{}, "up", 20}, {{}, "none"}}},
      {"a tap right after a held finger lifts",
       {{{D(10)}, "down"}, {{U(10)}, "up"}, {{D(50), U(50)}, "down", 50}, {{}, "up"}, {{}, "none"}}},
      {"moves before a deferred release keep their order",
       {{{D(10), M(20), U(30)}, "down", 20}, {{}, "up", 30}}},
      {"stray moves and releases of no finger", {{{M(10), U(10)}, "none"}, {{D(5)}, "down", 5}}},
      {"a press of a finger already down is a move", {{{D(10)}, "down"}, {{D(60)}, "held", 60}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Some cases end with a finger still down, which would otherwise leak into the next one.
    Input::Reset();
    for (size_t i = 0; i < c.frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      for (const TouchEvent& e : c.frames[i].events) Input::Queue(e);
      Input::BeginFrame();
      EXPECT_EQ(Read(Input::fingers()), c.frames[i].first);
      // A negative x means the position is not checked. The test for empty keeps front() from
      // being read after a mismatch on the line above.
      if (c.frames[i].x >= 0.0f && !Input::fingers().empty()) {
        EXPECT_EQ(Input::fingers().front().screenPosition.x, c.frames[i].x);
      }
    }
    // No event may be left over once the listed frames have run.
    EXPECT_EQ(Input::queuedEvents(), 0u);
  }
}

TEST_F(InputTest, TapsCountedTheMinigameWayAreEachSeenOnce) {
  // Counts frames in which the first finger went down, as the punch minigame does.
  int counted = 0;
  auto frame = [&] {
    Tick();
    if (!Input::fingers().empty() && Input::fingers().front().wentDown()) ++counted;
  };
  // A bot tapping between frames, in bursts of 1..3 taps per frame, then a held finger.
  int sent = 0;
  // The bursts add up to 11 taps in 8 frames. A frame shows at most one press of a finger, so 8
  // are seen here and 3 are still queued.
  for (int burst : {1, 3, 0, 2, 1, 1, 0, 3}) {
    for (int i = 0; i < burst; ++i, ++sent) Input::Tap({500, 500});
    frame();
  }
  // More than enough frames to work off the queued taps.
  for (int i = 0; i < 12; ++i) frame();
  EXPECT_EQ(counted, sent);
  Input::Down(0, {500, 500});
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(counted, sent + 1) << "holding counts once";
}

TEST_F(InputTest, SecondFingerKeepsTheFirstInFrontAndEachFingerHasItsOwnQueue) {
  Input::Down(0, {100, 100});
  Tick();
  Input::Tap({900, 900}, 1);  // a second finger taps while the first is held
  // Queued after finger 1's tap, whose own release has to wait a frame. In a single shared queue
  // this release would be stuck behind it.
  Input::Up(0, {110, 100});
  Tick();
  const auto& f = Input::fingers();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].index, 0);
  EXPECT_TRUE(f[0].lifted()) << "the first finger's release is not held back by the other's tap";
  EXPECT_TRUE(f[1].wentDown());
  Tick();
  // Finger 0 is dropped after the frame that showed its lift, so finger 1 moves to the front.
  ASSERT_EQ(Input::fingers().size(), 1u);
  EXPECT_TRUE(Input::fingers()[0].lifted());
}

TEST_F(InputTest, ReleaseAllLiftsHeldAndQueuedPresses) {
  Input::Down(0, {100, 100});
  Tick();
  Input::Down(1, {200, 200});  // pressed, not yet seen
  // Finger 1's press is still queued, so its release has to come after it and both are seen, one
  // frame apart.
  Input::ReleaseAll();
  Tick();
  ASSERT_EQ(Input::fingers().size(), 2u);
  EXPECT_TRUE(Input::fingers()[0].lifted());
  EXPECT_TRUE(Input::fingers()[1].wentDown());
  Tick();
  // Index 0 now means finger 1, because finger 0 has dropped out.
  EXPECT_TRUE(Input::fingers()[0].lifted()) << "the late finger lifts a frame after its press";
  Tick();
  EXPECT_TRUE(Input::fingers().empty());
}

TEST_F(InputTest, WindowPositionsCountFromTheBottom) {
  // The flip is height minus y, so the height is fixed here: the window's top row 0 becomes 1920
  // and its bottom 1920 becomes 0.
  Screen::height = 1920;
  EXPECT_EQ(Input::FromWindow(30, 0), (Vec2{30, 1920}));
  EXPECT_EQ(Input::FromWindow(30, 1920), (Vec2{30, 0}));
}

}  // namespace
}  // namespace cr::test
