// The swerve value from the first finger, frame by frame, on a screen 1080 pixels wide.

#include <gtest/gtest.h>

#include <vector>

#include "SceneFixture.h"
#include "core/GameManager.h"
#include "platform/kinds/Input.h"
#include "player/GameControl.h"
#include "player/TouchHelper.h"

namespace cr {
namespace {

// What happens to the raw touch state before a frame, and the swerve value after it.
enum class Touch { None, Down, Move, Up, SecondDown, SecondMove };
struct Frame {
  Touch touch;
  float x;    // for Down / Move
  bool play;  // GameManager::CanPlay during the frame
  float swerve;
};
struct Case {
  const char* name;
  std::vector<Frame> frames;
};

class SwerveTest : public test::SceneFixture, public ::testing::WithParamInterface<Case> {
 protected:
  SwerveTest() {
    Input::Reset();
    Screen::width = 1080;
    control_ = Create("GameControl")->AddComponent<GameControl>();
  }
  ~SwerveTest() override {
    Input::Reset();
    Screen::width = savedWidth_;
  }
  int savedWidth_ = Screen::width;
  GameControl* control_ = nullptr;
};

TEST_P(SwerveTest, FollowsTheFirstFinger) {
  Vec2 last;
  int frame = 0;
  for (const Frame& f : GetParam().frames) {
    ++frame;
    switch (f.touch) {
      case Touch::None: break;
      case Touch::Down:
      case Touch::Move: last = {f.x, 700.0f + frame}; SetTouch(0, last, true); break;
      case Touch::Up: SetTouch(0, last, false); break;
      case Touch::SecondDown:
      case Touch::SecondMove: SetTouch(1, {f.x, 300.0f}, true); break;
    }
    GameManager::CanPlay = f.play;
    Tick();
    EXPECT_FLOAT_EQ(control_->GetSwerveInput(), f.swerve) << "frame " << frame;
  }
}

constexpr float kRight = 539.0f / 540.0f;  // x = 1079

INSTANTIATE_TEST_SUITE_P(
    Cases, SwerveTest,
    ::testing::Values(
        // The went-down frame keeps the old vector; the position counts from the next frame.
        Case{"LeftEdge", {{Touch::Down, 0, true, 0.0f}, {Touch::Move, 0, true, -1.0f}}},
        Case{"Middle", {{Touch::Down, 540, true, 0.0f}, {Touch::Move, 540, true, 0.0f}}},
        Case{"RightEdge", {{Touch::Down, 1079, true, 0.0f}, {Touch::Move, 1079, true, kRight}}},
        // Absolute: only where the finger is now counts.
        Case{"Drag", {{Touch::Down, 540, true, 0.0f}, {Touch::Move, 810, true, 0.5f}, {Touch::Move, 270, true, -0.5f}}},
        // A lift zeroes the value in its own frame; with no finger the value stays.
        Case{"Lift",
             {{Touch::Down, 0, true, 0.0f},
              {Touch::Move, 0, true, -1.0f},
              {Touch::Up, 0, true, 0.0f},
              {Touch::None, 0, true, 0.0f}}},
        // A new touch after a lift starts from the zeroed vector, not from where it went down.
        Case{"NewTouchAfterLift",
             {{Touch::Down, 0, true, 0.0f},
              {Touch::Move, 0, true, -1.0f},
              {Touch::Up, 0, true, 0.0f},
              {Touch::Down, 1079, true, 0.0f},
              {Touch::Move, 1079, true, kRight}}},
        // Only the first finger of the list steers.
        Case{"TwoFingers",
             {{Touch::Down, 270, true, 0.0f},
              {Touch::SecondDown, 1079, true, -0.5f},
              {Touch::SecondMove, 1000, true, -0.5f},
              {Touch::Move, 810, true, 0.5f}}},
        // Play not allowed: nothing is taken, not a touch, not a lift, and no reset on stop.
        Case{"PlayNotAllowed",
             {{Touch::Down, 1079, false, 0.0f},
              {Touch::Move, 1079, false, 0.0f},
              {Touch::Move, 1079, true, kRight},
              {Touch::Move, 0, false, kRight},
              {Touch::Up, 0, false, kRight},
              {Touch::None, 0, true, kRight}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST_F(SwerveTest, YIsStoredButNeverSteers) {
  GameManager::CanPlay = true;
  SetTouch(0, {810, 100}, true);
  Tick(2);
  SetTouch(0, {810, 1500}, true);
  Tick();
  EXPECT_EQ(control_->touchVector, (Vec2{270.0f, 1500.0f}));
  EXPECT_FLOAT_EQ(control_->swerveOut, 0.5f);
}

}  // namespace
}  // namespace cr
