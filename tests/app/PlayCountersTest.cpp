// What the runner reports of a level's destruction is counted once per building and per floor,
// however often the game asks them to break.

#include <gtest/gtest.h>

#include "city/BuildingScript.h"
#include "city/CityFixture.h"
#include "city/CityLinks.h"
#include "city/Destruction.h"
#include "core/PlayCounters.h"

namespace cr::test {
namespace {

class PlayCountersTest : public CityFixture {
 protected:
  PlayCountersTest() {
    level_ = Create("Level");
    Ref<Transform> root = level_->transform();
    CityLinks::levelRoot = [root] { return root.get(); };
  }
  BuildingScript* Make(int floors) {
    GameObject* go = Instantiate(LoadTemplate("templates/city/Building"), Vec3::zero(), Quat::identity());
    auto* b = go->GetComponent<BuildingScript>();
    b->SetBuilding(floors, 20, 20, false, 0.2f);
    Tick();
    return b;
  }
  GameObject* level_ = nullptr;
};

TEST_F(PlayCountersTest, ABuildingAndEachOfItsFloorsCountOnce) {
  EXPECT_EQ(PlayCounters::buildingsDestroyed, 0) << "a new scene starts at 0";
  BuildingScript* tall = Make(6);
  BuildingScript* low = Make(3);
  const int64_t floors = static_cast<int64_t>(tall->floors.size() + low->floors.size());
  ASSERT_GE(floors, 9);
  tall->DestroyBuilding();
  tall->DestroyBuilding();
  low->DestroyBuilding({0, 5, 0}, 100.0f, 10.0f);
  // Floors broken again by hand and by their own updates still count once.
  for (const Ref<Destruction>& f : tall->floors)
    if (f) f->Break();
  RunSeconds(0.5f);
  EXPECT_EQ(PlayCounters::buildingsDestroyed, 2);
  EXPECT_EQ(PlayCounters::floorsBroken, floors);
}

}  // namespace
}  // namespace cr::test
