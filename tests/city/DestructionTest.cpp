// Breakable floors: intact at start, breaking (twice, and with an explosion), robot contacts that
// break the floor in full, in part or not at all, and the loss of support below a floor.

#include <gtest/gtest.h>

#include "CityFixture.h"
#include "city/CityLinks.h"
#include "city/Destruction.h"
#include "platform/base/Log.h"
#include "platform/kinds/AudioSource.h"
#include "platform/kinds/Material.h"
#include "platform/kinds/ParticleSystem.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"

namespace cr::test {
namespace {

// A 4 x 1 x 4 floor of four 2 x 1 x 2 pieces (on "Breakable") at (+-1, 0, +-1).
constexpr const char* kFloor = R"({
  "name": "Floor",
  "components": [
    {"type": "MeshRenderer", "fields": {"size": [4, 1, 4]}},
    {"type": "BoxCollider", "fields": {"size": [4, 1, 4]}},
    {"type": "Rigidbody", "fields": {"isKinematic": true}},
    {"type": "Destruction", "fields": {"soundOnBreak": true, "clips": [{"name": "crash", "length": 0.6}],
                                        "particlesOnBreak": true, "raycastLength": 2}}
  ],
  "children": [
    {"name": "P0", "layer": "Breakable", "position": [-1, 0, -1], "components": [
      {"type": "MeshRenderer", "fields": {"size": [2, 1, 2]}}, {"type": "BoxCollider", "fields": {"size": [1.9, 0.9, 1.9]}},
      {"type": "Rigidbody", "fields": {"isKinematic": true}}]},
    {"name": "P1", "layer": "Breakable", "position": [1, 0, -1], "components": [
      {"type": "MeshRenderer", "fields": {"size": [2, 1, 2]}}, {"type": "BoxCollider", "fields": {"size": [1.9, 0.9, 1.9]}},
      {"type": "Rigidbody", "fields": {"isKinematic": true}}]},
    {"name": "P2", "layer": "Breakable", "position": [-1, 0, 1], "components": [
      {"type": "MeshRenderer", "fields": {"size": [2, 1, 2]}}, {"type": "BoxCollider", "fields": {"size": [1.9, 0.9, 1.9]}},
      {"type": "Rigidbody", "fields": {"isKinematic": true}}]},
    {"name": "P3", "layer": "Breakable", "position": [1, 0, 1], "components": [
      {"type": "MeshRenderer", "fields": {"size": [2, 1, 2]}}, {"type": "BoxCollider", "fields": {"size": [1.9, 0.9, 1.9]}},
      {"type": "Rigidbody", "fields": {"isKinematic": true}}]}
  ]
})";

