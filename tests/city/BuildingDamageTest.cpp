// A building under the player: the sink and tilt of climbing and the carry velocity they give, the
// push of a jump off its wall (and a second push replacing the first), and its collapse.

#include <gtest/gtest.h>

#include <cmath>

#include "CityFixture.h"
#include "city/BuildingScript.h"
#include "city/CityLinks.h"
#include "city/Destruction.h"
#include "platform/kinds/ParticleSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/Time.h"

namespace cr::test {
namespace {

constexpr float kEps = 1e-4f;
constexpr float kDeg = 3.14159265358979f / 180.0f;

class BuildingDamageTest : public CityFixture {
 protected:
  // The hook tells a building where its floors go when it breaks; the destruction test checks that
  // they end up under this object.
  BuildingDamageTest() {
    level_ = Create("Level");
    Ref<Transform> root = level_->transform();
    CityLinks::levelRoot = [root] { return root.get(); };
  }
  // 20 wide, 20 deep, `floors` floors of 4 at the origin; started.
  BuildingScript* Make(int floors = 5) {
    // The multipliers are set to distinct round values so that the expected numbers below can be
    // worked out by hand. The size is set before the Tick, which starts the component.
    GameObject* go = Instantiate(LoadTemplate("templates/city/Building"), Vec3::zero(), Quat::identity());
    auto* b = go->GetComponent<BuildingScript>();
    b->SetBuilding(floors, 20, 20, false, 0.2f);
    b->collapseMultiplier = 0.5f;
    b->rotateMultiplier = 2.0f;
    b->pushRotateMultiplier = 3.0f;
    b->pushDescendMultiplier = 0.25f;
    b->pushTimeMultiplier = 2.0f;
    Tick();
    return b;
  }
  // A bare transform is enough, because the player's size is passed to the building's methods as
  // an argument.
  Transform* Player(Vec3 at) {
    GameObject* p = Create("Player");
    p->transform()->SetPosition(at);
    return p->transform();
  }
  GameObject* level_ = nullptr;
};

// The expected carry is worked out independently: take the point where the player stands, move it
// as the building moves in one frame, and divide the shift by the frame time.
TEST_F(BuildingDamageTest, ClimbingSinksAndTiltsAwayAndCarriesThePlayer) {
  struct Case {
    const char* what;
    Vec3 player;
    int side;  // 0: about x (front), +-1: about z
  };
  // The building is 20 wide about the origin, so its sides lie at x = 10 and x = -10. A player
  // must be beyond one of them to count as being on a side face.
  for (const Case& c : {Case{"front face", {3, 10, -11}, 0}, Case{"right face", {11, 8, 2}, 1},
                        Case{"left face", {-11, 8, 2}, -1}, Case{"exactly at the edge counts as front", {10, 8, -11}, 0}}) {
    SCOPED_TRACE(c.what);
    BuildingScript* b = Make();
    Transform* body = b->body();
    const Vec3 bodyBefore = body->position();
    // DamageBuilding is called directly rather than from a Tick, so the frame time it scales by
    // has to be set here.
    Time::deltaTime = 0.02f;
    const float size = 2.0f;
    const Vec3 carry = b->DamageBuilding(Player(c.player), size);
    const float d = 0.5f * size * 0.02f;           // 0.02 down
    const float angle = 2.0f * size * 0.02f;       // 0.08 degrees
    // The sink comes first and the turn is applied to the lowered point q; the other order would
    // give a slightly different result.
    const Vec3 p = c.player, q = p + Vec3{0, -d, 0};
    Vec3 turned;
    if (c.side == 0) {  // about +x: +y towards +z
      const float a = angle * kDeg;
      turned = {q.x, q.y * std::cos(a) - q.z * std::sin(a), q.y * std::sin(a) + q.z * std::cos(a)};
      EXPECT_GT(body->up().z, 0.0f);
    } else {  // about +z by side x angle: +y towards -x
      const float a = static_cast<float>(c.side) * angle * kDeg;
      turned = {q.x * std::cos(a) - q.y * std::sin(a), q.x * std::sin(a) + q.y * std::cos(a), q.z};
      EXPECT_LT(body->up().x * static_cast<float>(c.side), 0.0f);  // away from the player
    }
    // For the front face, the point (3, 10, -11) sinks 0.02 and turns 0.08 degrees, which shifts
    // it by about -0.0047 in y and 0.0139 in z. Over 0.02 s that is a carry of roughly (0, -0.23,
    // 0.70).
    const Vec3 want = (turned - p) / 0.02f;
    EXPECT_NEAR(carry.x, want.x, 1e-2f);
    EXPECT_NEAR(carry.y, want.y, 1e-2f);
    EXPECT_NEAR(carry.z, want.z, 1e-2f);
    // The y of the up vector is the cosine of the tilt. It is capped at 1 because rounding could
    // push it just above, where acos gives NaN.
    EXPECT_NEAR(std::acos(std::min(1.0f, body->up().y)) / kDeg, angle, 1e-3f);
    // The body's centre turns about the root and sinks.
    EXPECT_LT(body->position().y, bodyBefore.y - d + 1e-3f);
    // Each case needs an upright building of its own, as tilt and sink stay on the body.
    scene().DestroyImmediate(b->gameObject());
  }
}

// The flag is set by hand, without a collapse, so the zero results come from the flag alone.
TEST_F(BuildingDamageTest, DestroyedBuildingTakesNoDamageAndNoPush) {
  BuildingScript* b = Make();
  b->isDestroyed = true;
  const Vec3 before = b->body()->position();
  Time::deltaTime = 0.02f;
  EXPECT_EQ(b->DamageBuilding(Player({0, 10, -11}), 3), Vec3::zero());
  b->PushBuilding(Player({0, 10, -11}), {0, 5, 5}, 8);
  EXPECT_FALSE(b->currentlyMoving());
  EXPECT_EQ(b->body()->position(), before);
  EXPECT_FLOAT_EQ(b->DestroyBuilding({}, 10, 10), 0.0f);
}

TEST_F(BuildingDamageTest, PushNeedsSizeFourAndStopsAfterItsTime) {
  BuildingScript* b = Make(5);  // 20 high
  std::vector<std::array<float, 4>> shakes;
  CityLinks::shakeCamera = [&](float m, float r, float in, float out) { shakes.push_back({m, r, in, out}); };
  Transform* player = Player({0, 10, -11});  // half way up the front: a = 0.5
  b->PushBuilding(player, {0, 5, 6}, 3.99f);
  EXPECT_FALSE(b->currentlyMoving());
  EXPECT_TRUE(shakes.empty());

  // The height share 10 / 20 = 0.5 times pushTimeMultiplier 2 gives 1 second of movement. With a
  // zero axis the building sinks but has nothing to tilt about.
  b->PushBuilding(player, {0, 5, 6}, 4.0f);
  EXPECT_TRUE(b->currentlyMoving());
  // k = norm(11, 0, 0) = +x; j = norm(-6, 0, 0) = -x: the axis falls back to zero.
  EXPECT_FLOAT_EQ(b->pushTime, 1.0f);
  EXPECT_FLOAT_EQ(b->descendSpeed, 5.0f * 4.0f * 0.25f);
  // One entry only: the push refused for size must not have shaken the camera either.
  ASSERT_EQ(shakes.size(), 1u);
  EXPECT_FLOAT_EQ(shakes[0][0], 2.5f);
  EXPECT_FLOAT_EQ(shakes[0][1], 1.0f);
  EXPECT_FLOAT_EQ(shakes[0][2], 0.1f);
  EXPECT_FLOAT_EQ(shakes[0][3], 0.8f);
  const float y0 = b->body()->position().y;
  RunSeconds(0.5f);
  EXPECT_TRUE(b->currentlyMoving());
  EXPECT_LT(b->body()->position().y, y0);  // sinking while the speed decays
  EXPECT_LT(b->descendSpeed, 5.0f);
  // 1.1 s have now passed in total, beyond the push time of 1 s.
  RunSeconds(0.6f);
  EXPECT_FALSE(b->currentlyMoving());
  const Vec3 still = b->body()->position();
  b->descendSpeed = 3;  // not moving: speeds alone do nothing
  Tick(5);
  EXPECT_EQ(b->body()->position(), still);
}

TEST_F(BuildingDamageTest, PushTiltsAboutTheAxisBetweenPlayerAndJump) {
  BuildingScript* b = Make(5);
  // Player on the right face at 3/4 of the height, jumping out along +x and forward.
  b->PushBuilding(Player({11, 15, 0}), {4, 6, 4}, 5.0f);
  // k = norm(-0, 0, 11) = +z; j = norm(-4, 0, 4); axis = norm(k + j).
  const Vec3 j = Vec3{-4, 0, 4}.normalized();
  // Both directions are horizontal vectors turned a quarter, (x, z) becoming (-z, x), and the axis
  // halves the angle between them: here about (-0.38, 0, 0.92).
  const Vec3 axis = (Vec3{0, 0, 1} + j).normalized();
  EXPECT_NEAR(b->rotationAxis.x, axis.x, kEps);
  EXPECT_NEAR(b->rotationAxis.z, axis.z, kEps);
  const Vec3 perp{axis.z, 0, -axis.x};
  // Only the part of the jump at right angles to the axis tilts the building, and its upward part
  // drops out because perp is horizontal. Here s is about 5.23, so the rotate speed is 0.75 x 5.23
  // x 3, about 11.8.
  const float s = std::fabs(Vec3::Dot(Vec3{4, 6, 4}, perp));
  EXPECT_NEAR(b->rotateSpeed, 0.75f * s * 3.0f, 1e-3f);
  EXPECT_NEAR(b->pushTime, 1.5f, kEps);
  Tick(10);
  EXPECT_LT(b->body()->up().y, 1.0f - 1e-6f);  // it has turned
}

// The first push would stop at 1.0 s, while the second, given at 0.6 s, runs until 2.1 s. The
// checks at 1.3 s and 2.3 s fall on either side of that, so a stop left over from the first push
// would show.
TEST_F(BuildingDamageTest, SecondPushReplacesTheFirstAndItsStop) {
  BuildingScript* b = Make(5);
  b->PushBuilding(Player({0, 10, -11}), {0, 5, 6}, 4.0f);  // 1 s
  RunSeconds(0.6f);
  b->PushBuilding(Player({0, 15, -11}), {0, 5, 6}, 4.0f);  // 1.5 s from now
  // The speed is set afresh, not added to what the first push left.
  EXPECT_FLOAT_EQ(b->descendSpeed, 5.0f);
  RunSeconds(0.7f);  // past the first push's stop
  EXPECT_TRUE(b->currentlyMoving());
  EXPECT_GT(b->descendSpeed, 0.0f);
  RunSeconds(1.0f);
  EXPECT_FALSE(b->currentlyMoving());
}

// Time and tilt scale with the height climbed, but the sinking speed does not: it is 5 here as it
// is half way up.
TEST_F(BuildingDamageTest, ZeroHeightPushHasZeroTimeButSinks) {
  BuildingScript* b = Make(5);
  b->PushBuilding(Player({0, 0, -11}), {0, 5, 6}, 4.0f);
  EXPECT_FLOAT_EQ(b->pushTime, 0.0f);
  EXPECT_FLOAT_EQ(b->rotateSpeed, 0.0f);
  EXPECT_FLOAT_EQ(b->descendSpeed, 5.0f);
  Tick(2);
  EXPECT_FALSE(b->currentlyMoving());
}

TEST_F(BuildingDamageTest, BigPlayerThrowsDustScaledWithItsSize) {
  BuildingScript* b = Make(5);
  GameObject* dust = Create("BuildingDown");
  GameObject* holder = Create("Holder", dust->transform());
  GameObject* emitter = Create("Emitter", holder->transform());
  auto* ps = emitter->AddComponent<ParticleSystem>();
  // Two bursts, so that the burst count shows as a factor in the expected particle count.
  ps->bursts = {ParticleBurst{}, ParticleBurst{}};
  Vec3 spawnedAt{-1, -1, -1};
  CityLinks::spawnBuildingDown = [&](Vec3 at) {
    spawnedAt = at;
    return dust;
  };
  float size = 6.0f;
  // The hook reads the local by reference, so raising size below changes what the building is
  // told.
  CityLinks::playerCurrentSize = [&] { return size; };
  b->PushBuilding(Player({0, 10, -11}), {0, 5, 6}, 6.0f);
  // The marker position is unchanged, which means that no dust was spawned.
  EXPECT_EQ(spawnedAt, Vec3(-1, -1, -1));  // 6 is not above the limit
  size = 6.5f;
  b->PushBuilding(Player({0, 10, -11}), {0, 5, 6}, 6.5f);
  EXPECT_EQ(spawnedAt, Vec3::zero());
  EXPECT_EQ(ps->GetBurst(0).count, 13 * 20);  // trunc(6.5 x 2 bursts) x 20
  EXPECT_FLOAT_EQ(ps->GetBurst(0).time, 0.0f);
}

TEST_F(BuildingDamageTest, DestructionBreaksEveryFloorOnceAndPaysAThirdOfTheFloors) {
  struct Case {
    int floors;
    float result;
  };
  for (const Case& c : {Case{12, 4.0f}, Case{1, 1.0f / 3.0f}}) {
    SCOPED_TRACE(c.floors);
    BuildingScript* b = Make(c.floors);
    int hits = 0;
    // The whole building is reported once, however many floors it has, hence the single hit for 12
    // floors as well as for one.
    CityLinks::hitDestructables = [&](GameObject* root, Vec3 dir, float size) {
      ++hits;
      EXPECT_EQ(root, b->gameObject());
      EXPECT_EQ(dir, Vec3::down());
      EXPECT_FLOAT_EQ(size, 3.0f);
    };
    // Without this, an empty floor list would let the loops below pass without checking anything.
    ASSERT_EQ(static_cast<int>(b->floors.size()), c.floors);
    EXPECT_FLOAT_EQ(b->DestroyBuilding({0, 2, -15}, 200, 30), c.result);
    EXPECT_FALSE(b->body()->gameObject()->GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(b->enabled());
    EXPECT_EQ(hits, 1);
    for (auto& f : b->floors) {
      EXPECT_FALSE(f->renderers[0]->enabled());
      EXPECT_EQ(f->transform()->parent(), level_->transform());
    }
    // Again: nothing happens, nothing is paid.
    for (auto& f : b->floors)
      for (auto& rb : f->rigids) rb->gameObject()->SetTag("Untagged");
    // The tags were blanked just above, so a second break would give itself away by bringing
    // BrokenWall back. Both overloads are tried.
    EXPECT_FLOAT_EQ(b->DestroyBuilding({0, 2, -15}, 200, 30), 0.0f);
    b->DestroyBuilding();
    EXPECT_EQ(hits, 1);
    for (auto& f : b->floors)
      for (auto& rb : f->rigids) EXPECT_FALSE(rb->gameObject()->CompareTag("BrokenWall"));
    // The hook holds references to this pass's hits and b, so it is cleared before they go out of
    // scope.
    CityLinks::hitDestructables = nullptr;
    scene().DestroyImmediate(b->gameObject());
  }
}

// The overload without arguments must set the flag and hide the floors by itself, with no position
// or force given.
TEST_F(BuildingDamageTest, PlainDestructionBreaksWithoutThrowing) {
  BuildingScript* b = Make(3);
  b->DestroyBuilding();
  EXPECT_TRUE(b->isDestroyed);
  for (auto& f : b->floors) EXPECT_FALSE(f->renderers[0]->enabled());
}

}  // namespace
}  // namespace cr::test
