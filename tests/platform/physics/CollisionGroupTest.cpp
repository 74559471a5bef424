// Collision groups: bodies of two different non-zero groups pass through each other; the same
// group, or no group on either side, collides as the layers say. A group changed while two bodies
// already touch takes effect at once.

#include <gtest/gtest.h>

#include <vector>

#include "PhysicsFixture.h"

namespace cr::test {
namespace {

class CollisionGroupTest : public PhysicsFixture {
 protected:
  CollisionGroupTest() { Ground(); }
  // A dynamic box resting on the ground at x and a second one dropped onto it from just above.
  struct Stack {
    Rigidbody* lower;
    Rigidbody* upper;
    float UpperY() const { return upper->transform()->position().y; }
  };
  Stack Drop(float x, uint32_t lowerGroup, uint32_t upperGroup) {
    Stack s{Body(Box("Lower", {x, 0.5f, 0}), 1.0f), Body(Box("Upper", {x, 1.6f, 0}), 1.0f)};
    s.lower->SetCollisionGroup(lowerGroup);
    s.upper->SetCollisionGroup(upperGroup);
    return s;
  }
};

TEST_F(CollisionGroupTest, DifferentGroupsPassThroughOthersCollide) {
  struct Case {
    uint32_t lower, upper;
    bool stacks;
  };
  const std::vector<Case> cases = {{0, 0, true}, {3, 0, true}, {0, 3, true}, {3, 3, true}, {3, 4, false}};
  std::vector<Stack> stacks;  // side by side, far enough apart not to meet
  for (size_t i = 0; i < cases.size(); ++i) stacks.push_back(Drop(5.0f * static_cast<float>(i), cases[i].lower, cases[i].upper));
  RunSeconds(1.5f);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "groups " << cases[i].lower << " and " << cases[i].upper);
    if (cases[i].stacks) EXPECT_NEAR(stacks[i].UpperY(), 1.5f, 0.1f);  // on top of the lower box
    else EXPECT_NEAR(stacks[i].UpperY(), 0.5f, 0.1f);                  // through it, on the ground
    EXPECT_NEAR(stacks[i].lower->transform()->position().y, 0.5f, 0.1f);
  }
}

TEST_F(CollisionGroupTest, GroupChangedWhileRestingLetsTheBodyFallThrough) {
  Stack s = Drop(0, 1, 1);
  RunSeconds(3.5f);
  ASSERT_NEAR(s.UpperY(), 1.5f, 0.1f);
  ASSERT_TRUE(s.upper->IsSleeping());  // the pair is old and both sleep: nothing else would wake them
  s.upper->SetCollisionGroup(2);
  RunSeconds(1.0f);
  EXPECT_NEAR(s.UpperY(), 0.5f, 0.1f);
}

}  // namespace
}  // namespace cr::test
