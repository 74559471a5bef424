// The shipped levels' traffic: both lanes filled when the level starts, and the road loop keeping
// every vehicle on its stretch of road, in its lane, clear of the others, lap after lap.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "city/RoadTeleporter.h"
#include "city/VehicleGenerator.h"
#include "core/GameSceneFixture.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"

namespace cr::test {
namespace {

class TrafficLevelsTest : public GameSceneFixture {};

struct Span {
  float lo, hi;
};

// Where a vehicle's box lies along the road.
Span SpanOf(GameObject* v) {
  auto* box = v->GetComponent<BoxCollider>();
  const float z = v->transform()->TransformPoint(box->center()).z;
  return {z - box->size().z * 0.5f, z + box->size().z * 0.5f};
}

TEST_F(TrafficLevelsTest, EveryLevelsTrafficLoopsInItsLanesWithoutTouching) {
  for (int level = 0; level < 3; ++level) {
    SCOPED_TRACE(level);
    Settings::SetInt("Level", level);
    Restart();
    LogCapture log;
    Tick();
    ASSERT_NE(Level(), nullptr);
    VehicleGenerator* traffic = Level()->vehicleGenerator.get();
    ASSERT_NE(traffic, nullptr);
    std::vector<GameObject*> vehicles;
    for (Transform* t : traffic->transform()->children()) vehicles.push_back(t->gameObject());
    std::map<GameObject*, float> laneX;
    int right = 0, left = 0;
    for (GameObject* v : vehicles) {
      laneX[v] = v->transform()->position().x;
      (laneX[v] > 0 ? right : left)++;
    }
    EXPECT_GE(right, 3);
    EXPECT_GE(left, 3);
    float nearZ = 1e9f, farZ = -1e9f;
    for (RoadTeleporter* t : Level()->GetComponentsInChildren<RoadTeleporter>()) {
      nearZ = std::min(nearZ, t->transform()->position().z);
      farZ = std::max(farZ, t->transform()->position().z);
    }
    ASSERT_LT(nearZ, farZ);

    // Two laps and more of the longest level.
    for (int sample = 0; sample < 90; ++sample) {
      RunSeconds(0.5f);
      for (float side : {1.0f, -1.0f}) {
        std::vector<Span> lane;
        for (GameObject* v : vehicles) {
          if (laneX[v] * side <= 0) continue;
          const Span s = SpanOf(v);
          EXPECT_GT(s.lo, nearZ - 12) << v->name() << " left the road at its near end";
          EXPECT_LT(s.hi, farZ + 12) << v->name() << " left the road at its far end";
          EXPECT_FLOAT_EQ(v->transform()->position().x, laneX[v]);
          EXPECT_NEAR(v->GetComponent<Rigidbody>()->velocity().z, side * traffic->vehicleSpeed, 1e-3f);
          lane.push_back(s);
        }
        std::sort(lane.begin(), lane.end(), [](Span a, Span b) { return a.lo < b.lo; });
        for (size_t i = 1; i < lane.size(); ++i) ASSERT_LT(lane[i - 1].hi, lane[i].lo) << "vehicles overlap";
      }
    }
    EXPECT_FALSE(log.Contains("", LogLevel::Warning));
  }
}

}  // namespace
}  // namespace cr::test
