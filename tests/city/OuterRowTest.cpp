// The street's outer row: its building's floors carry no pieces, yet a seed builds the same row as the
// street's own building would, each floor looks and collides as the street's, and a floor without
// pieces that is broken all the same leaves nothing behind that moves or collides.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <vector>
#include <string>

#include "CityFixture.h"
#include "city/BuildingGenerator.h"
#include "city/BuildingScript.h"
#include "city/CityLinks.h"
#include "city/Destruction.h"
#include "core/PlayCounters.h"
#include "platform/base/Random.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace cr::test {
namespace {

// Every object in hierarchy order with its world place, a floor standing for its pieces too.
void Digest(Transform* t, std::string& out) {
  const Vec3 p = t->position();
  const Quat q = t->rotation();
  out += fmt::format("{}({:.3f},{:.3f},{:.3f},{:.3f},{:.3f},{:.3f},{:.3f})", t->gameObject()->name(), p.x, p.y, p.z,
                     q.x, q.y, q.z, q.w);
  if (t->gameObject()->GetComponent<Destruction>()) return;
  for (Transform* c : t->children()) Digest(c, out);
}

BuildingGenerator* Generator(GameObject* street, const char* name) {
  for (BuildingGenerator* g : street->GetComponentsInChildren<BuildingGenerator>())
    if (g->gameObject()->name() == name) return g;
  return nullptr;
}

// How many components of kind C on the object and under it are on.
template <class C>
int Enabled(GameObject* go) {
  int on = 0;
  for (C* c : go->GetComponentsInChildren<C>()) on += c->enabled();
  return on;
}

class OuterRowTest : public CityFixture {
 protected:
  struct City {
    std::string digest;
    std::vector<float> next;  // the random stream's next draws once the city is built
    size_t objects = 0;
    int piecedOuterFloors = 0, outerFloors = 0, piecedSideFloors = 0;
  };
  // What a level sets on the generators (the template's own values when 0); the outer row gets 0.1
  // more parks, as tools/make_levels.py gives it.
  struct Street {
    uint64_t seed;
    int minFloor = 0, maxFloor = 0;
    float length = 0, parks = 0;
  };
  // The shipped street, both rows in order; the outer row with `outerBuilding` when given.
  City Build(const Street& s, const char* outerBuilding) {
    const uint64_t seed = s.seed;
    Random::InitState(seed);
    const size_t before = scene().objectCount();
    GameObject* street = Instantiate(*LoadTemplate("templates/city/Street"));
    BuildingGenerator* sides = Generator(street, "Sides");
    BuildingGenerator* outer = Generator(street, "Outer");
    EXPECT_TRUE(sides && outer);
    if (!sides || !outer) return {};
    if (outerBuilding) outer->_buildingTemplate = LoadTemplate(outerBuilding);
    for (BuildingGenerator* g : {sides, outer})
      if (s.maxFloor) {
        g->minBuildingFloor = s.minFloor;
        g->maxBuildingFloor = s.maxFloor;
        g->maxDistance = s.length;
        g->parkRatio = g == outer ? s.parks + 0.1f : s.parks;
      }
    sides->GenerateBuildings();
    outer->GenerateBuildings();
    City c;
    for (int i = 0; i < 4; ++i) c.next.push_back(Random::value());
    c.objects = scene().objectCount() - before;
    Digest(street->transform(), c.digest);
    for (BuildingGenerator* g : {sides, outer})
      for (Destruction* d : g->gameObject()->GetComponentsInChildren<Destruction>()) {
        const bool pieced = d->transform()->childCount() > 0;
        (g == outer ? c.piecedOuterFloors : c.piecedSideFloors) += pieced;
        c.outerFloors += g == outer;
      }
    scene().DestroyImmediate(street);
    return c;
  }
};

TEST_F(OuterRowTest, SeedBuildsTheSameRowAsTheStreetsOwnBuilding) {
  // The template's own rows, and rows as the first and the last street set them.
  for (const Street& s : {Street{1}, Street{99}, Street{7, 3, 6, 150, 0.15f}, Street{2024, 10, 18, 380, 0.1f}}) {
    SCOPED_TRACE(s.seed);
    const City street = Build(s, "templates/city/Building");
    const City shipped = Build(s, nullptr);
    EXPECT_GT(shipped.digest.size(), 5000u);
    EXPECT_EQ(shipped.digest, street.digest);  // lots, buildings, floor counts, floor names, boxes, people
    EXPECT_EQ(shipped.next, street.next);  // and no draw more or less on the way
    EXPECT_GT(shipped.outerFloors, 40);
    EXPECT_EQ(shipped.piecedOuterFloors, 0);
    EXPECT_EQ(street.piecedOuterFloors, street.outerFloors);
    EXPECT_EQ(shipped.piecedSideFloors, street.piecedSideFloors);  // the row in reach keeps its pieces
    EXPECT_GT(shipped.piecedSideFloors, 40);
    EXPECT_LT(shipped.objects + 4 * static_cast<size_t>(shipped.outerFloors), street.objects + 1);
  }
}

// Each floor of the outer building against the one at the same place in the street's building's
// lists: the same object as far as anything but a break can tell.
TEST_F(OuterRowTest, EachFloorIsTheStreetsFloorWhileIntact) {
  Ground();
  auto* street = Instantiate(LoadTemplate("templates/city/Building"), {-200, 0, 0}, Quat::identity())->GetComponent<BuildingScript>();
  auto* outer = Instantiate(LoadTemplate("templates/city/outer/Building"), {-200, 0, 60}, Quat::identity())->GetComponent<BuildingScript>();
  std::vector<std::pair<std::shared_ptr<Template>, std::shared_ptr<Template>>> pairs;
  auto pair = [&](const auto& a, const auto& b, const char* field) {
    ASSERT_EQ(a.size(), b.size()) << field;
    for (size_t i = 0; i < a.size(); ++i) pairs.emplace_back(a[i], b[i]);
  };
  pair(street->floorTemplates, outer->floorTemplates, "floorTemplates");
  pair(street->topFloorTemplates, outer->topFloorTemplates, "topFloorTemplates");
  pairs.emplace_back(street->crossBalconyFloor, outer->crossBalconyFloor);
  pairs.emplace_back(street->sideBalconyFloor, outer->sideBalconyFloor);
  ASSERT_EQ(pairs.size(), 7u);
  float x = -150.0f;
  for (auto& [full, bare] : pairs) {
    ASSERT_TRUE(full && bare);
    SCOPED_TRACE(full->path());
    GameObject* a = Instantiate(full, {x, 30, 0}, Quat::identity());
    GameObject* b = Instantiate(bare, {x, 30, 30}, Quat::identity());
    x += 30.0f;
    Tick();
    EXPECT_NE(full->path(), bare->path());
    EXPECT_EQ(b->name(), a->name());
    EXPECT_EQ(b->layer(), a->layer());
    EXPECT_EQ(b->tag(), a->tag());
    EXPECT_GT(a->transform()->childCount(), 0);
    EXPECT_EQ(b->transform()->childCount(), 0);
    // What shows: the intact mesh alone, the same one.
    EXPECT_EQ(Enabled<MeshRenderer>(a), 1);
    EXPECT_EQ(Enabled<MeshRenderer>(b), 1);
    auto* ma = a->GetComponent<MeshRenderer>();
    auto* mb = b->GetComponent<MeshRenderer>();
    ASSERT_TRUE(ma && mb);
    EXPECT_TRUE(mb->enabled());
    EXPECT_EQ(mb->mesh, ma->mesh);
    EXPECT_EQ(mb->shape, ma->shape);
    EXPECT_EQ(mb->size, ma->size);
    EXPECT_EQ(mb->materials, ma->materials);
    // What collides: the root's box alone, the same one.
    EXPECT_EQ(Enabled<Collider>(a), 1);
    EXPECT_EQ(Enabled<Collider>(b), 1);
    auto* ca = a->GetComponent<BoxCollider>();
    auto* cb = b->GetComponent<BoxCollider>();
    ASSERT_TRUE(ca && cb);
    EXPECT_TRUE(cb->enabled());
    EXPECT_EQ(cb->size(), ca->size());
    EXPECT_EQ(cb->center(), ca->center());
    ASSERT_NE(b->GetComponent<Rigidbody>(), nullptr);
    EXPECT_TRUE(b->GetComponent<Rigidbody>()->isKinematic());
    auto* da = a->GetComponent<Destruction>();
    auto* db = b->GetComponent<Destruction>();
    ASSERT_TRUE(da && db);
    EXPECT_EQ(db->soundOnBreak, da->soundOnBreak);
    EXPECT_EQ(db->clips, da->clips);
    EXPECT_EQ(db->isBreakable, da->isBreakable);
    EXPECT_EQ(db->rigids.size(), 1u);
  }
}

// Nothing breaks an outer floor in play, but a building's destruction breaks every floor it holds:
// a floor without pieces then just goes, leaving nothing that falls, collides or shows.
TEST_F(OuterRowTest, BrokenFloorsWithoutPiecesLeaveNothingBehind) {
  struct Case {
    const char* what;
    void (*act)(BuildingScript&);
    int broken;  // floors that go, from the bottom
  };
  const Case cases[] = {
      {"blown apart", [](BuildingScript& b) { b.DestroyBuilding(b.transform()->position(), 400.0f, 30.0f); }, 6},
      {"collapsed", [](BuildingScript& b) { b.DestroyBuilding(); }, 6},
      {"one floor broken twice", [](BuildingScript& b) {
         b.floors[0]->BreakWithExplosiveForce(b.transform()->position(), 400.0f, 30.0f);
         b.floors[0]->Break();
       }, 1},
      {"one floor made breakable, then its support gone", [](BuildingScript& b) {
         b.floors[0]->breakOnNoSupports = true;
         b.floors[0]->raycastLength = 0.1f;
         b.floors[0]->ActivateBreakable();
       }, 1},
  };
  float z = -150.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* level = Create("Level");
    Ref<Transform> root = level->transform();
    CityLinks::levelRoot = [root] { return root.get(); };
    GameObject* go = Instantiate(LoadTemplate("templates/city/outer/Building"), {0, 0, z}, Quat::identity());
    z += 60.0f;
    auto* b = go->GetComponent<BuildingScript>();
    b->SetBuilding(6, 20, 20, false, 0.0f);
    Tick();
    ASSERT_EQ(b->floors.size(), 6u);
    std::vector<Vec3> at;
    for (auto& f : b->floors) at.push_back(f->transform()->position());
    const int64_t counted = PlayCounters::floorsBroken;
    c.act(*b);
    RunSeconds(1.0f);
    EXPECT_EQ(PlayCounters::floorsBroken - counted, c.broken);
    EXPECT_EQ(scene().physics().stats().dynamicBodies, 0);
    for (size_t i = 0; i < b->floors.size(); ++i) {
      SCOPED_TRACE(i);
      Destruction* f = b->floors[i].get();
      ASSERT_NE(f, nullptr);
      const bool gone = static_cast<int>(i) < c.broken;
      EXPECT_EQ(f->GetComponent<MeshRenderer>()->enabled(), !gone);
      EXPECT_EQ(f->GetComponent<Collider>()->enabled(), !gone);
      EXPECT_TRUE(f->GetComponent<Rigidbody>()->isKinematic());
      EXPECT_EQ(f->transform()->parent(), gone ? root.get() : b->body());
      if (gone) {
        EXPECT_EQ(f->gameObject()->tag(), "BrokenWall");
        EXPECT_LT(Vec3::Distance(f->transform()->position(), at[i]), 1e-3f);  // it does not fall
      }
    }
    scene().DestroyImmediate(go);
    scene().DestroyImmediate(level);
  }
}

}  // namespace
}  // namespace cr::test
