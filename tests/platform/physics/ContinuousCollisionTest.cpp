// Fast pieces stop at what they hit instead of passing through it between two steps.

#include "PhysicsFixture.h"

namespace cr::test {
namespace {

struct FastCase {
  const char* name;
  float piece;  // edge of the cube
  float speed;
  float wall;   // thickness
};

class ContinuousCollisionTest : public PhysicsFixture, public ::testing::WithParamInterface<FastCase> {};

TEST_P(ContinuousCollisionTest, FastPieceDoesNotPassThrough) {
  const FastCase& k = GetParam();
  Box("Wall", {0, 0, 10 + k.wall / 2}, {20, 20, k.wall});
  GameObject* piece = Box("Piece", {0, 0, 0}, {k.piece, k.piece, k.piece});
  Rigidbody* rb = Body(piece, 2);
  rb->SetUseGravity(false);
  rb->SetVelocity({0, 0, k.speed});
  Steps(50);
  EXPECT_LT(piece->transform()->position().z, 10.0f) << "went through the wall";
}

INSTANTIATE_TEST_SUITE_P(Cases, ContinuousCollisionTest,
                         ::testing::Values(FastCase{"PartThroughWall", 0.5f, 150, 3},
                                           FastCase{"ThrownAtSlab", 0.3f, 60, 0.3f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cr::test
