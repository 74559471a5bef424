// The shipped player in the shipped scene: once play starts it settles on its starting size,
// runs forward and steers up to the street limit, and no hook of the level reports an error.

#include <gtest/gtest.h>

#include "core/GameSceneFixture.h"
#include "player/GameControl.h"
#include "player/PlayerMovement.h"
#include "platform/time/Time.h"
#include "player/TouchHelper.h"

namespace cr {
namespace {

class PlayerInSceneTest : public test::GameSceneFixture {};

TEST_F(PlayerInSceneTest, RunsAndSteersToTheStreetLimit) {
  ASSERT_TRUE(loaded_);
  LogCapture log;
  Tick();
  PlayerMovement* p = Level()->currentPlayer.get();
  ASSERT_NE(p, nullptr);
  const Vec3 start = p->transform()->position();
  RunSeconds(0.5f);
  EXPECT_LT(Vec3::Distance(p->transform()->position(), start), 1e-3f);  // before the start control: standing

  GameManager::I()->BeforeGameStartButton();
  Screen::width = 1080;
  SetTouch(0, {1079, 400}, true);
  RunSeconds(4.0f);
  Input::Reset();

  const Vec3 end = p->transform()->position();
  EXPECT_FLOAT_EQ(p->currentSize, p->targetSize);
  EXPECT_GT(end.z - start.z, 4.0f * p->_forwardSpeed * 0.5f);
  // Stopped at the limit, at most one step of sideways motion beyond it.
  const float maxSideways = p->_horizontalMaxSpeed * p->GetSizeMultiplier(p->horizontalSizeMultiplier);
  EXPECT_GE(end.x, p->xClampValue);
  EXPECT_LE(end.x, p->xClampValue + maxSideways * Time::fixedDeltaTime + 1e-3f);
  EXPECT_EQ(p->currentState, moveState::run);
  for (const LogLine& l : log.lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

}  // namespace
}  // namespace cr
