// Rows of lots: where rows and lots stand, the depth rule, rotation and offsets, rows that could
// never end, and the exact order of the random draws of a building lot and a park lot.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "CityFixture.h"
#include "city/BuildingGenerator.h"
#include "city/BuildingScript.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"

namespace cr::test {
namespace {

constexpr float kEps = 1e-3f;

class BuildingGeneratorTest : public CityFixture {
 protected:
  // A generator with one-floor buildings of the shipped template; parks are the shipped ones.
  BuildingGenerator* MakeGenerator(Vec3 position = {}, Quat rotation = Quat::identity()) {
    GameObject* go = Create("Generator");
    go->transform()->SetPositionAndRotation(position, rotation);
    GameObject* lots = Create("Lots", go->transform());
    auto* g = go->AddComponent<BuildingGenerator>();
    g->_buildingTemplate = LoadTemplate("templates/city/Building");
    g->_endBuildingTemplate = LoadTemplate("templates/city/EndBuilding");
    g->_parkTemplates = {LoadTemplate("templates/city/Park"), LoadTemplate("templates/city/Plaza")};
    g->buildingParent = lots->transform();
    g->buildingDimension = 20;
    g->minBuildingFloor = 1;
    g->maxBuildingFloor = 2;
    g->streetWidth = 40;
    g->buildingZUnit = 10;
    g->minBuildingZ = 1;
    g->maxBuildingZ = 2;
    return g;
  }
  // Lot positions in the generator's frame.
  static std::vector<Vec3> LocalLots(BuildingGenerator* g) {
    std::vector<Vec3> out;
    for (auto& lot : g->buildings) out.push_back(g->transform()->InverseTransformPoint(lot->transform()->position()));
    return out;
  }
  static float Depth(const Ref<GameObject>& lot) { return lot->GetComponent<BuildingScript>()->buildingDimensions.y; }
};

TEST_F(BuildingGeneratorTest, RowsStandAtTheIntegerHalfOfTheRowCount) {
  struct Case {
    int rows;
    std::set<float> xs;
  };
  for (const Case& c : {Case{2, {-20.0f, 20.0f}}, Case{3, {-20.0f, 20.0f, 60.0f}}, Case{1, {20.0f}}, Case{0, {}},
                        Case{-1, {}}}) {
    SCOPED_TRACE(c.rows);
    BuildingGenerator* g = MakeGenerator();
    g->rowCount = c.rows;
    g->maxDistance = 0;
    g->GenerateBuildings();
    std::set<float> xs;
    for (Vec3 p : LocalLots(g)) xs.insert(std::round(p.x));
    EXPECT_EQ(xs, c.xs);
    EXPECT_EQ(g->buildings.size(), c.xs.size());  // maxDistance 0: one lot per row
    scene().DestroyImmediate(g->gameObject());
  }
}

TEST_F(BuildingGeneratorTest, NegativeMaxDistancePlacesNothingButStillDrawsTheOffset) {
  BuildingGenerator* g = MakeGenerator();
  g->maxDistance = -1;
  g->hasRandomOffset = true;
  Random::InitState(5);
  g->GenerateBuildings();
  EXPECT_TRUE(g->buildings.empty());
  EXPECT_EQ(g->buildingParent->childCount(), 0);
  Random::InitState(5);
  Random::Range(-3, 4);
  const int lastOffset = Random::Range(-3, 4);
  EXPECT_FLOAT_EQ(g->startOffset, 10.0f * static_cast<float>(lastOffset));
}

TEST_F(BuildingGeneratorTest, DepthRuleShortensTheLastBuildingsToEndOneUnitPastMaxDistance) {
  struct Case {
    const char* what;
    float maxDistance, gap;
    std::vector<float> depths;  // hand-computed with buildingZUnit 10, minBuildingZ 1, maxBuildingZ 2
  };
  for (const Case& c : {
           // rem 15 < 10 x 2: the only building reaches one unit past the end: 10 + 15
           Case{"last", 15, 0, {25}},
           // rem 0: one unit deep
           Case{"at zero", 0, 0, {10}},
           // rem 30 < 5 + 10 x 3: the shortest depth, then rem 15 < 20: 10 + 15
           Case{"room for one last", 30, 5, {10, 25}},
       }) {
    SCOPED_TRACE(c.what);
    BuildingGenerator* g = MakeGenerator();
    g->rowCount = 1;
    g->maxDistance = c.maxDistance;
    g->buildingDistance = c.gap;
    g->GenerateBuildings();
    std::vector<float> depths;
    for (auto& lot : g->buildings) depths.push_back(Depth(lot));
    EXPECT_EQ(depths, c.depths);
    scene().DestroyImmediate(g->gameObject());
  }
}

TEST_F(BuildingGeneratorTest, LongRowUsesDrawnDepthsAndEndsOneUnitPastMaxDistance) {
  BuildingGenerator* g = MakeGenerator();
  g->rowCount = 1;
  g->maxDistance = 200;
  g->buildingDistance = 5;
  g->GenerateBuildings();
  ASSERT_GT(g->buildings.size(), 4u);
  float s = 0;
  std::vector<Vec3> local = LocalLots(g);
  for (size_t i = 0; i < g->buildings.size(); ++i) {
    float d = Depth(g->buildings[i]);
    EXPECT_NEAR(local[i].z, s + (d - 20.0f) * 0.5f, kEps) << i;
    if (i + 1 < g->buildings.size()) {
      EXPECT_LE(s + d + 5, 200.0f) << i;
    }
    if (i + 1 < g->buildings.size() - 2) {  // away from the end a depth is 10 x u, u in [1, 3]
      EXPECT_GE(d, 10.0f - kEps);
      EXPECT_LE(d, 30.0f + kEps);
    }
    s += d + 5;
  }
  EXPECT_NEAR(s - 5, 210.0f, kEps);  // the last building ends at maxDistance + buildingZUnit
}

TEST_F(BuildingGeneratorTest, RotatedGeneratorLaysRowsAlongWorldXAtGroundLevel) {
  BuildingGenerator* g = MakeGenerator({100, 5, 50}, Quat::Euler(0, 90, 0));
  g->maxDistance = 60;
  g->groundLevel = 0.5f;
  g->GenerateBuildings();
  ASSERT_FALSE(g->buildings.empty());
  std::set<float> worldZ;
  float lastX = 0;
  for (auto& lot : g->buildings) {
    Vec3 p = lot->transform()->position();
    EXPECT_NEAR(p.y, 0.5f, kEps);  // the generator's own height is dropped
    worldZ.insert(std::round(p.z));
    EXPECT_LT(Quat::Angle(lot->transform()->rotation(), Quat::Euler(0, 90, 0)), 0.01f);
    EXPECT_EQ(lot->transform()->parent(), g->buildingParent.get());
    lastX = std::max(lastX, p.x);
  }
  // Local x = -20 / +20 across the street is world z = 50 + 20 / 50 - 20 under a quarter turn.
  EXPECT_EQ(worldZ, (std::set<float>{30.0f, 70.0f}));
  EXPECT_GT(lastX, 140.0f);  // the row runs along world +x
}

TEST_F(BuildingGeneratorTest, RandomOffsetIsDrawnPerRowFirst) {
  BuildingGenerator* g = MakeGenerator();
  g->hasRandomOffset = true;
  g->maxDistance = 0;
  Random::InitState(77);
  g->GenerateBuildings();
  const int after = Random::Range(0, 1 << 30);
  ASSERT_EQ(g->buildings.size(), 2u);
  // Each row: offset, then the lot's park test, floor count, depth, box test, box rate, then the
  // one-floor building's roof pick and party test.
  Random::InitState(77);
  std::vector<float> offsets;
  for (int row = 0; row < 2; ++row) {
    offsets.push_back(10.0f * static_cast<float>(Random::Range(-3, 4)));
    Random::Range(0.0f, 1.0f);
    Random::Range(1, 2);
    Random::Range(1.0f, 3.0f);
    Random::Range(0.0f, 1.0f);
    Random::Range(0.1f, 0.3f);
    Random::Range(0, 2);
    Random::Range(0.0f, 1.0f);
  }
  std::vector<Vec3> local = LocalLots(g);
  for (int row = 0; row < 2; ++row) EXPECT_NEAR(local[static_cast<size_t>(row)].z, offsets[static_cast<size_t>(row)] - 5.0f, kEps);
  EXPECT_FLOAT_EQ(g->startOffset, offsets[1]);
  EXPECT_EQ(Random::Range(0, 1 << 30), after);
}

TEST_F(BuildingGeneratorTest, RowThatCouldNeverEndIsNotPlacedAndSaysWhy) {
  struct Case {
    const char* what;
    float unit, gap, parkRatio, minZ, maxZ;
    bool placed;
  };
  for (const Case& c : {Case{"no unit, no gap", 0, 0, 0, 1, 2, false},
                        Case{"gap eats the unit", 10, -10, 0, 1, 2, false},
                        Case{"parks only, backwards", -5, 5, 2, 1, 2, false},
                        Case{"negative unit", -10, 0, 0, 1, 2, false},
                        Case{"drawn depths can walk backwards", 10, -5, 0, 0, 1, false},
                        Case{"drawn depths from 0 up still end", 10, 0, 0, 0, 0, true},
                        Case{"ordinary", 10, 5, 0.2f, 1, 2, true}}) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    BuildingGenerator* g = MakeGenerator();
    g->buildingZUnit = c.unit;
    g->buildingDistance = c.gap;
    g->parkRatio = c.parkRatio;
    g->minBuildingZ = c.minZ;
    g->maxBuildingZ = c.maxZ;
    g->maxDistance = 100;
    g->GenerateBuildings();
    EXPECT_EQ(g->buildings.empty(), !c.placed);
    EXPECT_EQ(log.Count("no row placed, it could never end"), c.placed ? 0u : 2u);
    scene().DestroyImmediate(g->gameObject());
  }
}

TEST_F(BuildingGeneratorTest, SecondGenerationReplacesTheLotsAndAppendsToTheList) {
  BuildingGenerator* g = MakeGenerator();
  g->maxDistance = 40;
  GameObject* editing = Create("Editing lot", g->buildingParent.get());
  Ref<GameObject> editRef(editing);
  g->GenerateBuildings();
  EXPECT_FALSE(editRef);  // removed at once, not at the end of the frame
  const size_t first = g->buildings.size();
  std::vector<Ref<GameObject>> old = g->buildings;
  g->GenerateBuildings();
  for (auto& lot : old) EXPECT_FALSE(lot);
  EXPECT_GT(g->buildings.size(), first);
  EXPECT_EQ(static_cast<size_t>(g->buildingParent->childCount()), g->buildings.size() - first);
}

TEST_F(BuildingGeneratorTest, EndBuildingsUseTheirTemplateAndNeverGetBoxes) {
  BuildingGenerator* g = MakeGenerator();
  g->isEndBuilding = true;
  g->maxDistance = 80;
  g->GenerateBuildings();
  ASSERT_FALSE(g->buildings.empty());
  for (auto& lot : g->buildings) {
    EXPECT_EQ(lot->name(), "EndBuilding");
    EXPECT_FALSE(lot->GetComponent<BuildingScript>()->randomAC);
  }
}

TEST_F(BuildingGeneratorTest, BadLotTemplatesStopTheirRowWithAnError) {
  LogCapture log;
  BuildingGenerator* g = MakeGenerator();
  g->_parkTemplates.clear();
  g->parkRatio = 2;  // every lot a park
  g->maxDistance = 50;
  g->GenerateBuildings();
  EXPECT_TRUE(g->buildings.empty());
  EXPECT_EQ(log.Count("_parkTemplates is empty"), 2u);  // each row stops on its own

  log.Clear();
  BuildingGenerator* h = MakeGenerator();
  h->_buildingTemplate = Compile(R"({"name": "NotABuilding"})");
  h->maxDistance = 50;
  h->rowCount = 1;
  h->GenerateBuildings();
  EXPECT_EQ(h->buildings.size(), 1u);  // the failing lot stays; the row stops there
  EXPECT_EQ(log.Count("has no BuildingScript"), 1u);
}

// --- the draw order, replayed by hand from the same seed ---

struct BuildingDraws {
  bool park;
  int floors;
  float u;
  bool hasAC;
  float acProb;
  std::vector<std::string> floorNames;
  bool party = false;
  int people = 0, boxes = 0;
};

// One building lot of the shipped template: 20 wide, one unit (20) deep, right of the street.
BuildingDraws ReplayBuilding() {
  BuildingDraws d;
  d.park = Random::Range(0.0f, 1.0f) < 0.0f;
  d.floors = Random::Range(2, 5);
  d.u = Random::Range(1.0f, 3.0f);
  d.hasAC = Random::Range(0.0f, 1.0f) < 0.9f;
  d.acProb = Random::Range(0.1f, 0.6f);
  const char* plain[] = {"Floor1", "Floor2", "Floor3"};
  const char* roofs[] = {"Roof1", "Roof2"};
  for (int i = 0; i < d.floors; ++i) {
    if (i == d.floors - 1) {
      d.floorNames.push_back(roofs[Random::Range(0, 2)]);
      d.party = Random::Range(0.0f, 1.0f) < 0.43f;
    } else if (Random::Range(0.0f, 1.0f) < 0.7f) {
      d.floorNames.push_back(plain[Random::Range(0, 3)]);
    } else {
      bool cross = Random::Range(0, 2) == 1;
      d.floorNames.push_back(cross ? "BalconyCrossFloor" : "BalconySideFloor");
      for (int k = 0; k < 3; ++k) Random::Range(0, 1);  // three offsets each, one human template
      d.people += 3;
    }
    if (i >= 1 && d.hasAC)
      for (int slot = 0; slot < 2; ++slot)  // depth 20: slots at 5 and 10
        if (Random::Range(0.0f, 1.0f) < d.acProb) ++d.boxes;
  }
  return d;
}

TEST_F(BuildingGeneratorTest, BuildingLotDrawsInOrder) {
  for (uint64_t seed : {1u, 2u, 3u, 42u, 2024u, 31337u}) {
    SCOPED_TRACE(seed);
    BuildingGenerator* g = MakeGenerator({30, 0, 0});
    g->rowCount = 1;  // the row at local x = +20: world x = 50
    g->maxDistance = 0;
    g->buildingZUnit = 20;
    g->minBuildingFloor = 2;
    g->maxBuildingFloor = 5;
    g->maxACRate = 0.6f;
    Random::InitState(seed);
    g->GenerateBuildings();
    const int after = Random::Range(0, 1 << 30);

    Random::InitState(seed);
    BuildingDraws want = ReplayBuilding();
    EXPECT_EQ(Random::Range(0, 1 << 30), after);  // nothing more, nothing less was drawn

    ASSERT_EQ(g->buildings.size(), 1u);
    auto* b = g->buildings[0]->GetComponent<BuildingScript>();
    EXPECT_EQ(b->floorCount, want.floors);
    EXPECT_EQ(b->buildingDimensions, Vec2(20, 20));
    EXPECT_EQ(b->randomAC, want.hasAC);
    EXPECT_FLOAT_EQ(b->acRate, want.acProb);
    std::vector<std::string> names;
    for (Transform* child : b->body()->children())
      if (child->gameObject()->name() != "Decor") names.push_back(child->gameObject()->name());
    EXPECT_EQ(names, want.floorNames);
    int people = 0, boxes = 0, parties = 0;
    for (Transform* child : b->decor->children()) {
      const std::string& n = child->gameObject()->name();
      people += n == "Human";
      boxes += n == "ACBox";
      parties += n == "PartyPeople";
    }
    EXPECT_EQ(people, want.people);
    EXPECT_EQ(boxes, want.boxes);
    EXPECT_EQ(parties, want.party ? 1 : 0);
    scene().DestroyImmediate(g->gameObject());
  }
}

TEST_F(BuildingGeneratorTest, ParkLotDrawsItsTestThenItsIndex) {
  for (uint64_t seed : {1u, 9u, 99u, 12345u}) {
    SCOPED_TRACE(seed);
    BuildingGenerator* g = MakeGenerator();
    g->rowCount = 1;
    g->maxDistance = 0;
    g->parkRatio = 1.5f;
    Random::InitState(seed);
    g->GenerateBuildings();
    const int after = Random::Range(0, 1 << 30);

    Random::InitState(seed);
    Random::Range(0.0f, 1.0f);
    const char* name = Random::Range(0, 2) == 0 ? "Park" : "Plaza";
    EXPECT_EQ(Random::Range(0, 1 << 30), after);
    ASSERT_EQ(g->buildings.size(), 1u);
    EXPECT_EQ(g->buildings[0]->name(), name);
    // A park is two units deep and centred like a building of that depth.
    EXPECT_NEAR(LocalLots(g)[0].z, (20.0f - 20.0f) * 0.5f, kEps);
    scene().DestroyImmediate(g->gameObject());
  }
}

}  // namespace
}  // namespace cr::test