// Builds a small floor from the JSON above under a "Building" object, drives its Destruction
// through direct calls, hand-made collisions or real physics steps, and compares the outcome with
// two full descriptions of state, ExpectIntact and ExpectBroken. The constructor points CityLinks
// at this test's level and coin counter, so a full break shows as a move to level_ and a robot's
// break as a rise in coins_. MakeFloor already runs the tick that starts the floor: fields set on
// the result act after the start, and a value needed at the start has to go into the JSON.
class DestructionTest : public CityFixture {
 protected:
  DestructionTest() {
    level_ = Create("Level");
    Ref<Transform> root = level_->transform();
    // CityLinks is shared by all tests, so both links are set anew for each one; a test that
    // clears levelRoot does not affect the next.
    CityLinks::levelRoot = [root] { return root.get(); };
    CityLinks::increaseCoin = [this] { ++coins_; };
    building_ = Create("Building");
  }
  Destruction* MakeFloor(Vec3 at = {0, 5, 0}, const char* json = kFloor) {
    // The floor begins under the building, not the level, so that a move to the level root shows
    // as a change of parent.
    GameObject* go = Instantiate(Compile(json, "Floor"), at, Quat::identity(), building_->transform());
    Tick();  // start
    return go->GetComponent<Destruction>();
  }
  static std::vector<Rigidbody*> Pieces(Destruction* d) {
    std::vector<Rigidbody*> out;
    // Index 0 is the floor's own body. The rest follow the order of the JSON, so Pieces(d)[3] is
    // P3.
    for (size_t i = 1; i < d->rigids.size(); ++i) out.push_back(d->rigids[i].get());
    return out;
  }
  static bool ColliderOn(Component* c) { return c->gameObject()->GetComponent<Collider>()->enabled(); }
  GameObject* Robot() {
    GameObject* r = Create("Robot");
    r->SetTag("Robot");
    return r;
  }
  // Makes a contact without the physics step, so a test can set the exact speed and point. Just
  // one contact is filled in, and contactCount has to agree with it.
  static Collision Hit(GameObject* other, Vec3 relativeVelocity, Vec3 point) {
    Collision c;
    c.gameObject = other;
    c.relativeVelocity = relativeVelocity;
    c.contactCount = 1;
    c.contacts[0].point = point;
    return c;
  }
  void ExpectIntact(Destruction* d) {
    EXPECT_TRUE(d->together);
    EXPECT_TRUE(d->coll->enabled());
    EXPECT_TRUE(d->renderers[0]->enabled());
    // The renderers follow the same layout as the bodies: index 0 is the whole floor, the later
    // ones its pieces.
    for (size_t i = 1; i < d->renderers.size(); ++i) EXPECT_FALSE(d->renderers[i]->enabled());
    for (Rigidbody* p : Pieces(d)) {
      EXPECT_TRUE(p->isKinematic());
      // While the floor is whole, its single box does the colliding; a piece's collider comes on
      // together with its release.
      EXPECT_FALSE(ColliderOn(p));
      EXPECT_EQ(p->transform()->parent(), d->transform());
      EXPECT_FALSE(p->gameObject()->CompareTag("BrokenWall"));
    }
  }
  void ExpectBroken(Destruction* d) {
    EXPECT_FALSE(d->coll->enabled());
    EXPECT_FALSE(d->renderers[0]->enabled());
    // The root stays kinematic after the break, so the hidden, collider-less object keeps its
    // place and does not fall with the pieces.
    EXPECT_TRUE(d->_rigidbody->isKinematic());
    EXPECT_EQ(d->transform()->parent(), level_->transform());
    for (size_t i = 1; i < d->renderers.size(); ++i) EXPECT_TRUE(d->renderers[i]->enabled());
    for (Rigidbody* p : Pieces(d)) {
      EXPECT_FALSE(p->isKinematic());
      EXPECT_TRUE(ColliderOn(p));
      EXPECT_EQ(p->transform()->parent(), level_->transform());
      EXPECT_TRUE(p->gameObject()->CompareTag("BrokenWall"));
    }
  }

  GameObject* level_ = nullptr;
  GameObject* building_ = nullptr;
  int coins_ = 0;
};

TEST_F(DestructionTest, IntactAtStartWithFrozenHiddenPieces) {
  Destruction* d = MakeFloor();
  // One body for the floor and four for its pieces.
  ASSERT_EQ(d->rigids.size(), 5u);
  EXPECT_EQ(d->rigids[0].get(), d->_rigidbody.get());
  ASSERT_EQ(d->renderers.size(), 5u);
  ExpectIntact(d);
  ASSERT_TRUE(d->src);
  EXPECT_EQ(d->src->clip->name, "crash");
  ASSERT_TRUE(d->psys);
  EXPECT_FALSE(d->psys->isEmitting());
  RunSeconds(1);
  for (Rigidbody* p : Pieces(d)) EXPECT_FLOAT_EQ(p->transform()->position().y, 5.0f);  // frozen, not falling
}

TEST_F(DestructionTest, BreakTwiceRepeatsTheReleaseAndTheSound) {
  Destruction* d = MakeFloor();
  // The play count may already be above zero, so only the difference from here is compared.
  const int64_t plays = AudioLog::plays();
  d->Break();
  ExpectBroken(d);
  EXPECT_EQ(AudioLog::plays(), plays + 1);
  EXPECT_TRUE(d->psys->isEmitting());
  RunSeconds(0.5f);
  for (Rigidbody* p : Pieces(d)) EXPECT_LT(p->transform()->position().y, 5.0f);  // falling
  // Clears the tag so that the second ExpectBroken can pass only if the second Break sets it
  // again.
  for (Rigidbody* p : Pieces(d)) p->gameObject()->SetTag("Untagged");
  d->Break();
  ExpectBroken(d);
  // A floor that is already broken does not return early: the second call plays the sound once
  // more.
  EXPECT_EQ(AudioLog::plays(), plays + 2);
}

TEST_F(DestructionTest, ExplosiveBreakThrowsPiecesAwayAndLeavesTheRoot) {
  Destruction* d = MakeFloor({0, 50, 0});
  d->BreakWithExplosiveForce({0, 50, 0}, 2000.0f, 10.0f);
  ExpectBroken(d);
  Tick(3);
  for (Rigidbody* p : Pieces(d)) {
    // The direction from the blast centre to the piece, flattened so that falling plays no part.
    // For P0 it starts near (-1, 0, -1) and normalizes to about (-0.71, 0, -0.71); the speed along
    // it must exceed 1.
    Vec3 out = p->transform()->position() - Vec3{0, 50, 0};
    out.y = 0;
    EXPECT_GT(Vec3::Dot(p->velocity(), out.normalized()), 1.0f) << p->gameObject()->name();
  }
  EXPECT_FLOAT_EQ(d->transform()->position().y, 50.0f);
}

