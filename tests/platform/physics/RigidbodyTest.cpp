#include <cmath>
#include <limits>

#include "PhysicsFixture.h"
#include "platform/base/Log.h"

namespace cr::test {
namespace {

class RigidbodyTest : public PhysicsFixture {};

// Bullet integrates velocity first, then position: after n steps from rest an object has fallen
// g·dt²·n(n+1)/2.
float Fallen(int steps, float dt) { return 9.81f * dt * dt * static_cast<float>(steps * (steps + 1)) / 2.0f; }

TEST_F(RigidbodyTest, GravityOnAndOff) {
  GameObject* falling = Box("Falling", {0, 100, 0});
  Body(falling);
  GameObject* floating = Box("Floating", {5, 100, 0});
  Body(floating)->SetUseGravity(false);
  Steps(50);
  EXPECT_NEAR(falling->transform()->position().y, 100 - Fallen(50, 0.02f), 1e-3f);
  EXPECT_EQ(floating->transform()->position().y, 100.0f);
  // Switched on mid-air, as a jump does.
  floating->GetComponent<Rigidbody>()->SetUseGravity(true);
  Steps(10);
  EXPECT_NEAR(floating->transform()->position().y, 100 - Fallen(10, 0.02f), 1e-3f);
}

// Gravity from broken numbers is refused and said; the bodies keep falling as before.
TEST_F(RigidbodyTest, NonFiniteGravityIsRefused) {
  LogCapture logs;
  GameObject* falling = Box("Falling", {0, 100, 0});
  Body(falling);
  Vec3 before = Physics::gravity();
  Physics::SetGravity({0, std::numeric_limits<float>::quiet_NaN(), 0});
  EXPECT_EQ(Physics::gravity(), before);
  EXPECT_EQ(logs.Count("Physics.SetGravity: gravity"), 1u);
  Steps(50);
  EXPECT_NEAR(falling->transform()->position().y, 100 - Fallen(50, 0.02f), 1e-3f);
}

class StepCounter final : public Component {
 public:
  int steps = 0;
  void FixedUpdate() override { ++steps; }
};

// The punch slows time to 0.4 and the step to 0.008 s: still 50 steps per real second, and bodies
// fall by the scaled time.
TEST_F(RigidbodyTest, FixedStepFollowsTheTimeScale) {
  GameObject* crate = Box("Crate", {0, 100, 0});
  Body(crate);
  auto* counter = Create("Counter")->AddComponent<StepCounter>();
  Time::timeScale = 0.4f;
  Time::fixedDeltaTime = 0.008f;
  RunSeconds(1.0f);
  EXPECT_EQ(counter->steps, 50);
  EXPECT_NEAR(crate->transform()->position().y, 100 - Fallen(50, 0.008f), 1e-3f);
}

struct ModeCase {
  const char* what;
  ForceMode mode;
  float expectedSpeed;  // after one step, for 10 units on a 2 kg body
};

TEST_F(RigidbodyTest, ForceModes) {
  const ModeCase cases[] = {{"force", ForceMode::Force, 10.0f / 2 * 0.02f},
                            {"acceleration", ForceMode::Acceleration, 10.0f * 0.02f},
                            {"impulse", ForceMode::Impulse, 10.0f / 2},
                            {"velocity change", ForceMode::VelocityChange, 10.0f}};
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* go = Box("Puck", {0, 0, 0});
    Rigidbody* rb = Body(go, 2);
    rb->SetUseGravity(false);
    Step();
    rb->AddForce({10, 0, 0}, c.mode);
    Step();
    EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-4f);
    Step();  // a force lasts one step only
    EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-4f);
    scene().DestroyImmediate(go);
  }
}

struct BlastCase {
  const char* what;
  Vec3 at;
  float upwards;
  Vec3 expectedVelocity;
};

