// Simple followers: onto the target or at the starting offset, a share of the gap per frame.

#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "camera/FollowTarget.h"

namespace cr {
namespace {

class FollowTargetTest : public test::SceneFixture {
 protected:
  FollowTarget* Follower(Vec3 at, Transform* target, float smoothness, bool hasOffset) {
    GameObject* go = Create("Follower");
    go->transform()->SetPosition(at);
    auto* f = go->AddComponent<FollowTarget>();
    f->targetTransform = target;
    f->followSmoothness = smoothness;
    f->hasOffset = hasOffset;
    return f;
  }
  Transform* Target(Vec3 at) {
    Transform* t = Create("Target")->transform();
    t->SetPosition(at);
    return t;
  }
};

TEST_F(FollowTargetTest, SmoothnessIsTheShareOfTheGapClosedEachFrame) {
  struct Case {
    float smoothness;
    Vec3 after;  // one frame after start, target at (10, 0, 0), follower from the origin
  };
  const Case cases[] = {{1.0f, {10, 0, 0}}, {3.0f, {10, 0, 0}}, {0.25f, {2.5f, 0, 0}},
                        {0.0f, {0, 0, 0}},  {-1.0f, {0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.smoothness);
    Transform* target = Target({10, 0, 0});
    FollowTarget* f = Follower({0, 0, 0}, target, c.smoothness, false);
    Tick();
    EXPECT_EQ(f->offset, Vec3::zero());
    EXPECT_EQ(f->transform()->position(), c.after);
    scene().DestroyImmediate(f->gameObject());
    scene().DestroyImmediate(target->gameObject());
  }
}

TEST_F(FollowTargetTest, KeepsTheOffsetTakenAtStart) {
  Transform* target = Target({1, 2, 3});
  FollowTarget* f = Follower({1, 7, -2}, target, 0.5f, true);
  Tick();
  EXPECT_EQ(f->offset, (Vec3{0, 5, -5}));
  target->SetPosition({11, 2, 3});
  Tick();
  EXPECT_EQ(f->transform()->position(), (Vec3{6, 7, -2}));
  // Moved by other means, it heads back to the offset taken at start, not a new one.
  f->transform()->SetPosition({0, 0, 0});
  Tick();
  EXPECT_EQ(f->transform()->position(), (Vec3{5.5f, 3.5f, -1.0f}));
  // Rotation is never touched; the step is per frame, whatever the frame time.
  EXPECT_EQ(f->transform()->rotation(), Quat::identity());
  Tick(1, 0.5f);
  EXPECT_EQ(f->transform()->position(), (Vec3{8.25f, 5.25f, -1.5f}));
}

TEST_F(FollowTargetTest, WithoutTargetItStaysWhereItWasLastPlaced) {
  Transform* target = Target({4, 0, 0});
  FollowTarget* f = Follower({0, 0, 0}, target, 0.5f, false);
  FollowTarget* none = Follower({9, 9, 9}, nullptr, 1.0f, true);
  none->offset = {1, 1, 1};
  Tick();
  EXPECT_EQ(f->transform()->position(), (Vec3{2, 0, 0}));
  scene().DestroyImmediate(target->gameObject());
  Tick(3);
  EXPECT_EQ(f->transform()->position(), (Vec3{2, 0, 0}));
  EXPECT_EQ(none->transform()->position(), (Vec3{9, 9, 9}));
  EXPECT_EQ(none->offset, (Vec3{1, 1, 1}));  // kept: no target, no offset taken
}

}  // namespace
}  // namespace cr
