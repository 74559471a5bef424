// Hittable objects: the size rule, what a hit does to the body, the brake of a too-big vehicle,
// the throw, chain hits between objects, and the clean-up zone.

#include <gtest/gtest.h>

#include "HittablesFixture.h"
#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "destructibles/OptimizerScript.h"
#include "platform/base/Random.h"
#include "platform/kinds/Animator.h"

namespace cr::test {
namespace {

using DT = DestructableType;

// Objects made by MakeHittable or from shipped templates get their start from Step, and then a
// test hits, throws or moves them and checks the answer, the body and the PhysicsEffect event. The
// Step must come first, because start is what copies the kind's size window from the fixture's
// controller. Sizes in the tests are picked against those windows: car 4..12, truck 8..20, box
// 1..6, person 0..5, passive prop 1..10.
class DestructableTest : public HittablesFixture {
 protected:
  // Counts PhysicsEffect calls and remembers the last arguments.
  struct Effects {
    int count = 0;
    Vec3 dir;
    float force = 0.0f;
  };
  // The listener holds the counter by reference, so the Effects object must outlive the last event
  // the hittable can fire.
  void Listen(Destructable* d, Effects& e) {
    d->PhysicsEffect.AddUnownedListener([&e](Vec3 dir, float force) {
      ++e.count;
      e.dir = dir;
      e.force = force;
    });
  }
};

TEST_F(DestructableTest, StartTakesTheKindsWindowAndMakesActiveObjectsWeightless) {
  Destructable* car = MakeHittable(DT::Car, {0, 0, 0});
  Destructable* prop = MakeHittable(DT::Passive, {5, 0, 0}, /*passive=*/true);
  car->minMaxSize = {99, 99};  // per-object values are overwritten
  // Start runs inside this step and replaces the car's 99..99 with the controller's 4..12.
  Step();
  EXPECT_EQ(car->minMaxSize, (Vec2{4, 12}));
  EXPECT_EQ(prop->minMaxSize, (Vec2{1, 10}));
  EXPECT_FLOAT_EQ(car->rb->mass(), 1e-12f);
  EXPECT_FLOAT_EQ(prop->rb->mass(), 1.0f);
}

TEST_F(DestructableTest, HitRuleBySizeAndKind) {
  struct Case {
    const char* what;
    DT type;
    bool passive;
    float size;
    float result;
    bool breaks;
    bool freed;  // body dynamic with gravity, collider solid
  };
  // The lower bound is exclusive and the upper one inclusive: a car at 4 answers -1, at 4.01 and
  // at 12 it answers its sizeAddition of 1.5, and at 12.5 it breaks for 0. Only the car and truck
  // rows answer -1 when too big; a box at its bound of 1 answers 0 and stays whole.
  const Case cases[] = {
      {"car at its lower bound crashes the player", DT::Car, false, 4.0f, -1.0f, false, false},
      {"truck at its lower bound crashes the player", DT::Truck, false, 8.0f, -1.0f, false, false},
      {"car just above the lower bound", DT::Car, false, 4.01f, 1.5f, true, true},
      {"car at its upper bound still grows", DT::Car, false, 12.0f, 1.5f, true, true},
      {"car above its upper bound breaks without growth", DT::Car, false, 12.5f, 0.0f, true, true},
      {"box at its lower bound: nothing", DT::AirConditioner, false, 1.0f, 0.0f, false, false},
      {"box inside its window", DT::AirConditioner, false, 3.0f, 1.5f, true, true},
      {"person at its lower bound: nothing", DT::Human, false, 0.0f, 0.0f, false, false},
      {"person hit keeps its body", DT::Human, false, 2.0f, 1.5f, true, false},
      {"passive prop hit keeps its body", DT::Passive, true, 2.0f, 1.5f, true, false},
      {"active prop is freed", DT::Passive, false, 2.0f, 1.5f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Destructable* d = MakeHittable(c.type, {0, 50, 0}, c.passive);
    Effects e;
    Listen(d, e);
    Step();
    EXPECT_FLOAT_EQ(d->Hit({1, 0, 0}, c.size), c.result);
    EXPECT_EQ(d->isHit, c.breaks);
    EXPECT_EQ(e.count, c.breaks ? 1 : 0);
    if (c.breaks) {
      EXPECT_EQ(e.dir, (Vec3{1, 0, 0}));
      EXPECT_FLOAT_EQ(e.force, c.size);  // the hit force is the size
    }
    // A freed body changes in three ways together: no longer kinematic, pulled by gravity, and
    // solid instead of a trigger. Breaking alone does not imply this, as the person and passive
    // prop rows show.
    EXPECT_EQ(d->rb->isKinematic(), !c.freed);
    EXPECT_EQ(d->rb->useGravity(), c.freed);
    EXPECT_EQ(d->GetComponent<BoxCollider>()->isTrigger(), !c.freed);
    // Cases share one spot, so each object goes before the next is made. It also has to go while
    // the counter its listener refers to is still alive.
    scene().DestroyImmediate(d->gameObject());
  }
}

TEST_F(DestructableTest, SecondHitFiresNothingButStillAnswersTheSizeTest) {
  Destructable* car = MakeHittable(DT::Car, {0, 0, 0});
  Effects e;
  Listen(car, e);
  Step();
  // The return value is worked out afresh from the size on each call: 5 lies inside 4..12, 3 is
  // too small and 13 is past the top. Only the first call breaks the car, so the event count stays
  // at 1.
  EXPECT_FLOAT_EQ(car->Hit({0, 0, 1}, 5.0f), 1.5f);
  EXPECT_FLOAT_EQ(car->Hit({0, 0, 1}, 5.0f), 1.5f);
  EXPECT_FLOAT_EQ(car->Hit({0, 0, 1}, 3.0f), -1.0f);
  EXPECT_FLOAT_EQ(car->Hit({0, 0, 1}, 13.0f), 0.0f);
  EXPECT_EQ(e.count, 1);
}

TEST_F(DestructableTest, TooBigVehicleBrakesToRestInHalfASecond) {
  Destructable* car = MakeHittable(DT::Car, {0, 100, 0});
  Step();
  // MakeHittable leaves the body kinematic, so it has to be released before it can carry a
  // velocity. Gravity stays off, which lets the final speed check see the brake alone.
  car->rb->SetIsKinematic(false);  // a driving vehicle
  car->rb->SetVelocity({0, 0, 10});
  ASSERT_FLOAT_EQ(car->Hit({0, 0, 1}, 2.0f), -1.0f);
  Step(12);  // 0.24 s
  const float mid = car->rb->velocity().z;
  EXPECT_GT(mid, 0.0f);
  EXPECT_LT(mid, 10.0f);
  // 12 + 14 steps of 0.02 s make 0.52 s, just past the end of the brake.
  Step(14);  // past 0.5 s
  EXPECT_NEAR(car->rb->velocity().magnitude(), 0.0f, 1e-4f);
  EXPECT_FALSE(car->isHit);
}

TEST_F(DestructableTest, ThrowDrawsInOrderAndScalesByForce) {
  GameObject* great = Create("Great");
  GameObject* grand = Create("Grand", great->transform());
  GameObject* parent = Create("Parent", grand->transform());
  Destructable* d = MakeHittable(DT::AirConditioner, {3, 40, 7});
  d->transform()->SetParent(parent->transform());
  d->transform()->SetRotation(Quat::Euler({0, 90, 0}));  // forward is world x
  d->forceMultiplier = 2.0f;
  d->forceSizeRatio = 0.5f;
  // MakeHittable attaches no throw of its own, so the event is wired to PhysicsThrow here.
  d->PhysicsEffect.AddUnownedListener([d](Vec3 dir, float force) { d->PhysicsThrow(dir, force); });
  Step();

  // The same seed is used twice: once to record the expected draws, once for the throw itself.
  // Separate declarators are evaluated left to right, so the draws keep their order; adding,
  // dropping or swapping a draw in the throw breaks the match.
  Random::InitState(77);
  const float a = Random::Range(5.0f, 10.0f), b = Random::Range(2.0f, 8.0f), c = Random::Range(-3.0f, 10.0f);
  const float sx = Random::Range(-40.0f, 40.0f), sy = Random::Range(-40.0f, 40.0f), sz = Random::Range(-40.0f, 40.0f);
  Random::InitState(77);
  d->Hit({0, -1, 0}, 3.0f);  // inside the box window: force 3

  const float k = (1.0f + (3.0f - 1.0f) * 0.5f) * 2.0f;  // 4
  const Vec3 v = d->rb->velocity();
  // The first draw goes along the object's forward, now world x, the second sideways along z and
  // the third up. With a factor of 4, a first draw of 5..10 gives 20..40. The downward hit
  // direction adds nothing.
  EXPECT_NEAR(v.x, a * k, 1e-4f);
  EXPECT_NEAR(v.y, c * k, 1e-4f);
  EXPECT_NEAR(v.z, b * k, 1e-4f);
  const Vec3 w = d->rb->angularVelocity();
  // Spin takes the draws as they are, without the force factor.
  EXPECT_FLOAT_EQ(w.x, sx);
  EXPECT_FLOAT_EQ(w.y, sy);
  EXPECT_FLOAT_EQ(w.z, sz);
  // The object moves up to the parent of its grandparent and keeps its world position.
  EXPECT_EQ(d->transform()->parent(), great->transform());
  EXPECT_NEAR(Vec3::Distance(d->transform()->position(), {3, 40, 7}), 0.0f, 1e-4f);
}

TEST_F(DestructableTest, ThrowWithoutGrandparentGoesToTheLevelRootOrTheSceneRoot) {
  GameObject* levelGo = Create("Level");
  levelGo->SetActive(false);  // its start is not under test
  LevelManager::_currentLevel = levelGo->AddComponent<LevelScript>();
  GameObject* parent = Create("Parent");
  Destructable* under = MakeHittable(DT::AirConditioner, {0, 0, 0});
  under->transform()->SetParent(parent->transform());
  Destructable* top = MakeHittable(DT::AirConditioner, {5, 0, 0});
  Step();
  // One object has a parent but nothing above it, the other has no parent at all; both fall back
  // to the level's transform.
  under->PhysicsThrow({}, 1.0f);
  top->PhysicsThrow({}, 1.0f);
  EXPECT_EQ(under->transform()->parent(), levelGo->transform());
  EXPECT_EQ(top->transform()->parent(), levelGo->transform());

  LevelManager::_currentLevel = nullptr;
  Destructable* alone = MakeHittable(DT::AirConditioner, {9, 0, 0});
  Step();
  alone->PhysicsThrow({}, 1.0f);
  EXPECT_EQ(alone->transform()->parent(), nullptr);
}

TEST_F(DestructableTest, FlyingObjectSetsOffAnotherWithForceTwo) {
  Destructable* flying = MakeHittable(DT::Car, {0, 100, 0});
  Destructable* truck = MakeHittable(DT::Truck, {20, 100, 0});  // far beyond the player's size
  Effects e;
  Listen(truck, e);
  Step();
  flying->Hit({0, 0, 1}, 5.0f);  // now solid and free
  flying->rb->SetUseGravity(false);
  // Half a unit apart, the two boxes overlap, which starts the contact on the next step.
  flying->transform()->SetPosition({20.5f, 100, 0});
  Step();
  EXPECT_TRUE(truck->isHit);
  EXPECT_EQ(e.count, 1);
  // A chain hit skips the size window, since the truck breaks although 2 is below its bound of 8.
  // The force is a fixed 2, not the 5 that freed the car.
  EXPECT_FLOAT_EQ(e.force, 2.0f);
  EXPECT_NEAR(e.dir.x, -0.5f, 1e-3f);  // other position minus own
}

TEST_F(DestructableTest, CleanUpZoneSwitchesOffSmallKindsAndBrokenWallOnlyWhileOn) {
  for (bool zoneOn : {true, false}) {
    SCOPED_TRACE(zoneOn ? "zone on" : "zone off");
    GameObject* zone = Create("Optimizer");
    auto* zoneBody = zone->AddComponent<Rigidbody>();
    zoneBody->SetIsKinematic(true);
    auto* optimizer = zone->AddComponent<OptimizerScript>();
    GameObject* floor = Create("Floor", zone->transform());
    floor->SetTag("Optimizer");
    auto* box = floor->AddComponent<BoxCollider>();
    box->SetIsTrigger(true);
    box->SetSize({100, 4, 100});
    optimizer->_optimizationColliders = {box};
    optimizer->SetOptimisation(zoneOn);

    struct Kind {
      DT type;
      bool vanishes;
    };
    std::vector<std::pair<Destructable*, bool>> made;
    float x = -40.0f;
    for (Kind k : {Kind{DT::Car, false}, Kind{DT::Truck, false}, Kind{DT::AirConditioner, true},
                   Kind{DT::Human, true}, Kind{DT::Passive, true}}) {
      // The zone box is 4 high around y 0, so it reaches up to 2. Objects made at 4.5 start clear
      // of it.
      made.emplace_back(MakeHittable(k.type, {x, 4.5f, 0}), k.vanishes && zoneOn);
      x += 10.0f;
    }
    auto piece = [&](const char* tag, float px) {
      GameObject* p = Create("Piece");
      if (*tag) p->SetTag(tag);
      p->transform()->SetPosition({px, 0, 20});
      p->AddComponent<Rigidbody>()->SetUseGravity(false);
      p->AddComponent<BoxCollider>();
      return p;
    };
    GameObject* broken = piece("BrokenWall", 0);
    GameObject* other = piece("", 10);
    Step();
    // Still objects never meet: they arrive in the zone moving, as thrown or pulled ones do.
    for (auto& [d, _] : made) d->transform()->SetPosition(d->transform()->position() + Vec3{0, -4.5f, 0});
    Step(2);
    for (auto& [d, vanishes] : made) {
      SCOPED_TRACE(ToString(d->destructableType));
      EXPECT_EQ(d->gameObject()->activeSelf(), !vanishes);
    }
    EXPECT_EQ(broken->activeSelf(), !zoneOn);
    EXPECT_TRUE(other->activeSelf());

    // Everything is removed so that the zone-off pass does not meet the first pass's zone or
    // objects.
    scene().DestroyImmediate(zone);
    for (auto& [d, _] : made) scene().DestroyImmediate(d->gameObject());
    scene().DestroyImmediate(broken);
    scene().DestroyImmediate(other);
  }
}

TEST_F(DestructableTest, ShippedTemplatesWireTheirHits) {
  auto make = [&](const char* name, Vec3 at) {
    return Instantiate(LoadTemplate(name), at, Quat::identity())->GetComponent<Destructable>();
  };
  Destructable* person = make("templates/destructibles/Human", {0, 0, 0});
  Destructable* tree = make("templates/destructibles/Tree", {10, 0, 0});
  Destructable* box = make("templates/destructibles/ACBox", {20, 0, 0});
  Destructable* hydrant = make("templates/destructibles/Hydrant", {30, 0, 0});
  // The handle is taken before the hit because the hydrant destroys itself during it; a Ref then
  // reads as empty where a raw pointer would dangle.
  Ref<GameObject> hydrantGo = hydrant->gameObject();
  Step();
  EXPECT_TRUE(person->GetComponentInChildren<Animator>()->IsInState("Balcony"));

  person->Hit({1, 0, 0}, 2.0f);
  EXPECT_EQ(person->gameObject()->layer(), LayerMask::NameToLayer("Pullable"));
  // A bare person from the fixture keeps its kinematic body when hit, so this release comes from
  // what the template wires to the event.
  EXPECT_FALSE(person->rb->isKinematic());
  EXPECT_TRUE(person->GetComponentInChildren<Animator>()->IsInState("Falling"));

  tree->Hit({1, 0, 0}, 2.0f);
  // The tree turns to face along the hit direction.
  EXPECT_NEAR(Vec3::Distance(tree->transform()->forward(), {1, 0, 0}), 0.0f, 1e-4f);
  EXPECT_TRUE(tree->GetComponentInChildren<Animator>()->IsInState("Destruct"));
  EXPECT_TRUE(tree->rb->isKinematic());  // passive

  box->Hit({1, 0, 0}, 3.0f);
  EXPECT_FALSE(box->rb->isKinematic());
  EXPECT_GT(box->rb->velocity().magnitude(), 0.0f);

  hydrant->Hit({1, 0, 0}, 2.0f);
  EXPECT_FALSE(hydrantGo.get());  // gone at once
}

}  // namespace
}  // namespace cr::test