TEST_F(RigidbodyTest, ExplosionFallsOffToZeroAtItsRadius) {
  const float s = 1.0f / std::sqrt(2.0f);
  const BlastCase cases[] = {
      {"at the centre: straight up", {0, 0, 0}, 0, {0, 100, 0}},
      {"a quarter out", {2.5f, 0, 0}, 0, {75, 0, 0}},
      {"half way", {0, 0, -5}, 0, {0, 0, -50}},
      {"just inside", {9.9f, 0, 0}, 0, {1, 0, 0}},
      {"at the radius", {10, 0, 0}, 0, {0, 0, 0}},
      {"beyond", {15, 0, 0}, 0, {0, 0, 0}},
      {"lifted by the upwards modifier", {5, 0, 0}, 5, {50 * s, 50 * s, 0}},
  };
  for (const BlastCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* go = Ball("Piece", c.at, 0.1f);
    Rigidbody* rb = Body(go, 3);
    rb->SetUseGravity(false);
    Step();
    rb->AddExplosionForce(100, {0, 0, 0}, 10, c.upwards, ForceMode::VelocityChange);
    EXPECT_NEAR(Vec3::Distance(rb->velocity(), c.expectedVelocity), 0.0f, 1e-3f);
    scene().DestroyImmediate(go);
  }
  // As a force (how floors break), the same falloff acts over one step on the mass.
  GameObject* go = Ball("Piece", {5, 0, 0}, 0.1f);
  Rigidbody* rb = Body(go, 2);
  rb->SetUseGravity(false);
  Step();
  rb->AddExplosionForce(100, {0, 0, 0}, 10);
  Step();
  EXPECT_NEAR(rb->velocity().x, 50.0f / 2 * 0.02f, 1e-4f);
}

TEST_F(RigidbodyTest, KinematicIgnoresForcesAndFollowsItsTransform) {
  GameObject* go = Box("Lift", {0, 5, 0});
  Rigidbody* rb = Body(go, 1, true);
  Step();
  rb->AddForce({0, 100, 0}, ForceMode::Impulse);
  rb->AddExplosionForce(1000, {0, 4, 0}, 10);
  rb->SetVelocity({3, 0, 0});
  Steps(10);
  EXPECT_EQ(go->transform()->position(), Vec3(0, 5, 0));
  go->transform()->SetPosition({0, 6, 0});
  Step();
  EXPECT_NEAR(rb->velocity().y, 1.0f / Time::fixedDeltaTime, 1e-2f);  // the move, as a speed
  Step();
  EXPECT_EQ(rb->velocity(), Vec3::zero());  // held still, it pushes nothing
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 20, 0}, {0, -1, 0}, 100, hit));
  EXPECT_NEAR(hit.point.y, 6.5f, 1e-3f);
}

// Hit objects are made "weightless" (1e-12) and then thrown into the street: the solver must see a
// mass it can handle, while the game still reads what it set.
TEST_F(RigidbodyTest, TinyMassesAreFlooredForTheSolver) {
  Ground();
  GameObject* light = Box("Light", {0, 0.5f, 0});
  Rigidbody* rb = Body(light, 1.0f);
  rb->SetMass(1e-12f);
  EXPECT_EQ(rb->mass(), 1e-12f);
  EXPECT_EQ(rb->simulatedMass(), Rigidbody::kMinimumMass);
  GameObject* heavy = Box("Heavy", {0, 1.6f, 0});
  Body(heavy, 1000);
  Box("Wall", {6, 2, 0}, {1, 4, 20});
  GameObject* thrown = Box("Thrown", {-5, 0.5f, 0});
  Rigidbody* t = Body(thrown);
  t->SetMass(1e-12f);
  RunSeconds(0.1f);
  t->SetVelocity({40, 5, 0});
  t->SetAngularVelocity({40, -40, 40});
  RunSeconds(5.0f);
  // Squeezed out or thrown at a wall, everything stays in the street and comes to rest on it.
  for (GameObject* go : {light, heavy, thrown}) {
    SCOPED_TRACE(go->name());
    Vec3 p = go->transform()->position();
    EXPECT_TRUE(p.IsFinite());
    EXPECT_LT(p.magnitude(), 200.0f);
    EXPECT_GT(p.y, 0.4f);
    EXPECT_LT(go->GetComponent<Rigidbody>()->velocity().magnitude(), 1.0f);
  }
}

