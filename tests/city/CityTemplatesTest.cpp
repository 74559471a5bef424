// The shipped city templates: they load, their floors break into enough pieces, and a street of
// them builds into a whole city inside one call.

#include <gtest/gtest.h>

#include "CityFixture.h"
#include "city/BuildingGenerator.h"
#include "city/BuildingScript.h"
#include "city/Destruction.h"
#include <fmt/format.h>

#include "platform/base/Random.h"
#include "platform/kinds/Material.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace cr::test {
namespace {

// Works on the templates in the shipped assets folder, so an edit to those assets can fail a test
// with no change to the code. The single-floor tests read bodies and renderers around a start or a
// break. The street tests instantiate the street, call GenerateBuildings on its generators
// themselves, and then count, digest or simulate what stands there. The order matters: the
// hierarchy is complete as soon as that call returns, while state set up when components start is
// read only after a tick.
class CityTemplatesTest : public CityFixture {};

TEST_F(CityTemplatesTest, EveryFloorBreaksIntoAtLeastFourPieces) {
  for (const char* name : {"Floor1", "Floor2", "Floor3", "Roof1", "Roof2", "BalconyCrossFloor", "BalconySideFloor",
                           "EndFloor", "EndRoof"}) {
    SCOPED_TRACE(name);
    auto t = LoadTemplate(std::string("templates/city/") + name);
    GameObject* floor = Instantiate(*t);
    ASSERT_NE(floor->GetComponent<Destruction>(), nullptr);
    auto bodies = floor->GetComponentsInChildren<Rigidbody>();
    ASSERT_FALSE(bodies.empty());
    // The search returns the floor's own body first, and the next line takes it off the count:
    // five bodies mean four pieces.
    EXPECT_EQ(bodies.front()->gameObject(), floor);
    EXPECT_GE(bodies.size() - 1, 4u);
    // No tick has run yet, so the bodies must already be kinematic as instantiated.
    for (Rigidbody* rb : bodies) EXPECT_TRUE(rb->isKinematic()) << rb->gameObject()->name();
  }
}

// Parapets and balconies are drawn on the slab they stood on: hidden with it while the floor is
// intact, shown when it breaks, and carried with it as it flies.
TEST_F(CityTemplatesTest, TrimRidesOnItsSlab) {
  Ground();
  // The floors stand at x = -150, -100, -50 and 0. Broken ones are not removed between rounds, so
  // the spacing of 50 keeps each blast, with its range of 30, off the neighbours.
  float x = -150.0f;
  for (const char* name : {"Roof1", "Roof2", "BalconySideFloor", "BalconyCrossFloor"}) {
    SCOPED_TRACE(name);
    GameObject* floor = Instantiate(LoadTemplate(std::string("templates/city/") + name), Vec3{x, 30, 0}, Quat::identity());
    x += 50.0f;
    Tick();
    std::vector<MeshRenderer*> trim;
    // Trim is any renderer one level below a piece. The root's body is skipped because its direct
    // children are the pieces themselves.
    for (Rigidbody* rb : floor->GetComponentsInChildren<Rigidbody>())
      if (rb->gameObject() != floor)
        for (Transform* c : rb->transform()->children())
          if (auto* mr = c->gameObject()->GetComponent<MeshRenderer>()) trim.push_back(mr);
    // With an empty list the loops below would check nothing and still pass.
    ASSERT_FALSE(trim.empty());
    for (MeshRenderer* mr : trim) EXPECT_FALSE(mr->enabled()) << mr->gameObject()->name();
    auto* d = floor->GetComponent<Destruction>();
    d->BreakWithExplosiveForce(floor->transform()->position() + Vec3{0, -3, 0}, 400.0f, 30.0f);
    // Taken after the break but before any step, so the distance measured later is flight alone
    // and not a shift made by the break.
    std::vector<Vec3> before;
    for (MeshRenderer* mr : trim) before.push_back(mr->transform()->position());
    RunSeconds(0.5f);
    for (size_t i = 0; i < trim.size(); ++i) {
      MeshRenderer* mr = trim[i];
      Transform* t = mr->transform();
      EXPECT_TRUE(mr->enabled()) << t->gameObject()->name();
      EXPECT_EQ(t->parent()->parent(), floor->transform()->parent());  // its slab went to the level root
      EXPECT_FALSE(t->parent()->GetComponent<Rigidbody>()->isKinematic());
      EXPECT_GT(Vec3::Distance(t->position(), before[i]), 1.0f);  // and it flew off with it
    }
  }
}

TEST_F(CityTemplatesTest, StreetBuildsItsWholeCityInsideTheCall) {
  Ground();
  GameObject* street = Instantiate(*LoadTemplate("templates/city/Street"));
  int lots = 0, buildings = 0, floors = 0;
  for (BuildingGenerator* g : street->GetComponentsInChildren<BuildingGenerator>()) {
    g->GenerateBuildings();
    // Counts each entry, with or without a BuildingScript, so lots may exceed buildings.
    lots += static_cast<int>(g->buildings.size());
    for (auto& lot : g->buildings)
      if (auto* b = lot->GetComponent<BuildingScript>()) {
        ++buildings;
        // Counted in the hierarchy, because the building's own floors list is checked only after
        // the ticks below.
        floors += static_cast<int>(b->body()->gameObject()->GetComponentsInChildren<Destruction>().size());
        EXPECT_EQ(static_cast<int>(b->body()->gameObject()->GetComponentsInChildren<Destruction>().size()),
                  b->floorCount);
      }
  }
  EXPECT_GT(lots, 40);
  EXPECT_GT(buildings, 30);
  EXPECT_GT(floors, 200);
  Tick(3);  // starts: floors freeze their pieces, buildings collect their floors
  for (BuildingGenerator* g : street->GetComponentsInChildren<BuildingGenerator>())
    for (auto& lot : g->buildings) {
      if (auto* b = lot->GetComponent<BuildingScript>()) {
        EXPECT_EQ(static_cast<int>(b->floors.size()), b->floorCount);
      }
    }
}

// Every object under the street's lots, in hierarchy order: name, world position, rotation.
std::string Digest(Transform* t) {
  std::string out;
  const Vec3 p = t->position();
  const Quat q = t->rotation();
  // Three decimals absorb tiny float noise: 1.0001 and 1.0002 both print as 1.000.
  out += t->gameObject()->name() + fmt::format("({:.3f},{:.3f},{:.3f},{:.3f},{:.3f},{:.3f},{:.3f})", p.x, p.y, p.z, q.x, q.y, q.z, q.w);
  for (Transform* c : t->children()) out += Digest(c);
  return out;
}

TEST_F(CityTemplatesTest, SameSeedBuildsTheSameCityObjectForObject) {
  std::string first, second, other;
  for (auto [seed, out] : {std::pair<uint64_t, std::string*>{99, &first}, {99, &second}, {100, &other}}) {
    // Seeded before Instantiate, so that any draw made while the street is created or generated
    // starts from the same state.
    Random::InitState(seed);
    GameObject* street = Instantiate(*LoadTemplate("templates/city/Street"));
    for (BuildingGenerator* g : street->GetComponentsInChildren<BuildingGenerator>()) g->GenerateBuildings();
    *out = Digest(street->transform());
    // Removes this city before the next is built, so no run finds the objects of an earlier one.
    scene().DestroyImmediate(street);
  }
  // Two empty digests would also be equal, so the size is checked first.
  EXPECT_GT(first.size(), 10000u);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);
}

TEST_F(CityTemplatesTest, IntactCityHasNothingAwakeOrDynamic) {
  Ground();
  GameObject* street = Instantiate(*LoadTemplate("templates/city/Street"));
  for (BuildingGenerator* g : street->GetComponentsInChildren<BuildingGenerator>()) g->GenerateBuildings();
  RunSeconds(3);
  const auto stats = scene().physics().stats();
  // Shows that the city really is in the physics world; in an empty one the two zeros below would
  // hold as well.
  EXPECT_GT(stats.kinematicBodies, 1500);
  EXPECT_EQ(stats.dynamicBodies, 0);
  EXPECT_EQ(stats.awakeBodies, 0);
}

}  // namespace
}  // namespace cr::test
