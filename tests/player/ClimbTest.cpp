// Climbing, jumping and landing: which walls and grounds the rays accept, the climb axes, the wall
// jump and the jump at the end of a wall (both boosted by 1.2), the unboosted jump off a roof edge,
// and hard against normal landings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ClimbFixture.h"

namespace cr {
namespace {

constexpr float kEps = 1e-4f;

class ClimbTest : public test::ClimbFixture {};

void ExpectNear(Vec3 a, Vec3 b, float eps = kEps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// --- acceptance -------------------------------------------------------------------------------

struct WallCase {
  const char* name;
  Vec3 wallCentre;    // a 2 x 10 x 2 box; the player stands at (0, 1, 0)
  float yaw;          // the wall's turn about world y, degrees
  float sideSpeed;    // currentHorizontalSpeed
  bool climbing;      // the state is climb
  bool accepted;
  int direction;
};

class WallAcceptanceTest : public ClimbTest, public ::testing::WithParamInterface<WallCase> {};

// maxWallSlope 0.3 gives minWallNormal 0.958: a wall turned 10 degrees from the ray counts
// (cos 10 = 0.985), one turned 25 degrees does not (cos 25 = 0.906). Rays are 2 long.
TEST_P(WallAcceptanceTest, AgainstMinWallNormalAndTheWayThePlayerMoves) {
  const WallCase& c = GetParam();
  Box("Wall", c.wallCentre, {2, 10, 2}, {0, c.yaw, 0});
  PlayerMovement* p = Climber({0, 1, 0});
  ASSERT_NEAR(p->minWallNormal, 1.0f / std::sqrt(1.09f), 1e-6f);
  p->currentHorizontalSpeed = c.sideSpeed;
  p->currentState = c.climbing ? moveState::climb : moveState::run;
  const Vec3 normalBefore = p->wallNormal;
  EXPECT_EQ(p->CheckWall(), c.accepted);
  if (c.accepted) {
    EXPECT_EQ(p->climbDirection, c.direction);
    EXPECT_GT(std::fabs(c.direction == 0 ? p->wallNormal.z : p->wallNormal.x), p->minWallNormal);
    EXPECT_FALSE(p->currentBuilding) << "a bare wall belongs to no building";
  } else {
    EXPECT_EQ(p->wallNormal, normalBefore) << "a refused wall changes nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Walls, WallAcceptanceTest,
    ::testing::Values(WallCase{"AheadTurned10", {0, 0, 1.8f}, 10, 0, false, true, 0},
                      WallCase{"AheadTurned25", {0, 0, 1.8f}, 25, 0, false, false, 0},
                      WallCase{"LeftWhileMovingLeft", {-1.8f, 0, 0}, 10, -0.5f, false, true, -1},
                      WallCase{"LeftStandingStillSideways", {-1.8f, 0, 0}, 0, 0, false, false, 0},
                      WallCase{"LeftWhileMovingRight", {-1.8f, 0, 0}, 0, 0.5f, false, false, 0},
                      WallCase{"LeftWhileClimbing", {-1.8f, 0, 0}, 0, 0, true, true, -1},
                      WallCase{"RightWhileMovingRight", {1.8f, 0, 0}, 0, 0.5f, false, true, 1},
                      WallCase{"RightTurned25", {1.8f, 0, 0}, 25, 0.5f, false, false, 0},
                      WallCase{"RightOutOfReach", {3.2f, 0, 0}, 0, 0.5f, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct GroundCase {
  const char* name;
  Vec3 tilt;     // euler degrees of the slab
  float height;  // of the feet above the slab's top
  bool ground;
};

class GroundAcceptanceTest : public ClimbTest, public ::testing::WithParamInterface<GroundCase> {};

// Rays 2 long at size 2; the feet must be within 0.2 of the surface, however far the ray reaches.
TEST_P(GroundAcceptanceTest, ASurfaceUnderTheFeetIsGroundWhileItsNormalLeansLittleAlongX) {
  const GroundCase& c = GetParam();
  const Vec3 n = Quat::Euler(c.tilt) * Vec3::up();
  Box("Slab", n * -0.5f, {20, 1, 20}, c.tilt);  // its top passes through the origin
  PlayerMovement* p = Climber({0, c.height, 0});
  EXPECT_EQ(p->CheckGround(), c.ground);
  if (c.ground) ExpectNear(p->wallNormal, n);
  else EXPECT_EQ(p->wallNormal, Vec3::up());
}

INSTANTIATE_TEST_SUITE_P(Grounds, GroundAcceptanceTest,
                         ::testing::Values(GroundCase{"Flat", {0, 0, 0}, 0.05f, true},
                                           GroundCase{"FeetSunkALittle", {0, 0, 0}, -0.1f, true},
                                           GroundCase{"SlopeAlongTheStreet", {30, 0, 0}, 0.05f, true},
                                           GroundCase{"GentleSideSlope", {0, 0, 10}, 0.05f, true},
                                           GroundCase{"SteepSideSlope", {0, 0, 75}, 0.05f, false},
                                           GroundCase{"InTheAirWithinTheRaysReach", {0, 0, 0}, 1.2f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- climbing ---------------------------------------------------------------------------------

TEST_F(ClimbTest, RunningIntoASideWallClimbsItWithTheBuildingCarryingThePlayer) {
  Ground();
  BuildingScript* b = Building({6, -1, 10}, {6, 30, 20});  // left face at x = 3, foot below the street
  PlayerMovement* p = Climber({1.5f, 0, 5});
  control_->swerveOut = 1.0f;
  for (int n = 0; n < 30 && p->currentState != moveState::climb; ++n) Step();
  ASSERT_EQ(p->currentState, moveState::climb);
  EXPECT_EQ(p->climbDirection, 1);
  EXPECT_EQ(p->currentBuilding.get(), b);
  EXPECT_FALSE(p->rb->useGravity());
  ExpectNear(p->climbVector, Vec3::up());

  const Vec3 upBefore = b->body()->up();
  const float heightBefore = b->body()->position().y;
  Step(5);
  ASSERT_EQ(p->currentState, moveState::climb);
  EXPECT_EQ(p->currentHorizontalSpeed, 0.0f);
  // The body sank and tilted away from the climber (its top towards +x); the climb axis follows
  // the wall it now shows.
  EXPECT_LT(b->body()->position().y, heightBefore);
  EXPECT_GT(b->body()->up().x, upBefore.x);
  EXPECT_NEAR(Vec3::Dot(p->climbVector, p->wallNormal), 0.0f, kEps);
  EXPECT_NEAR(p->climbVector.y, -p->wallNormal.x, kEps);
  EXPECT_NE(p->buildingMovementSpeed, Vec3::zero());
  EXPECT_GT(p->transform()->position().y, 0.5f);
}

// The wall jump: steering away from a side wall, however little, is all it takes.
TEST_F(ClimbTest, WallJumpGoesOnTheSignOfTheSwerveWithThe12Boost) {
  Ground();
  BuildingScript* b = Building({6, -1, 10}, {6, 30, 20});
  PlayerMovement* p = Climber({1.5f, 0, 5}, 5.0f);  // size 5: big enough to push
  control_->swerveOut = 1.0f;
  for (int n = 0; n < 30 && p->currentState != moveState::climb; ++n) Step();
  ASSERT_EQ(p->currentState, moveState::climb);
  Step(10);
  control_->swerveOut = 0.0001f;  // towards the wall: climbs on
  Step();
  ASSERT_EQ(p->currentState, moveState::climb);

  control_->swerveOut = -0.0001f;
  const float forward = p->currentForwardSpeed + (10.0f - p->currentForwardSpeed) * 0.5f;
  const Vec3 wallAt = p->transform()->position();
  Step();
  ASSERT_EQ(p->currentState, moveState::jump);
  const float m = 1.0f + 4.0f * 0.5f;
  const Vec3 v{-0.0001f * 8.0f * m, 9.0f * m, forward * m};
  EXPECT_NEAR(p->currentHorizontalSpeed, v.x * 1.2f, kEps);
  EXPECT_NEAR(p->currentClimbSpeed, v.y * 1.2f, 1e-3f);
  EXPECT_NEAR(p->currentForwardSpeed, v.z * 1.2f, 1e-3f);
  EXPECT_TRUE(p->rb->useGravity());
  EXPECT_FALSE(p->currentBuilding);
  EXPECT_EQ(p->buildingMovementSpeed, Vec3::zero());
  ExpectNear(p->climbVector, Vec3::up());

  // Pushed, with the camera shaking; the effect sits on the wall and rides with the body.
  EXPECT_TRUE(b->currentlyMoving());
  EXPECT_EQ(shake_->activeShakes(), 1);
  GameObject* fx = Shown("WallJumpFx");
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->transform()->parent(), b->body());
  // The body has moved on with its push since: near where the player held on.
  EXPECT_NEAR(fx->transform()->position().y, wallAt.y, 0.3f);
  EXPECT_GT(fx->transform()->position().x, wallAt.x);
  ExpectNear(fx->transform()->up(), p->wallNormal, 0.05f);
  EXPECT_NEAR(fx->transform()->lossyScale().x, 2.5f, 1e-3f);
}

TEST_F(ClimbTest, WallJumpEffectGoesToTheOriginWhenTheWallRayMisses) {
  Ground();
  PlayerMovement* p = Climber({0, 5, 0});
  p->wallNormal = Vec3::left();  // nothing on the right
  p->WallJumpParticle();
  GameObject* fx = Shown("WallJumpFx");
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->transform()->position(), Vec3::zero());
}

struct EndCase {
  const char* name;
  float wallX;       // a side wall at this x, or 0 for a wall ahead
  float swerve;
};

class EndOfWallTest : public ClimbTest, public ::testing::WithParamInterface<EndCase> {};

// Past the top, the climb step jumps off with (normal.x * max sideways + sideways, jump, forward),
// 1.2 times as fast and with no size factor.
TEST_P(EndOfWallTest, JumpsOffTheTopWithThe12Boost) {
  const EndCase& c = GetParam();
  Ground();
  const bool side = c.wallX != 0.0f;
  Box("Wall", side ? Vec3{c.wallX, 2, 0} : Vec3{0, 2, 1.5f}, {side ? 1.0f : 10.0f, 4, side ? 10.0f : 1.0f});
  PlayerMovement* p = Climber({0, 3, 0}, 3.0f);
  p->currentHorizontalSpeed = side ? (c.wallX > 0 ? 1.0f : -1.0f) : 0.0f;
  ASSERT_TRUE(p->CheckWall());
  p->Climb();
  control_->swerveOut = c.swerve;
  p->currentForwardSpeed = 4.0f;
  p->currentHorizontalSpeed = 2.0f;
  const Vec3 n = p->wallNormal;
  p->transform()->SetPosition({0, 4.5f, 0});  // just above the top
  Step();
  ASSERT_EQ(p->currentState, moveState::jump);
  const float forward = side ? 4.0f + (10.0f - 4.0f) * 0.5f : 0.0f;
  const float sideways = side ? 0.0f : 2.0f + (c.swerve * 20.0f - 2.0f) * 0.5f;
  const Vec3 v{n.x * 8.0f + sideways, 9.0f, forward};
  EXPECT_NEAR(p->currentHorizontalSpeed, v.x * 1.2f, 1e-3f);
  EXPECT_NEAR(p->currentClimbSpeed, v.y * 1.2f, 1e-3f);
  EXPECT_NEAR(p->currentForwardSpeed, v.z * 1.2f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Walls, EndOfWallTest,
                         ::testing::Values(EndCase{"Front", 0.0f, 0.1f}, EndCase{"RightSide", 1.0f, 0.5f},
                                           EndCase{"LeftSide", -1.0f, -0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

// A front climb steers between -max and +max x size factor: only the upper limit grows.
TEST_F(ClimbTest, FrontClimbSteersWithOnlyTheUpperLimitScaled) {
  Ground();
  Box("Wall", {0, 10, 1.5f}, {20, 20, 1});
  PlayerMovement* p = Climber({0, 3, 0}, 3.0f);
  ASSERT_TRUE(p->CheckWall());
  p->Climb();
  p->horizontalSpeedSmoothness = 1.0f;
  control_->swerveOut = 1.0f;
  Step();
  EXPECT_NEAR(p->currentHorizontalSpeed, 8.0f * 2.0f, kEps);
  EXPECT_EQ(p->currentForwardSpeed, 0.0f);
  control_->swerveOut = -1.0f;
  Step();
  EXPECT_NEAR(p->currentHorizontalSpeed, -8.0f, kEps);
}

// A wall ahead found while on a side wall turns the climb into a front climb, still climbing.
TEST_F(ClimbTest, AWallAheadWhileOnASideWallMakesItAFrontClimb) {
  Ground();
  Box("Side", {1, 10, 0}, {1, 20, 40});          // face at x = 0.5
  Box("Front", {-5, 10, 2}, {10, 20, 1});         // face at z = 1.5, up to x = 0
  PlayerMovement* p = Climber({-0.5f, 3, -5}, 3.0f);
  p->currentHorizontalSpeed = 1.0f;
  ASSERT_TRUE(p->CheckWall());
  p->Climb();
  ASSERT_EQ(p->climbDirection, 1);
  control_->swerveOut = 0.5f;  // towards the side wall
  p->transform()->SetPosition({-0.5f, 3, 0});
  Step();
  EXPECT_EQ(p->currentState, moveState::climb);
  EXPECT_EQ(p->climbDirection, 0);
  Step();
  EXPECT_EQ(p->currentState, moveState::climb);
  EXPECT_EQ(p->currentForwardSpeed, 0.0f);
  ExpectNear(p->climbVector, Vec3::up(), 1e-3f);
}

// Pinned where it cannot rise (a corner of walls under an overhang), the wall rays still find a
// wall: a climber left there climbed on the spot for good. It lets go within a second, whether
// or not the finger pushes into the side wall.
class WedgedTest : public ClimbTest, public ::testing::WithParamInterface<float> {};

TEST_P(WedgedTest, AClimberThatCannotRiseLetsGoOfTheWall) {
  Ground();
  Box("Ahead", {0, 9, 3}, {20, 20, 1});      // face at z = 2.5, foot below the street
  Box("Side", {3.5f, 9, 0}, {1, 20, 20});    // face at x = 3
  Box("Overhang", {0, 6.5f, 0}, {20, 1, 6});  // underside at y = 6, out to z = 3
  PlayerMovement* p = Climber({1.5f, 0, -2});
  control_->swerveOut = GetParam();
  int longest = 0, run = 0;
  for (int n = 0; n < 600; ++n) {  // ten seconds
    Step();
    run = p->currentState == moveState::climb ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_GT(longest, 0) << "it climbed the wall ahead";
  EXPECT_LT(longest, 90) << "steps on the wall in a row";
  EXPECT_LT(p->transform()->position().y, 6.0f);
}

INSTANTIATE_TEST_SUITE_P(Fingers, WedgedTest, ::testing::Values(0.0f, 1.0f),
                         [](const auto& info) { return info.param > 0.0f ? "PushingIntoTheSideWall" : "Still"; });

// --- the roof edge ----------------------------------------------------------------------------

TEST_F(ClimbTest, RunningOffARoofEdgeJumpsThreeStepsAheadWithoutTheBoost) {
  Box("Roof", {0, 5, 0}, {10, 10, 10});  // top at y = 10, edge at z = 5
  PlayerMovement* p = Climber({0, 10.05f, 0});
  p->forwardSpeedSmoothness = 1.0f;
  Step();  // running at 10 per second: three steps ahead is 0.6 on
  ASSERT_EQ(p->currentState, moveState::run);
  p->transform()->SetPosition({0, 10.05f, 4.3f});
  Step();
  ASSERT_EQ(p->currentState, moveState::run) << "0.1 short of the edge three steps on";
  p->transform()->SetPosition({0, 10.05f, 4.5f});
  Step();
  ASSERT_EQ(p->currentState, moveState::jump);
  const float m = 1.0f + 1.0f * 0.5f;
  EXPECT_NEAR(p->currentClimbSpeed, 9.0f * m, kEps);
  EXPECT_NEAR(p->currentForwardSpeed, 10.0f * m, kEps);
  GameObject* fx = Shown("TopJumpFx");
  ASSERT_NE(fx, nullptr);
  EXPECT_NEAR(fx->transform()->position().y, 10.0f, 1e-3f);
}

// --- landing ----------------------------------------------------------------------------------

struct LandCase {
  const char* name;
  float top;  // height of the surface landed on
  bool hard;
};

class LandingTest : public ClimbTest, public ::testing::WithParamInterface<LandCase> {};

// Size 2 and _minSkyLineHeight 2.5: below y = 5 a landing is hard, at 5 exactly it is normal.
TEST_P(LandingTest, HardBelowTheSkyLineHeightForTheSize) {
  const LandCase& c = GetParam();
  Box("Roof", {0, c.top - 0.5f, 0}, {10, 1, 10});  // its top at the feet
  PlayerMovement* p = Climber({0, c.top, 0});
  p->Jump(Vec3::up(), 1.0f);
  p->transform()->SetPosition({0, c.top, 0});
  ASSERT_TRUE(p->CheckGround());
  p->Land();
  GameObject* hard = Shown("LandingHardFx");
  GameObject* normal = Shown("LandingFx");
  EXPECT_EQ(hard != nullptr, c.hard);
  EXPECT_EQ(normal != nullptr, !c.hard);
  GameObject* fx = c.hard ? hard : normal;
  ASSERT_NE(fx, nullptr);
  ExpectNear(fx->transform()->position(), {0, c.top, 0});
  EXPECT_NEAR(fx->transform()->localScale().x, 1.0f, kEps);  // size 2 x 0.5
  EXPECT_EQ(p->currentState, moveState::run);
  EXPECT_FALSE(p->rb->useGravity());
  EXPECT_EQ(p->currentClimbSpeed, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Heights, LandingTest,
                         ::testing::Values(LandCase{"Street", 0.0f, true}, LandCase{"JustBelow", 4.99f, true},
                                           LandCase{"Exactly", 5.0f, false}, LandCase{"Roof", 12.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClimbTest, LandingOnASlopeLaysTheRunAxesInIt) {
  Box("Slope", {0, -0.5f, 0}, {20, 1, 20}, {-20, 0, 0});  // rises along +z
  PlayerMovement* p = Climber({0, 0.05f, 0});
  p->Jump(Vec3::up(), 1.0f);
  ASSERT_TRUE(p->CheckGround());
  p->Land();
  const Vec3 n = p->wallNormal;
  ExpectNear(p->horizontalVector, Vec3::right());
  EXPECT_NEAR(Vec3::Dot(p->forwardVector, n), 0.0f, kEps);
  EXPECT_NEAR(p->forwardVector.magnitude(), 1.0f, kEps);
  EXPECT_GT(p->forwardVector.y, 0.3f);  // uphill
}

// A fall through the air ends on the ground found below, not on anything beside.
TEST_F(ClimbTest, AFallLandsOnTheStreet) {
  Ground();
  PlayerMovement* p = Climber({0, 6, 0});
  p->Jump(Vec3{0, 1, 1}.normalized(), 5.0f);
  for (int n = 0; n < 200 && p->currentState == moveState::jump; ++n) Step();
  ASSERT_EQ(p->currentState, moveState::run);
  EXPECT_NE(Shown("LandingHardFx"), nullptr);
  EXPECT_LT(p->transform()->position().y, 2.0f);
  ExpectNear(p->forwardVector, Vec3::forward(), 1e-3f);
}

// The ground ray reaches as far as the body is tall, and running sets no vertical speed: a
// player that came to stand on it where it first touched, or ran off a step lower than its reach,
// ran on in the air over everything the street holds. Feet on the ground, whatever the size.
struct FootingCase {
  const char* name;
  float size;
  Vec3 start;        // of the feet
  float stepHeight;  // a block under the start, 20 long; 0 for a fall from the start
};

class FootingTest : public ClimbTest, public ::testing::WithParamInterface<FootingCase> {};

TEST_P(FootingTest, TheRunGoesOnWithTheFeetOnTheStreet) {
  const FootingCase& c = GetParam();
  Ground();
  if (c.stepHeight > 0.0f) Box("Step", {0, c.stepHeight * 0.5f, c.start.z + 5.0f}, {10, c.stepHeight, 20});
  PlayerMovement* p = Climber(c.start, c.size);
  if (c.stepHeight == 0.0f) p->Jump(Vec3::forward(), 1.0f);
  Step(180);  // three seconds
  EXPECT_EQ(p->currentState, moveState::run);
  EXPECT_GT(p->transform()->position().z, c.start.z + 15.0f);
  // Within a twentieth of the body's height (2 x size) of the street.
  EXPECT_LT(p->transform()->position().y, 0.1f * c.size);
  EXPECT_FALSE(p->rb->useGravity());
}

INSTANTIATE_TEST_SUITE_P(Starts, FootingTest,
                         ::testing::Values(FootingCase{"FallAtSize2", 2.0f, {0, 8, 0}, 0.0f},
                                           FootingCase{"FallAtSize6", 6.0f, {0, 8, 0}, 0.0f},
                                           FootingCase{"OffAStepBelowTheRaysReach", 6.0f, {0, 1.5f, 0}, 1.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cr