TEST_F(RigidbodyTest, NonFiniteInputIsLoggedOnceAndLeavesTheBodyAtRest) {
  GameObject* go = Box("Crate", {0, 10, 0});
  Rigidbody* rb = Body(go);
  Steps(5);
  LogCapture log;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  rb->SetVelocity({nan, 0, 0});
  EXPECT_EQ(rb->velocity(), Vec3::zero());
  rb->AddForce({0, inf, 0});
  rb->SetAngularVelocity({0, 0, nan});
  rb->AddExplosionForce(nan, {0, 0, 0}, 5);
  EXPECT_EQ(log.Count("\"Crate\""), 1u);
  EXPECT_TRUE(log.Contains("non-finite velocity", LogLevel::Error));
  float y = go->transform()->position().y;
  Steps(5);
  // At rest means stopped, not frozen: gravity goes on.
  EXPECT_TRUE(go->transform()->position().IsFinite());
  EXPECT_LT(go->transform()->position().y, y);
  EXPECT_GT(go->transform()->position().y, y - 0.2f);
  EXPECT_EQ(log.Count("\"Crate\""), 1u);
}

TEST_F(RigidbodyTest, RestingBodiesSleepAndWakeWhenPushed) {
  Ground();
  GameObject* go = Box("Crate", {0, 0.5f, 0});
  Rigidbody* rb = Body(go);
  RunSeconds(3.0f);
  EXPECT_TRUE(rb->IsSleeping());
  EXPECT_EQ(world().stats().awakeBodies, 0);
  rb->AddForce({0, 0, 500});
  EXPECT_FALSE(rb->IsSleeping());
  TickStep();
  EXPECT_GT(go->transform()->position().z, 0.0f);
}

// A piece of a moving building let go of: it starts at rest where its transform last put it,
// not with the speed of the moves that carried it.
TEST_F(RigidbodyTest, KinematicMadeDynamicStartsAtRestAtItsTransform) {
  GameObject* go = Box("Piece", {0, 5, 0});
  Rigidbody* rb = Body(go, 1, true);
  rb->SetUseGravity(false);
  Step();
  for (int i = 1; i <= 5; ++i) {
    go->transform()->SetPosition({0.1f * static_cast<float>(i), 5, 0});
    Step();
  }
  go->transform()->SetPosition({0.6f, 5, 0});  // moved once more, not stepped yet
  rb->SetIsKinematic(false);
  EXPECT_EQ(rb->velocity(), Vec3::zero());
  Steps(10);
  EXPECT_NEAR(go->transform()->position().x, 0.6f, 1e-4f);
  EXPECT_NEAR(rb->velocity().magnitude(), 0.0f, 1e-4f);
}

// A kinematic car moved across the map lands next to a resting crate: it arrives at rest and only
// nudges the crate out of its way; a short move in one step is still a push at its speed.
TEST_F(RigidbodyTest, KinematicJumpIsATeleportNotASweep) {
  Ground();
  GameObject* car = Box("Car", {-20, 0.5f, 0});
  Rigidbody* carBody = Body(car, 1, true);
  GameObject* crate = Box("Crate", {20.9f, 0.5f, 0});
  Rigidbody* crateBody = Body(crate);
  RunSeconds(1.5f);
  car->transform()->SetPosition({20, 0.5f, 0});
  Step();
  EXPECT_NEAR(carBody->velocity().magnitude(), 0.0f, 1e-3f);
  Steps(5);
  EXPECT_LT(crateBody->velocity().magnitude(), 5.0f);
  EXPECT_LT(crate->transform()->position().x, 22.0f);
  car->transform()->SetPosition({22, 0.5f, 0});
  Step();
  EXPECT_NEAR(carBody->velocity().x, 2.0f / Time::fixedDeltaTime, 1e-2f);
}

// A sleeping crate on a building that sinks wakes up and goes down with it.
TEST_F(RigidbodyTest, MovingStaticWakesWhatRestsOnIt) {
  GameObject* roof = Box("Roof", {0, -0.5f, 0}, {4, 1, 4});
  GameObject* go = Box("Crate", {0, 0.5f, 0});
  Rigidbody* rb = Body(go);
  RunSeconds(3.0f);
  ASSERT_TRUE(rb->IsSleeping());
  roof->transform()->SetPosition({0, -1.5f, 0});
  RunSeconds(1.0f);
  EXPECT_NEAR(go->transform()->position().y, -0.5f, 0.02f);
}