TEST_F(DestructionTest, RobotContactBreaksInFullInPartOrNotAtAll) {
  struct Case {
    const char* what;
    bool breakable, robotTest, onCollision, robot;
    float speed;
    // Also the expected coin count, since a full break by a robot earns exactly one.
    int full;      // 1: full break
    int released;  // pieces freed by a partial break
    float radius;
  };
  for (const Case& c : {
           // The first three cases step the speed down past the limit: 1.5 is above it, 1.0 only
           // equals it and frees the piece at the hit, and 0.2 frees none. The others use 5.0, far
           // above the limit, so the flags and the robot tag alone decide.
           Case{"above velocityToBreak", true, false, true, true, 1.5f, 1, 4, 0},
           Case{"exactly velocityToBreak is partial", true, false, true, true, 1.0f, 0, 1, 0.3f},
           Case{"0.2 of it does nothing", true, false, true, true, 0.2f, 0, 0, 0},
           Case{"not breakable", false, false, true, true, 5.0f, 0, 0, 0},
           Case{"not a robot", true, false, true, false, 5.0f, 0, 0, 0},
           Case{"breakOnCollision off", true, false, false, true, 5.0f, 0, 0, 0},
           Case{"robot test counts without breakOnCollision", false, true, false, true, 5.0f, 1, 4, 0},
       }) {
    SCOPED_TRACE(c.what);
    coins_ = 0;
    Destruction* d = MakeFloor();
    d->isBreakable = c.breakable;
    d->isRobotTest = c.robotTest;
    d->breakOnCollision = c.onCollision;
    GameObject* other = c.robot ? Robot() : Create("Car");
    // The hit lands on the corner piece P3 at (+1, +1).
    d->OnCollisionEnter(Hit(other, {0, 0, c.speed}, {1, 5, 1}));
    EXPECT_EQ(coins_, c.full);
    if (c.full) {
      ExpectBroken(d);
    } else {
      EXPECT_TRUE(d->renderers[0]->enabled());
      int freed = 0;
      for (Rigidbody* p : Pieces(d)) {
        freed += !p->isKinematic();
        // Both switches move together: a freed piece collides, and one still held does not.
        EXPECT_EQ(ColliderOn(p), !p->isKinematic());
        // A partial break leaves even the freed piece under the floor; only a full break moves
        // pieces to the level root.
        EXPECT_EQ(p->transform()->parent(), d->transform());
      }
      EXPECT_EQ(freed, c.released);
      if (c.released) {
        // The hit at (1, 5, 1) is the centre of P3, as the floor is at (0, 5, 0). A sphere of
        // radius 0.3 spans x and z from 0.7 to 1.3, inside P3's box of 0.05 to 1.95, so it touches
        // no neighbour.
        EXPECT_FALSE(Pieces(d)[3]->isKinematic());
        EXPECT_NEAR(d->sphereRadius, c.radius, 1e-5f);
        EXPECT_EQ(d->spherePoint, Vec3(1, 5, 1));
      }
    }
    // Both go before the next case, which puts its floor at the same place.
    scene().DestroyImmediate(other);
    scene().DestroyImmediate(d->gameObject());
  }
}

TEST_F(DestructionTest, FlyingRobotBreaksABreakableFloorThroughThePhysicsStep) {
  Destruction* d = MakeFloor();
  d->ActivateBreakable();
  GameObject* robot = Robot();
  robot->transform()->SetPosition({0, 7, 0});
  robot->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
  auto* rb = robot->AddComponent<Rigidbody>();
  // Without gravity the speed stays at 12. The robot's underside starts at 6.5 and the floor's top
  // is at 5.5, so contact comes after about 0.08 s, well inside the 0.3 s run.
  rb->SetUseGravity(false);
  rb->SetVelocity({0, -12, 0});
  RunSeconds(0.3f);
  EXPECT_EQ(coins_, 1);
  ExpectBroken(d);
}

TEST_F(DestructionTest, ExplodingRobotBreakUsesTheFloorsOwnForce) {
  Destruction* d = MakeFloor({0, 50, 0});
  d->isBreakable = true;
  d->shouldExplode = true;
  // Set on the floor itself: the collision below carries only a speed and a point, so the strength
  // of the blast has to come from here.
  d->explodeForce = 2000;
  d->explodeRange = 10;
  GameObject* robot = Robot();
  d->OnCollisionEnter(Hit(robot, {0, 3, 0}, {0, 50, 0}));
  Tick(2);
  EXPECT_EQ(coins_, 1);
  for (Rigidbody* p : Pieces(d)) {
    const Vec3 v = p->velocity();
    // Only sideways speed counts, because gravity alone would give the pieces a downward one.
    EXPECT_GT(Vec3(v.x, 0, v.z).magnitude(), 1.0f);
  }
}

