#include "platform/physics/RagdollPuppet.h"

#include <cmath>

#include "../data/SceneDataFixture.h"
#include "PhysicsFixture.h"

namespace cr::test {
namespace {

using Events = std::vector<std::string>;

// A three-bone robot: hips at 2 m, a spine above, a head on top; or, folded, a head that comes back
// down into the hips (to see the puppet's own parts meet).
std::string RobotJson(bool folded) {
  std::string head = folded ? R"([0, -0.55, 0])" : R"([0, 0.6, 0])";
  return R"({"name": "Robot", "components": [{"type": "RagdollPuppet", "fields": {"bones": [
      {"bone": {"ref": "Hips"}, "shape": "Box", "size": [0.6, 0.4, 0.4], "mass": 10},
      {"bone": {"ref": "Hips/Spine"}, "shape": "Box", "size": [0.5, 0.6, 0.3], "mass": 8,
       "parent": {"ref": "Hips"}, "joint": "Cone", "swingLimit": 20},
      {"bone": {"ref": "Hips/Spine/Head"}, "shape": "Sphere", "radius": 0.25, "mass": 3,
       "parent": {"ref": "Hips/Spine"}, "joint": "Hinge", "axis": [1, 0, 0]}]}}],
    "children": [{"name": "Hips", "position": [0, 2, 0], "children": [
      {"name": "Spine", "position": [0, 0.55, 0], "children": [{"name": "Head", "position": )" +
         head + "}]}]}]}";
}

class RagdollPuppetTest : public SceneDataFixture {
 protected:
  GameObject* Robot(bool folded = false) {
    std::string name = folded ? "FoldedRobot" : "Robot";
    Write("templates/" + name + ".json", RobotJson(folded));
    GameObject* robot = Instantiate(LoadTemplate("templates/" + name));
    puppet = robot->GetComponent<RagdollPuppet>();
    hips = robot->transform()->Find("Hips");
    spine = robot->transform()->Find("Hips/Spine");
    head = robot->transform()->Find("Hips/Spine/Head");
    return robot;
  }
  void Ground() {
    GameObject* g = scene().CreateObject("Ground");
    g->transform()->SetPosition({0, -0.5f, 0});
    g->AddComponent<BoxCollider>()->SetSize({50, 1, 50});
  }
  void TickStep() {
    do Tick();
    while (engine_.fixedStepsLastFrame() == 0);
  }
  RagdollPuppet* puppet = nullptr;
  Transform *hips = nullptr, *spine = nullptr, *head = nullptr;
};

TEST_F(RagdollPuppetTest, BuildsBodiesAndCollidersForEveryBone) {
  Robot();
  std::vector<Collider*> colliders;
  puppet->GetColliders(colliders);
  ASSERT_EQ(colliders.size(), 3u);
  EXPECT_EQ(colliders[0]->gameObject(), hips->gameObject());
  EXPECT_EQ(colliders[2]->shape(), Collider::Shape::Sphere);
  std::vector<Rigidbody*> bodies = puppet->GetBodies();
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(bodies[1]->mass(), 8.0f);
  for (Rigidbody* rb : bodies) EXPECT_TRUE(rb->isKinematic());
  EXPECT_EQ(colliders[2]->attachedRigidbody(), bodies[2]);
}

// Standing: the bodies follow the animated bones.
TEST_F(RagdollPuppetTest, KinematicModeFollowsTheBones) {
  GameObject* robot = Robot();
  TickStep();
  robot->transform()->SetPosition({5, 0, 0});
  spine->SetLocalRotation(Quat::Euler(0, 0, 90));  // the spine bends over to -x
  TickStep();
  RaycastHit hit;
  Vec3 headAt = head->position();
  ASSERT_TRUE(Physics::Raycast(headAt + Vec3(0, 5, 0), {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.collider->gameObject(), head->gameObject());
  EXPECT_NEAR(hit.point.y, headAt.y + 0.25f, 1e-3f);
  EXPECT_NEAR(headAt.x, 5 - 0.6f, 1e-4f);
}

// Punched: simulated, pin weight 0 and own collisions on; it falls in one piece and its parts'
// contacts reach the robot.
TEST_F(RagdollPuppetTest, ActiveModeFallsInOnePieceAndReportsToTheRobot) {
  Ground();
  GameObject* robot = Robot();
  auto* log = robot->AddComponent<ContactLog>();
  TickStep();
  puppet->SetMode(PuppetMode::Active);
  puppet->SetPinWeight(0);
  puppet->SetInternalCollisions(true);
  for (Rigidbody* rb : puppet->GetBodies()) EXPECT_FALSE(rb->isKinematic());
  puppet->GetBodies()[0]->AddForce({0, 0, 300}, ForceMode::Impulse);
  RunSeconds(3.0f);
  EXPECT_LT(head->position().y, 1.0f);
  EXPECT_GT(hips->position().z, 1.0f);
  EXPECT_NEAR(Vec3::Distance(hips->position(), spine->position()), 0.55f, 0.05f);
  EXPECT_NEAR(Vec3::Distance(spine->position(), head->position()), 0.6f, 0.05f);
  EXPECT_NE(std::find(log->events.begin(), log->events.end(), "Hit:Ground"), log->events.end());
}

// An animation that sways the hips; in Update, as the animator does.
class Sway final : public Component {
 public:
  Transform* bone = nullptr;
  void Update() override {
    float t = static_cast<float>(Time::time);
    bone->SetLocalPosition({std::sin(t * 3), 2, 0});
  }
};

TEST_F(RagdollPuppetTest, PinWeightPullsTowardsTheAnimatedPose) {
  struct PinCase {
    float weight;
    bool follows;
  };
  for (PinCase c : {PinCase{1.0f, true}, PinCase{0.0f, false}}) {
    SCOPED_TRACE(c.weight);
    GameObject* robot = Robot();
    auto* sway = robot->AddComponent<Sway>();
    sway->bone = hips;
    TickStep();
    puppet->SetMode(PuppetMode::Active);
    puppet->SetPinWeight(c.weight);
    float worst = 0;
    for (int i = 0; i < 90; ++i) {
      Tick();
      float t = static_cast<float>(Time::time);
      worst = std::max(worst, Vec3::Distance(hips->position(), Vec3(std::sin(t * 3), 2, 0)));
    }
    if (c.follows) EXPECT_LT(worst, 0.15f);
    else EXPECT_GT(worst, 1.0f);  // a free ragdoll falls away from the animation
    scene().DestroyImmediate(robot);
  }
}

TEST_F(RagdollPuppetTest, InternalCollisionsSwitch) {
  for (bool internal : {false, true}) {
    SCOPED_TRACE(internal);
    GameObject* robot = Robot(true);  // the head sits inside the hips
    auto* log = robot->AddComponent<ContactLog>();
    puppet->SetInternalCollisions(internal);
    TickStep();
    for (Rigidbody* rb : puppet->GetBodies()) rb->SetUseGravity(false);
    puppet->SetMode(PuppetMode::Active);
    puppet->SetPinWeight(0);
    for (int i = 0; i < 10; ++i) TickStep();
    bool met = std::find(log->events.begin(), log->events.end(), "Hit:Head") != log->events.end();
    EXPECT_EQ(met, internal);
    // Joined parts never collide, either way.
    EXPECT_EQ(std::count(log->events.begin(), log->events.end(), "Hit:Spine"), 0);
    scene().DestroyImmediate(robot);
  }
}

}  // namespace
}  // namespace cr::test