TEST_F(RigidbodyTest, SettingTheTransformTeleportsADynamicBody) {
  GameObject* go = Box("Car", {0, 10, 0});
  Rigidbody* rb = Body(go);
  rb->SetUseGravity(false);
  rb->SetVelocity({0, 0, 10});
  Steps(3);
  // The road loop moves a car back along the street, keeping its speed.
  go->transform()->SetPosition(go->transform()->position() - Vec3(0, 0, 400));
  Step();
  EXPECT_NEAR(go->transform()->position().z, 0.6f - 400 + 0.2f, 1e-3f);
  EXPECT_NEAR(rb->velocity().z, 10.0f, 1e-4f);
}

TEST_F(RigidbodyTest, ReparentingKeepsTheBodyAndItsMotion) {
  GameObject* level = Create("Level");
  level->transform()->SetPosition({3, 0, 0});
  GameObject* piece = Box("Piece", {0, 50, 0});
  Rigidbody* rb = Body(piece);
  Steps(10);
  Vec3 v = rb->velocity();
  Vec3 p = piece->transform()->position();
  piece->transform()->SetParent(level->transform());
  Step();
  EXPECT_NEAR(rb->velocity().y, v.y - 9.81f * 0.02f, 1e-4f);
  EXPECT_NEAR(piece->transform()->position().y, p.y + (v.y - 9.81f * 0.02f) * 0.02f, 1e-4f);
  EXPECT_EQ(piece->transform()->parent(), level->transform());
}

TEST_F(RigidbodyTest, DeactivationTakesTheBodyOutAndKeepsItsVelocity) {
  GameObject* go = Box("Crate", {0, 50, 0});
  Rigidbody* rb = Body(go);
  rb->SetUseGravity(false);
  rb->SetVelocity({1, 0, 0});
  Step();
  go->SetActive(false);
  EXPECT_EQ(world().stats().dynamicBodies, 0);
  EXPECT_FALSE(Physics::Raycast({0.02f, 60, 0}, {0, -1, 0}, 100));
  Steps(10);
  go->SetActive(true);
  Step();
  EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-5f);
  EXPECT_NEAR(go->transform()->position().x, 0.04f, 1e-5f);
  EXPECT_TRUE(Physics::Raycast({0.04f, 60, 0}, {0, -1, 0}, 100));
}

// A hit person changes layer and drops through what its new layer does not meet.
TEST(RigidbodyLayers, LayerChangeLetsABodyFallThrough) {
  Project p;
  p.layers[7] = "Pullable";
  p.SetLayersCollide(7, 0, false);
  Scene scene(p);
  GameObject* ground = scene.CreateObject("Ground");
  ground->transform()->SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->SetSize({10, 1, 10});
  GameObject* person = scene.CreateObject("Person");
  person->transform()->SetPosition({0, 0.5f, 0});
  person->AddComponent<BoxCollider>();
  person->AddComponent<Rigidbody>();
  for (int i = 0; i < 100; ++i) scene.physics().Step(0.02f);
  EXPECT_NEAR(person->transform()->position().y, 0.5f, 0.02f);
  person->SetLayer(7);
  for (int i = 0; i < 50; ++i) scene.physics().Step(0.02f);
  EXPECT_LT(person->transform()->position().y, -3.0f);
}

// Collider sizes follow the lossy scale: a unit box under a scale of 3 rests 1.5 above the ground.
TEST_F(RigidbodyTest, CollidersScaleWithTheObject) {
  Ground();
  GameObject* go = Box("Crate", {0, 3, 0});
  go->transform()->SetLocalScale({3, 3, 3});
  Body(go);
  RunSeconds(2.0f);
  EXPECT_NEAR(go->transform()->position().y, 1.5f, 0.02f);
  // The player grows: its collider grows with it.
  go->transform()->SetLocalScale({5, 5, 5});
  RunSeconds(2.0f);
  EXPECT_NEAR(go->transform()->position().y, 2.5f, 0.02f);
}