TEST_F(DestructionTest, BreakableFloorBreaksOnceNothingHoldsItUp) {
  struct Case {
    const char* what;
    bool breakable, support, trigger;
    bool breaks;
  };
  for (const Case& c : {Case{"supported", true, true, false, false}, Case{"trigger below holds it", true, true, true, false},
                        Case{"nothing below", true, false, false, true}, Case{"not breakable", false, false, false, false}}) {
    SCOPED_TRACE(c.what);
    GameObject* below = nullptr;
    if (c.support) {
      below = Create("Below");
      // That distance of 1 is within the raycastLength of 2 given in the JSON, so the box is found
      // as support.
      below->transform()->SetPosition({0, 3.5f, 0});  // top at 4: 1 below the floor's centre
      auto* box = below->AddComponent<BoxCollider>();
      box->SetSize({4, 1, 4});
      box->SetIsTrigger(c.trigger);
    }
    Destruction* d = MakeFloor();
    // Both flags are set after the floor has started, so the support check acts in the two ticks
    // that follow.
    d->isBreakable = c.breakable;
    d->breakOnNoSupports = true;
    Tick(2);
    EXPECT_EQ(d->renderers[0]->enabled(), !c.breaks);
    EXPECT_EQ(!Pieces(d)[0]->isKinematic(), c.breaks);
    if (below) scene().DestroyImmediate(below);
    scene().DestroyImmediate(d->gameObject());
    // A broken floor's pieces now belong to the level, so destroying the floor does not take them
    // along. The loop walks a separate list, as each destroy changes the level's own children.
    for (Transform* t : ChildList(level_->transform()->children())) scene().DestroyImmediate(t->gameObject());
  }
}

TEST_F(DestructionTest, SupportLostLaterBreaksTheFloorThen) {
  GameObject* below = Create("Below");
  below->transform()->SetPosition({0, 3.5f, 0});
  below->AddComponent<BoxCollider>()->SetSize({4, 1, 4});
  Destruction* d = MakeFloor();
  d->ActivateBreakable();
  d->breakOnNoSupports = true;
  // The floor must first stand through a few ticks with its support in place, so the later break
  // can only come from losing it.
  Tick(3);
  ExpectIntact(d);
  scene().DestroyImmediate(below);
  // One tick is enough for the floor to notice that the support has gone.
  Tick();
  ExpectBroken(d);
}

TEST_F(DestructionTest, FloorThatStartsBrokenShowsItsPiecesOnceBreakable) {
  std::string json = kFloor;
  // startBroken has to be in the JSON because MakeFloor runs the start before it returns. 18 is
  // the length of the text being replaced.
  json.replace(json.find("\"raycastLength\": 2"), 18, "\"raycastLength\": 2, \"startBroken\": true");
  Destruction* d = MakeFloor({0, 5, 0}, json.c_str());
  EXPECT_FALSE(d->together);
  EXPECT_TRUE(d->renderers[0]->enabled());  // released but still hidden
  for (Rigidbody* p : Pieces(d)) EXPECT_FALSE(p->isKinematic());
  // Being breakable lets the next tick finish the break: the whole floor is hidden, the pieces
  // show, and all move to the level root.
  d->ChangeIsBreakable(true);
  Tick();
  ExpectBroken(d);
}

TEST_F(DestructionTest, SoundWithoutClipsIsAnErrorAtStart) {
  // Must exist before MakeFloor, as the error is logged during the tick inside it.
  LogCapture log;
  std::string json = kFloor;
  // 34 is the length of the whole clips array, so the replacement leaves valid JSON with an empty
  // list.
  json.replace(json.find("[{\"name\": \"crash\", \"length\": 0.6}]"), 34, "[]");
  MakeFloor({0, 5, 0}, json.c_str());
  EXPECT_TRUE(log.Contains("soundOnBreak is set but clips is empty", LogLevel::Error));
}

TEST_F(DestructionTest, WithoutALevelBrokenPiecesGoToTheSceneRoot) {
  // Cleared after the constructor set it and before the break, so the floor meets an unset link
  // and the pieces end up with no parent.
  CityLinks::levelRoot = nullptr;
  Destruction* d = MakeFloor();
  d->Break();
  for (Rigidbody* p : Pieces(d)) EXPECT_EQ(p->transform()->parent(), nullptr);
}

}  // namespace
}  // namespace cr::test
