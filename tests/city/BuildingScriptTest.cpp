// Building construction: the body's size, floors, roof party, balcony people, air-conditioner
// slots, pavement, decor buildings and regeneration.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CityFixture.h"
#include "city/BuildingScript.h"
#include "city/Destruction.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/physics/BoxCollider.h"

namespace cr::test {
namespace {

// A test instantiates a building template, calls SetBuilding on it, and reads the result back from
// the object hierarchy: floors and decor hang under the body, pavement under the root.
// Hand-computed positions, scales and facings are compared by index, so creation order matters as
// well as placement. Tests of random choices seed the generator, build, take one probe draw, then
// reseed and replay the expected draws. An equal second probe shows that the build used up the
// same part of the sequence. The list filled at start needs a Tick after the build.
constexpr float kEps = 1e-3f;

// Callers pass a label because a failure is reported at these shared lines, not at the calling
// line.
void ExpectNear(Vec3 a, Vec3 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, kEps) << what;
  EXPECT_NEAR(a.y, b.y, kEps) << what;
  EXPECT_NEAR(a.z, b.z, kEps) << what;
}

class BuildingScriptTest : public CityFixture {
 protected:
  // The default x of 50 matters: the sign of x decides which wall gets air-conditioner boxes, and
  // x 0 gets none. No floors are expected until SetBuilding is called.
  BuildingScript* Make(const char* name = "templates/city/Building", Vec3 at = {50, 0, 0},
                       Quat rot = Quat::identity()) {
    GameObject* go = Instantiate(LoadTemplate(name), at, rot);
    return go->GetComponent<BuildingScript>();
  }
  // Looks at direct children only and keeps sibling order, which the index-based checks rely on.
  static std::vector<Transform*> Named(Transform* parent, const std::string& name) {
    std::vector<Transform*> out;
    for (Transform* c : parent->children())
      if (c->gameObject()->name() == name) out.push_back(c);
    return out;
  }
  // The body also holds the Decor node, so that is left out by name. What remains runs from the
  // ground floor to the roof.
  static std::vector<Transform*> Floors(BuildingScript* b) {
    std::vector<Transform*> out;
    for (Transform* c : b->body()->children())
      if (c->gameObject()->name() != "Decor") out.push_back(c);
    return out;
  }
};

TEST_F(BuildingScriptTest, BodyIsSizedToTheLotAndDecorKeepsItsOwnSize) {
  BuildingScript* b = Make();
  // The arguments start with floors, width and depth. The collider stays 20 x 20 before scaling,
  // so 40 x 30 gives a body scale of 40 / 20 = 2 and 30 / 20 = 1.5.
  b->SetBuilding(6, 40, 30, false, 0.2f);
  Transform* body = b->body();
  auto* box = body->gameObject()->GetComponent<BoxCollider>();
  // Six floors of height 4 make 24. The collider is 23 high and centred 0.5 low on a body at y
  // 10.5, so it spans -1.5 to 21.5, one unit short of the top of the floor stack at 22.5.
  const float h = 4.0f * 6;
  ExpectNear(box->size(), {20, h - 1, 20}, "collider size");
  ExpectNear(box->center(), {0, -0.5f, 0}, "collider centre");
  ExpectNear(body->localScale(), {2, 1, 1.5f}, "body scale");
  // Decor sits under the stretched body, so its own scale has to cancel the body's, or people and
  // boxes would be distorted.
  ExpectNear(b->decor->lossyScale(), {1, 1, 1}, "decor scale");
  ExpectNear(body->localPosition(), {0, h * 0.5f - 1.5f, 0}, "body place");
  EXPECT_FLOAT_EQ(b->totalHeight(), h);
  // Floors stack from the root: floor i at (i + 0.5) x height - 1.5, stretched with the body.
  std::vector<Transform*> floors = Floors(b);
  ASSERT_EQ(floors.size(), 6u);
  for (size_t i = 0; i < floors.size(); ++i) {
    ExpectNear(floors[i]->position(), {50, (static_cast<float>(i) + 0.5f) * 4 - 1.5f, 0}, "floor");
    ExpectNear(floors[i]->lossyScale(), {2, 1, 1.5f}, "floor scale");
  }
}

TEST_F(BuildingScriptTest, OneFloorBuildingIsARoofWithPartyDrawAndNoBoxes) {
  Random::InitState(3);
  BuildingScript* b = Make();
  b->SetBuilding(1, 20, 40, true, 1.0f);
  // This probe is the next number after the build; a missing or extra draw in the replay would
  // shift it.
  const int after = Random::Range(0, 1 << 30);
  Random::InitState(3);
  // The roof is picked before the party test. The integer upper bound is excluded, so the pick is
  // 0 or 1.
  const char* roof = Random::Range(0, 2) == 0 ? "Roof1" : "Roof2";
  const bool party = Random::Range(0.0f, 1.0f) < 0.43f;
  EXPECT_EQ(Random::Range(0, 1 << 30), after);  // no slot draws on the ground floor
  std::vector<Transform*> floors = Floors(b);
  ASSERT_EQ(floors.size(), 1u);
  EXPECT_EQ(floors[0]->gameObject()->name(), roof);
  EXPECT_EQ(Named(b->decor.get(), "PartyPeople").size(), party ? 1u : 0u);
  EXPECT_TRUE(Named(b->decor.get(), "ACBox").empty());
}

TEST_F(BuildingScriptTest, BoxSlotsFaceTheStreetFromEitherSide) {
  struct Case {
    float x;
    int boxes;
    float wallX;
    Vec3 facing;
  };
  // W 40, D 30: slots at 5, 10, 15, 20 (z -10, -5, 0, 5) on floors 1 and 2; rate 1 fills all.
  for (const Case& c : {Case{50, 8, 30, Vec3::left()}, Case{-50, 8, -30, Vec3::right()}, Case{0, 0, 0, {}}}) {
    SCOPED_TRACE(c.x);
    BuildingScript* b = Make("templates/city/Building", {c.x, 0, 0});
    // Boxes go on the wall nearest x 0: a lot at 50 that is 40 wide has it at 50 - 20 = 30. Two
    // floors of four slots give the 8 boxes.
    b->SetBuilding(3, 40, 30, true, 1.0f);
    std::vector<Transform*> boxes = Named(b->decor.get(), "ACBox");
    ASSERT_EQ(static_cast<int>(boxes.size()), c.boxes);
    for (size_t i = 0; i < boxes.size(); ++i) {
      // Boxes are made floor by floor, four to a floor. Box 5 is therefore on floor 2 at z -5,
      // with y = 2.5 x 4 - 1.5 + 0.5 = 9.
      const int floor = 1 + static_cast<int>(i) / 4;
      const float z = -10.0f + 5.0f * static_cast<float>(i % 4);
      ExpectNear(boxes[i]->position(), {c.wallX, (static_cast<float>(floor) + 0.5f) * 4 - 1.5f + 0.5f, z}, "box");
      ExpectNear(boxes[i]->forward(), c.facing, "box facing");
      ExpectNear(boxes[i]->lossyScale(), {1, 1, 1}, "box scale");
    }
    scene().DestroyImmediate(b->gameObject());
  }
}

TEST_F(BuildingScriptTest, PavementLinesTheFootprintInTenUnitSteps) {
  BuildingScript* b = Make("templates/city/Building", {50, 0, 100});
  b->SetBuilding(2, 40, 30, false, 0.2f);
  // Pavement is looked up under the root, not the body, so the body's scale does not stretch it.
  std::vector<Transform*> straight = Named(b->transform(), "Pavement");
  std::vector<Transform*> corners = Named(b->transform(), "PavementCorner");
  // Corners take the ends of each side, leaving 30 / 10 - 1 = 2 straight pieces along the depth
  // and 40 / 10 - 1 = 3 along the width. Counting both opposite sides, that is 4 + 6 = 10.
  ASSERT_EQ(straight.size(), 10u);
  ASSERT_EQ(corners.size(), 4u);
  struct Piece {
    Vec3 local;
    Vec3 facing;
  };
  const float y = 0.15f;
  // Listed in creation order: left and right pairs with z rising, then front and back pairs with x
  // falling.
  std::vector<Piece> want = {
      {{-20, y, -5}, Vec3::left()}, {{20, y, -5}, Vec3::right()}, {{-20, y, 5}, Vec3::left()},
      {{20, y, 5}, Vec3::right()}, {{10, y, 15}, Vec3::forward()}, {{10, y, -15}, Vec3::back()},
      {{0, y, 15}, Vec3::forward()}, {{0, y, -15}, Vec3::back()}, {{-10, y, 15}, Vec3::forward()},
      {{-10, y, -15}, Vec3::back()}};
  for (size_t i = 0; i < want.size(); ++i) {
    ExpectNear(straight[i]->position(), Vec3{50, 0, 100} + want[i].local, "pavement");
    ExpectNear(straight[i]->forward(), want[i].facing, "pavement facing");
  }
  std::vector<Piece> wantCorners = {{{20, y, 15}, Vec3::right()}, {{20, y, -15}, Vec3::back()},
                                    {{-20, y, 15}, Vec3::forward()}, {{-20, y, -15}, Vec3::left()}};
  for (size_t i = 0; i < wantCorners.size(); ++i) {
    ExpectNear(corners[i]->position(), Vec3{50, 0, 100} + wantCorners[i].local, "corner");
    ExpectNear(corners[i]->forward(), wantCorners[i].facing, "corner facing");
  }
  // Small footprints: corners only.
  BuildingScript* small = Make("templates/city/Building", {-50, 0, 0});
  small->SetBuilding(1, 10, 10, false, 0.2f);
  EXPECT_TRUE(Named(small->transform(), "Pavement").empty());
  EXPECT_EQ(Named(small->transform(), "PavementCorner").size(), 4u);
}

TEST_F(BuildingScriptTest, DecorBuildingKeepsItsColliderAndGetsNoBalconyPartyOrBoxes) {
  Random::InitState(8);
  BuildingScript* b = Make("templates/city/DecorBuilding", {50, 0, 0});
  // Boxes are asked for at a rate of 0.9, yet the rate must end at 0. The slot draws still happen,
  // so they still advance the random sequence.
  b->SetBuilding(5, 20, 30, true, 0.9f);
  const int after = Random::Range(0, 1 << 30);
  Random::InitState(8);
  std::vector<std::string> want;
  for (int i = 0; i < 5; ++i) {
    if (i == 4) {
      // The range holds only 0, but the draw is still replayed because the build makes it. No
      // party test follows, unlike on an ordinary roof.
      Random::Range(0, 1);
      want.push_back("Roof2");
    } else {
      want.push_back(Random::Range(0, 2) == 0 ? "Floor1" : "Floor3");
    }
    if (i >= 1)
      for (int slot = 0; slot < 4; ++slot) Random::Range(0.0f, 1.0f);  // D 30: four slots, each drawn
  }
  EXPECT_EQ(Random::Range(0, 1 << 30), after);
  std::vector<std::string> names;
  for (Transform* f : Floors(b)) names.push_back(f->gameObject()->name());
  EXPECT_EQ(names, want);
  EXPECT_FLOAT_EQ(b->acRate, 0.0f);
  EXPECT_EQ(b->decor->childCount(), 0);
  // An ordinary five-floor body would get a collider 19 high; here the height stays 1.
  ExpectNear(b->body()->gameObject()->GetComponent<BoxCollider>()->size(), {20, 1, 20}, "template collider");
}

TEST_F(BuildingScriptTest, BalconyPeopleStandOnTheirSpotsFacingOutwards) {
  // A quarter-turned building, 40 wide and 60 deep (body scale 2 x 3).
  const Quat r = Quat::Euler(0, 90, 0);
  BuildingScript* b = Make("templates/city/Building", {10, 0, 20}, r);
  b->SetBuilding(1, 40, 60, false, 0.2f);
  // Clears what the build itself put in decor, so the people counted below come only from the
  // direct call. The children are listed first because destroying them changes the collection
  // being walked.
  for (Transform* t : ChildList(b->decor->children())) scene().DestroyImmediate(t->gameObject());
  b->SpawnPeopleOnFloor(10.0f, {{-5, 3}, {5, -2}, {0, 4}, {0, 0}});
  std::vector<Transform*> people = Named(b->decor.get(), "Human");
  ASSERT_EQ(people.size(), 4u);
  const Vec3 o{10, 0, 20}, rt = r * Vec3::right(), f = r * Vec3::forward();
  const float y = 10.0f - b->humanFloorOffset;
  // Spots are given in unscaled body units and stretched by 2 and 3, so (-5, 3) lands at (-10, 9)
  // before the quarter turn.
  const Vec3 want[] = {{-10, y, 9}, {10, y, -6}, {0, y, 12}, {0, y, 0}};
  // A non-zero x decides the facing even when z is set too. With x 0, a positive z faces forward
  // and z 0 faces back.
  const Vec3 facing[] = {-rt, rt, f, -f};
  for (size_t i = 0; i < 4; ++i) {
    ExpectNear(people[i]->position(), o + r * want[i], "person");
    ExpectNear(people[i]->forward(), facing[i], "person facing");
    ExpectNear(people[i]->up(), Vec3::up(), "person up");
  }
}

TEST_F(BuildingScriptTest, RegenerateRebuildsFloorsAndDecorButKeepsThePavement) {
  Random::InitState(21);
  BuildingScript* b = Make();
  b->SetBuilding(8, 20, 40, true, 0.5f);
  Tick();
  // Ref turns false once its object is destroyed, which lets the checks below ask about old
  // objects without touching freed memory.
  std::vector<Ref<GameObject>> pavement, old;
  for (Transform* c : b->transform()->children())
    if (c != b->body()) pavement.emplace_back(c->gameObject());
  for (Transform* f : Floors(b)) old.emplace_back(f->gameObject());
  for (Transform* d : b->decor->children()) old.emplace_back(d->gameObject());
  // More than the eight floors must have been collected, otherwise the test would say nothing
  // about decor being removed.
  ASSERT_GT(old.size(), 8u);
  Ref<Transform> decor = b->decor;
  b->RegenerateBuilding();
  // No Tick comes between the rebuild and this check, so the old objects must go at once.
  for (auto& o : old) EXPECT_FALSE(o);
  for (auto& p : pavement) EXPECT_TRUE(p);
  EXPECT_EQ(b->transform()->childCount(), static_cast<int>(pavement.size()) + 1);
  EXPECT_EQ(Floors(b).size(), 8u);
  EXPECT_TRUE(decor);
  // The decor node itself survives; only its contents are replaced.
  EXPECT_EQ(b->decor.get(), decor.get());
}

TEST_F(BuildingScriptTest, StartCollectsEveryFloorInHierarchyOrder) {
  BuildingScript* b = Make();
  b->SetBuilding(4, 20, 20, false, 0.2f);
  // The floor list is checked only after this frame, in which the component starts; the floors
  // must already exist by then.
  Tick();
  std::vector<Transform*> floors = Floors(b);
  ASSERT_EQ(b->floors.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(b->floors[i]->transform(), floors[i]);
}

TEST_F(BuildingScriptTest, EmptyFloorListStopsConstructionWithAnError) {
  LogCapture log;
  BuildingScript* b = Make();
  // A one-floor building takes its only floor from this list, so emptying it leaves nothing to
  // place.
  b->topFloorTemplates.clear();
  b->SetBuilding(1, 20, 20, false, 0.2f);
  EXPECT_TRUE(Floors(b).empty());
  EXPECT_EQ(log.Count("topFloorTemplates is empty"), 1u);
  EXPECT_EQ(Named(b->transform(), "PavementCorner").size(), 4u);  // the pavement is laid all the same
}

}  // namespace
}  // namespace cr::test