// A body below another body is written after it, so each lands where its own simulation put it;
// here the child's body even joins the world before its parent's.
TEST_F(RigidbodyTest, NestedBodiesWriteBackParentsFirst) {
  GameObject* parent = Box("Parent", {0, 100, 0});
  GameObject* child = Box("Child", {5, 100, 0}, {1, 1, 1}, parent->transform());
  Rigidbody* childBody = Body(child);
  childBody->SetUseGravity(false);
  childBody->SetVelocity({1, 0, 0});
  Step();
  Body(parent);
  Steps(20);
  EXPECT_NEAR(parent->transform()->position().y, 100 - Fallen(20, 0.02f), 1e-3f);
  EXPECT_NEAR(child->transform()->position().y, 100.0f, 1e-3f);
  EXPECT_NEAR(child->transform()->position().x, 5.0f + 21 * 0.02f, 1e-4f);
}

// A body below a kinematic one that leaves the world and comes back with the nesting it had (switched
// off and on; a floor's piece that waited outside the world, then let go of where it hangs) is
// written back again, and falls.
TEST_F(RigidbodyTest, ANestedBodyBroughtBackIsWrittenBack) {
  const struct {
    const char* name;
    bool waits;  // kinematic with its collider off while it is back, then let go of
  } cases[] = {{"switched off and on", false}, {"waited, then let go of", true}};
  Ground();
  float z = 0.0f;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    GameObject* holder = Box("Holder", {0, 5, z});
    Body(holder, 1, true);
    GameObject* piece = Box("Piece", {3, 5, z}, {1, 1, 1}, holder->transform());
    z += 10.0f;
    Rigidbody* rb = Body(piece, 1, k.waits);
    Steps(2);
    rb->SetEnabled(false);
    if (k.waits) piece->GetComponent<BoxCollider>()->SetEnabled(false);
    Steps(2);
    rb->SetEnabled(true);
    if (k.waits) {
      Steps(2);
      rb->SetIsKinematic(false);
      piece->GetComponent<BoxCollider>()->SetEnabled(true);
    }
    Steps(60);
    EXPECT_NEAR(piece->transform()->position().y, 0.5f, 0.05f);
  }
}

// A push given in the frame a body is made or switched on (a spawned piece thrown at once, a floor
// piece let go of and blown away) reaches it, in every form.
TEST_F(RigidbodyTest, PushesInTheFrameABodyArrivesAreKept) {
  enum class Push { Force, Impulse, VelocityChange, Torque, Explosion };
  for (bool reEnabled : {false, true}) {
    for (Push push : {Push::Force, Push::Impulse, Push::VelocityChange, Push::Torque, Push::Explosion}) {
      SCOPED_TRACE(std::string(reEnabled ? "re-enabled, " : "created, ") + std::to_string(static_cast<int>(push)));
      GameObject* go = Box("Piece", {0, 50, 0});
      Rigidbody* rb = nullptr;
      if (reEnabled) {
        rb = Body(go, 2);
        rb->SetUseGravity(false);
        Step();
        go->SetActive(false);
        Step();
        go->SetActive(true);
      } else {
        rb = Body(go, 2);
        rb->SetUseGravity(false);
      }
      switch (push) {
        case Push::Force: rb->AddForce({0, 0, 100}); break;
        case Push::Impulse: rb->AddForce({0, 0, 2}, ForceMode::Impulse); break;
        case Push::VelocityChange: rb->AddForce({0, 0, 1}, ForceMode::VelocityChange); break;
        case Push::Torque: rb->AddTorque({0, 5, 0}, ForceMode::Impulse); break;
        case Push::Explosion: rb->AddExplosionForce(200, {0, 50, -1}, 5); break;
      }
      Step();
      if (push == Push::Torque) {
        EXPECT_GT(rb->angularVelocity().y, 1.0f);
      } else {
        EXPECT_GT(rb->velocity().z, 0.5f);
      }
      scene().DestroyImmediate(go);
    }
  }
}

}  // namespace
}  // namespace cr::test
