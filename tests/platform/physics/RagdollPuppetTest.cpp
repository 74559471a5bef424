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

// The robot's skeleton: 13 bones, 72 kg.
std::string FullRobotJson() {
  struct B {
    const char* path;
    const char* parent;
    const char* shape;  // the bone's shape fields
    float mass;
    const char* joint;
  };
  const B bones[] = {
      {"Hips", nullptr, R"("shape": "Box", "size": [0.35, 0.2, 0.2])", 12, "Cone"},
      {"Hips/Spine", "Hips", R"("shape": "Box", "size": [0.3, 0.2, 0.18])", 10, "Cone"},
      {"Hips/Spine/Chest", "Hips/Spine", R"("shape": "Box", "size": [0.4, 0.25, 0.22])", 12, "Cone"},
      {"Hips/Spine/Chest/Neck", "Hips/Spine/Chest", R"("shape": "Capsule", "radius": 0.05, "height": 0.14, "center": [0, 0.06, 0])", 1.5, "Cone"},
      {"Hips/Spine/Chest/Neck/Head", "Hips/Spine/Chest/Neck", R"("shape": "Sphere", "radius": 0.11, "center": [0, 0.1, 0])", 4.5, "Cone"},
      {"Hips/Spine/Chest/ArmL", "Hips/Spine/Chest", R"("shape": "Capsule", "radius": 0.05, "height": 0.3, "direction": 0, "center": [-0.15, 0, 0])", 2.5, "Cone"},
      {"Hips/Spine/Chest/ArmL/ForeArmL", "Hips/Spine/Chest/ArmL", R"("shape": "Capsule", "radius": 0.045, "height": 0.28, "direction": 0, "center": [-0.14, 0, 0])", 1.5, "Hinge"},
      {"Hips/Spine/Chest/ArmR", "Hips/Spine/Chest", R"("shape": "Capsule", "radius": 0.05, "height": 0.3, "direction": 0, "center": [0.15, 0, 0])", 2.5, "Cone"},
      {"Hips/Spine/Chest/ArmR/ForeArmR", "Hips/Spine/Chest/ArmR", R"("shape": "Capsule", "radius": 0.045, "height": 0.28, "direction": 0, "center": [0.14, 0, 0])", 1.5, "Hinge"},
      {"Hips/ThighL", "Hips", R"("shape": "Capsule", "radius": 0.07, "height": 0.45, "center": [0, -0.22, 0])", 8, "Cone"},
      {"Hips/ThighL/ShinL", "Hips/ThighL", R"("shape": "Capsule", "radius": 0.055, "height": 0.42, "center": [0, -0.21, 0])", 4, "Hinge"},
      {"Hips/ThighR", "Hips", R"("shape": "Capsule", "radius": 0.07, "height": 0.45, "center": [0, -0.22, 0])", 8, "Cone"},
      {"Hips/ThighR/ShinR", "Hips/ThighR", R"("shape": "Capsule", "radius": 0.055, "height": 0.42, "center": [0, -0.21, 0])", 4, "Hinge"},
  };
  std::string list;
  for (const B& b : bones) {
    if (!list.empty()) list += ", ";
    list += std::string(R"({"bone": {"ref": ")") + b.path + R"("}, )" + b.shape + ", \"mass\": " + std::to_string(b.mass);
    if (b.parent) list += std::string(R"(, "parent": {"ref": ")") + b.parent + R"("}, "joint": ")" + b.joint + "\"";
    list += "}";
  }
  auto node = [](const char* name, const char* pos, const std::string& children) {
    return std::string(R"({"name": ")") + name + R"(", "position": )" + pos +
           (children.empty() ? "" : R"(, "children": [)" + children + "]") + "}";
  };
  std::string arms = node("ArmL", "[-0.22, 0.1, 0]", node("ForeArmL", "[-0.3, 0, 0]", "")) + ", " +
                     node("ArmR", "[0.22, 0.1, 0]", node("ForeArmR", "[0.3, 0, 0]", ""));
  std::string chest = node("Chest", "[0, 0.22, 0]", node("Neck", "[0, 0.15, 0]", node("Head", "[0, 0.14, 0]", "")) + ", " + arms);
  std::string legs = node("ThighL", "[-0.1, -0.1, 0]", node("ShinL", "[0, -0.45, 0]", "")) + ", " +
                     node("ThighR", "[0.1, -0.1, 0]", node("ShinR", "[0, -0.45, 0]", ""));
  std::string hips = node("Hips", "[0, 1.05, 0]", node("Spine", "[0, 0.2, 0]", chest) + ", " + legs);
  return R"({"name": "FullRobot", "components": [{"type": "RagdollPuppet", "fields": {"bones": [)" + list +
         R"(]}}], "children": [)" + hips + "]}";
}

// How far a part's shape reaches along a direction (its support point).
float Reach(const RagdollBone& b, Vec3 dir) {
  const Transform& t = *b.bone;
  const Vec3 centre = t.TransformPoint(b.center);
  const float along = Vec3::Dot(centre, dir);
  switch (b.shape) {
    case RagdollShape::Sphere: return along + b.radius;
    case RagdollShape::Capsule: {
      Vec3 axis = b.direction == 0 ? Vec3::right() : b.direction == 1 ? Vec3::up() : Vec3::forward();
      const float halfSegment = std::max(0.0f, b.height / 2 - b.radius);
      return along + halfSegment * std::abs(Vec3::Dot(t.rotation() * axis, dir)) + b.radius;
    }
    case RagdollShape::Box:
      return along + b.size.x / 2 * std::abs(Vec3::Dot(t.rotation() * Vec3::right(), dir)) +
             b.size.y / 2 * std::abs(Vec3::Dot(t.rotation() * Vec3::up(), dir)) +
             b.size.z / 2 * std::abs(Vec3::Dot(t.rotation() * Vec3::forward(), dir));
    case RagdollShape::Existing: break;
  }
  return along;
}

// Hit hard, the ragdoll's light parts spin a radian or more within a step, and each step used to
// leave its joints up to a quarter of a metre apart; parts pressed to a wall or the ground must
// not be pushed into it while the joints close.
TEST_F(RagdollPuppetTest, HitHardItStaysInOnePieceAndOutOfTheWall) {
  struct HitCase {
    const char* name;
    int bone;     // the part pushed, in bone order
    Vec3 force;   // newtons, on every step of the push
    int steps;    // of the push
    float speed;  // the pushed part at least reaches this
  };
  const HitCase cases[] = {
      {"chest into the wall, as the punch", 2, Vec3(0, 0.25f, 1).normalized() * 9000.0f, 40, 30.0f},
      {"chest slammed to the ground", 2, Vec3(0, -1, 0.3f).normalized() * 9000.0f, 15, 15.0f},
      {"forearm flung sideways", 6, Vec3(-1, 0.5f, 0.3f).normalized() * 3000.0f, 15, 12.0f},
  };
  Ground();
  GameObject* wall = scene().CreateObject("Wall");
  wall->transform()->SetPosition({0, 10, 12});
  wall->AddComponent<BoxCollider>()->SetSize({30, 20, 4});  // its face at z = 10
  Write("templates/FullRobot.json", FullRobotJson());
  for (const HitCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* robot = Instantiate(LoadTemplate("templates/FullRobot"));
    puppet = robot->GetComponent<RagdollPuppet>();
    TickStep();
    std::vector<Transform*> bones;
    std::vector<Vec3> bind;  // each bone's place in its parent bone
    for (const RagdollBone& b : puppet->bones()) {
      bones.push_back(b.bone.get());
      bind.push_back(b.bone->localPosition());
    }
    puppet->SetMode(PuppetMode::Active);
    puppet->SetPinWeight(0);
    puppet->SetInternalCollisions(true);
    Rigidbody* pushed = puppet->GetBodies()[static_cast<size_t>(c.bone)];
    float gap = 0, intoWall = 0, underGround = 0, fastest = 0;
    for (int step = 0; step < 200; ++step) {
      if (step < c.steps) pushed->AddForce(c.force);
      scene().physics().Step(Time::fixedDeltaTime);
      scene().physics().DispatchEvents();
      fastest = std::max(fastest, pushed->velocity().magnitude());
      for (size_t i = 0; i < bones.size(); ++i) {
        if (i > 0) gap = std::max(gap, Vec3::Distance(bones[i]->localPosition(), bind[i]));
        intoWall = std::max(intoWall, Reach(puppet->bones()[i], {0, 0, 1}) - 10.0f);
        underGround = std::max(underGround, Reach(puppet->bones()[i], {0, -1, 0}));
      }
    }
    float restSpeed = 0;
    for (Rigidbody* rb : puppet->GetBodies()) restSpeed = std::max(restSpeed, rb->velocity().magnitude());
    EXPECT_GT(fastest, c.speed);  // it was a hard hit
    // Left to the solver: 0.26, 0.18 and 0.39 m. Closing the joints may not drive parts deeper into
    // the wall or the ground (about 0.17 m either way) nor keep the ragdoll from coming to rest.
    EXPECT_LT(gap, 0.05f);
    EXPECT_LT(intoWall, 0.2f);
    EXPECT_LT(underGround, 0.2f);
    EXPECT_LT(restSpeed, 0.5f);
    RecordProperty(std::string("gap_cm ") + c.name, std::to_string(gap * 100));
    scene().DestroyImmediate(robot);
  }
}

}  // namespace
}  // namespace cr::test
