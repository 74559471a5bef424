// Traffic: where the two lanes put their vehicles and in which order the stream is drawn, the
// direction and speed each lane gets, pedestrians placed without motion, bad scene data, lanes
// that could never end, the road loop's teleport on leaving, and the flip of a hit vehicle.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CityFixture.h"
#include "city/RoadTeleporter.h"
#include "city/VehicleGenerator.h"
#include "city/VehicleScript.h"
#include "destructibles/Destructable.h"
#include "destructibles/DestructableController.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"

namespace cr::test {
namespace {

constexpr float kEps = 1e-4f;

void ExpectNear(Vec3 a, Vec3 b, float eps = kEps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class TrafficTest : public CityFixture {
 protected:
  // The shipped vehicles are hittables: they take their size window from the scene's controller.
  TrafficTest() { Create("DestructableController")->AddComponent<DestructableController>(); }
  // A generator over z 10..120 with the shipped car and truck, placed and turned away from the
  // origin so a lane that followed it would show.
  VehicleGenerator* MakeGenerator() {
    GameObject* go = Create("Traffic");
    go->transform()->SetPositionAndRotation({50, 3, -20}, Quat::Euler({0, 90, 0}));
    auto* g = go->AddComponent<VehicleGenerator>();
    g->vehicles = {LoadTemplate("templates/vehicles/Car"), LoadTemplate("templates/vehicles/Truck")};
    g->laneWidth = 8;
    g->minCarDistance = 12;
    g->maxCarDistance = 25;
    g->groundLevel = 0.5f;
    g->roadStartZ = 10;
    g->roadEndZ = 120;
    g->vehicleSpeed = 6;
    g->vehicleXOffset = 0.75f;
    return g;
  }
  static std::vector<GameObject*> Children(VehicleGenerator* g) {
    std::vector<GameObject*> out;
    for (Transform* t : g->transform()->children()) out.push_back(t->gameObject());
    return out;
  }
  // A stand-alone vehicle from the shipped car template.
  GameObject* Car(Vec3 at, Quat rotation = Quat::identity(), const char* tag = "Destructable") {
    GameObject* car = Instantiate(LoadTemplate("templates/vehicles/Car"), at, rotation);
    car->SetTag(tag);
    return car;
  }
};

struct Placed {
  std::string name;
  Vec3 position;
};

// One lane drawn again from the stream, in the generator's order: first gap, then per vehicle the
// template, the sideways shift and the next gap.
std::vector<Placed> ReplayLane(const VehicleGenerator& g, float xPos) {
  const char* names[] = {"Car", "Truck"};
  std::vector<Placed> out;
  float z = g.roadStartZ + Random::Range(g.minCarDistance, g.maxCarDistance);
  while (z < g.roadEndZ) {
    const int index = Random::Range(0, 2);
    const float shift = Random::Range(-g.vehicleXOffset, g.vehicleXOffset);
    out.push_back({names[index], {xPos + shift, g.groundLevel, z}});
    z += Random::Range(g.minCarDistance, g.maxCarDistance);
  }
  return out;
}

TEST_F(TrafficTest, BothLanesAreFilledInsideTheCallInWorldPlacesDrawnInOrder) {
  VehicleGenerator* g = MakeGenerator();
  Random::InitState(42);
  g->GenerateVehicles();
  const std::vector<GameObject*> placed = Children(g);

  Random::InitState(42);
  std::vector<Placed> expected = ReplayLane(*g, 4.0f);
  const size_t firstLane = expected.size();
  for (Placed& p : ReplayLane(*g, -4.0f)) expected.push_back(p);
  ASSERT_EQ(placed.size(), expected.size());
  ASSERT_GE(firstLane, 3u);
  ASSERT_GE(expected.size() - firstLane, 3u);
  bool sawCar = false, sawTruck = false;
  for (size_t i = 0; i < placed.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(placed[i]->name(), expected[i].name);
    ExpectNear(placed[i]->transform()->position(), expected[i].position);
    const Vec3 p = placed[i]->transform()->position();
    const float lane = i < firstLane ? 4.0f : -4.0f;
    EXPECT_LE(std::abs(p.x - lane), g->vehicleXOffset + kEps);
    EXPECT_LT(p.z, g->roadEndZ);
    EXPECT_GE(p.z, g->roadStartZ + g->minCarDistance - kEps);
    if (i > 0 && i != firstLane) {
      const float gap = p.z - placed[i - 1]->transform()->position().z;
      EXPECT_GE(gap, g->minCarDistance - kEps);
      EXPECT_LE(gap, g->maxCarDistance + kEps);
    }
    sawCar |= expected[i].name == "Car";
    sawTruck |= expected[i].name == "Truck";
  }
  EXPECT_TRUE(sawCar && sawTruck);

  // A second generation replaces the first at once.
  std::vector<Ref<GameObject>> old(placed.begin(), placed.end());
  g->GenerateVehicles();
  for (auto& o : old) EXPECT_FALSE(o);
  EXPECT_FALSE(Children(g).empty());
}

TEST_F(TrafficTest, EachLaneDrivesItsWayForPositiveNegativeAndZeroSpeed) {
  struct Case {
    float speed;
    Vec3 rightLane, leftLane;  // direction of x > 0 and x < 0 vehicles
  };
  for (const Case& c : {Case{6, {0, 0, 1}, {0, 0, -1}}, Case{-6, {0, 0, -1}, {0, 0, 1}}, Case{0, {}, {}}}) {
    SCOPED_TRACE(c.speed);
    VehicleGenerator* g = MakeGenerator();
    g->vehicleSpeed = c.speed;
    g->GenerateVehicles();
    Tick();  // the vehicles' own Start repeats what the generator set
    const float expectedSpeed = std::abs(c.speed);
    std::vector<std::pair<GameObject*, Vec3>> start;
    for (GameObject* v : Children(g)) {
      const Vec3 dir = v->transform()->position().x > 0 ? c.rightLane : c.leftLane;
      auto* script = v->GetComponent<VehicleScript>();
      EXPECT_FLOAT_EQ(script->_speed, expectedSpeed);
      ExpectNear(script->rb->velocity(), dir * expectedSpeed);
      // A vehicle faces where it drives; one standing still keeps the template's heading.
      ExpectNear(v->transform()->forward(), dir == Vec3::zero() ? Vec3{0, 0, 1} : dir);
      ExpectNear(v->transform()->up(), {0, 1, 0});
      start.emplace_back(v, v->transform()->position());
    }
    RunSeconds(1.0f);
    for (auto& [v, p] : start) {
      const Vec3 dir = p.x > 0 ? c.rightLane : c.leftLane;
      ExpectNear(v->transform()->position(), p + dir * expectedSpeed, 1e-2f);
    }
    scene().DestroyImmediate(g->gameObject());
  }
}

TEST_F(TrafficTest, ZeroVelocityKeepsTheVehiclesHeading) {
  const Quat turned = Quat::Euler({0, 90, 0});
  for (auto [direction, speed] : {std::pair{Vec3{}, 5.0f}, std::pair{Vec3{0, 0, 1}, 0.0f}}) {
    GameObject* car = Car({0, 0, 0}, turned);
    car->GetComponent<VehicleScript>()->SetDirection(direction, speed);
    ExpectNear(car->transform()->forward(), turned * Vec3{0, 0, 1});
    ExpectNear(car->GetComponent<Rigidbody>()->velocity(), {});
    EXPECT_FLOAT_EQ(car->GetComponent<VehicleScript>()->_speed, speed);
  }
}

TEST_F(TrafficTest, PedestriansArePlacedOnBothLanesButNeverSetInMotion) {
  // A pedestrian template has no VehicleScript; a vehicle placed as a pedestrian keeps its own zero speed.
  for (const char* path : {"templates/city/Human", "templates/vehicles/Car"}) {
    SCOPED_TRACE(path);
    LogCapture log;
    VehicleGenerator* g = MakeGenerator();
    g->vehicles = {LoadTemplate(path)};
    g->isHuman = true;
    g->GenerateVehicles();
    Tick();
    int right = 0, left = 0;
    std::vector<std::pair<GameObject*, Vec3>> start;
    for (GameObject* v : Children(g)) {
      (v->transform()->position().x > 0 ? right : left)++;
      ExpectNear(v->transform()->forward(), {0, 0, 1});
      start.emplace_back(v, v->transform()->position());
    }
    EXPECT_GE(right, 3);
    EXPECT_GE(left, 3);
    RunSeconds(0.5f);
    for (auto& [v, p] : start) ExpectNear(v->transform()->position(), p);
    EXPECT_FALSE(log.Contains("VehicleGenerator", LogLevel::Warning));
    scene().DestroyImmediate(g->gameObject());
  }
}

TEST_F(TrafficTest, BadTemplatesStopTheirLaneWithAnError) {
  LogCapture log;
  VehicleGenerator* g = MakeGenerator();
  g->vehicles = {LoadTemplate("templates/city/Human")};  // no VehicleScript, and isHuman is off
  g->GenerateVehicles();
  EXPECT_EQ(Children(g).size(), 2u);  // each lane keeps the vehicle it failed on, and stops there
  EXPECT_EQ(log.Count("has no VehicleScript"), 2u);

  log.Clear();
  VehicleGenerator* empty = MakeGenerator();
  empty->vehicles.clear();
  empty->GenerateVehicles();
  EXPECT_TRUE(Children(empty).empty());
  EXPECT_EQ(log.Count("vehicles is empty"), 2u);

  // Too short a road for one vehicle: an empty list is never looked at.
  log.Clear();
  empty->roadEndZ = empty->roadStartZ + empty->minCarDistance;
  empty->GenerateVehicles();
  EXPECT_TRUE(Children(empty).empty());
  EXPECT_EQ(log.Count("vehicles is empty"), 0u);
}

TEST_F(TrafficTest, LanesThatCouldNeverEndPlaceNothingAndSayWhy) {
  struct Case {
    float minGap, maxGap;
    bool refused;
  };
  for (const Case& c : {Case{0, 0, true}, Case{-5, 0, true}, Case{-3, -8, true}, Case{0, 5, false}}) {
    SCOPED_TRACE(testing::Message() << c.minGap << ".." << c.maxGap);
    LogCapture log;
    VehicleGenerator* g = MakeGenerator();
    g->minCarDistance = c.minGap;
    g->maxCarDistance = c.maxGap;
    Random::InitState(7);
    g->GenerateVehicles();
    EXPECT_EQ(Children(g).empty(), c.refused);
    EXPECT_EQ(log.Count("both 0 or less"), c.refused ? 2u : 0u);
    if (c.refused) {
      // Nothing drawn: the stream goes on where it stood.
      const float next = Random::value();
      Random::InitState(7);
      EXPECT_EQ(next, Random::value());
    }
    scene().DestroyImmediate(g->gameObject());
  }

  // A first gap reaching the road's end leaves both lanes empty, quietly.
  LogCapture log;
  VehicleGenerator* g = MakeGenerator();
  g->roadEndZ = g->roadStartZ + g->minCarDistance;
  g->GenerateVehicles();
  EXPECT_TRUE(Children(g).empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(TrafficTest, LeavingTheTeleporterMovesHittablesKeepingVelocityAndHeading) {
  struct Case {
    const char* tag;
    float speed, startZ;
    bool moved;
  };
  // Driving through; standing inside (it never leaves); another tag driving through.
  for (const Case& c : {Case{"Destructable", 10, 92, true}, Case{"Destructable", 0, 100, false},
                        Case{"Wall", 10, 92, false}}) {
    SCOPED_TRACE(testing::Message() << c.tag << " " << c.speed);
    GameObject* gate = Create("FarEnd");
    gate->transform()->SetPosition({0, 2, 100});
    auto* box = gate->AddComponent<BoxCollider>();
    box->SetSize({12, 4, 2});
    box->SetIsTrigger(true);
    GameObject* back = Create("NearEnd");
    back->transform()->SetPosition({0, 2, -300});
    auto* teleporter = gate->AddComponent<RoadTeleporter>();
    teleporter->destination = back->transform();

    const Quat heading = Quat::Euler({0, 10, 0});
    GameObject* car = Car({2, 0.25f, c.startZ}, heading, c.tag);
    const Vec3 velocity = Vec3{0, 0, c.speed};
    Tick();
    car->GetComponent<Rigidbody>()->SetVelocity(velocity);  // at an angle to its heading, on purpose
    const Vec3 from = car->transform()->position();
    RunSeconds(2.0f);
    const Vec3 expected = from + velocity * 2.0f + (c.moved ? Vec3{0, 0, -400} : Vec3{});
    ExpectNear(car->transform()->position(), expected, 1e-2f);
    ExpectNear(car->GetComponent<Rigidbody>()->velocity(), velocity, 1e-3f);
    ExpectNear(car->transform()->forward(), heading * Vec3{0, 0, 1});
    scene().DestroyImmediate(car);
    scene().DestroyImmediate(gate);
    scene().DestroyImmediate(back);
  }
}

TEST_F(TrafficTest, TearingDownARoadWithVehiclesInsideItsTeleportersIsQuiet) {
  // The level goes at the end of a frame, or one vehicle at once on regeneration: each leaves the
  // volume on its way out.
  for (bool whole : {true, false}) {
    SCOPED_TRACE(whole);
    LogCapture log;
    GameObject* level = Create("Level");
    GameObject* gate = Create("FarEnd", level->transform());
    gate->transform()->SetPosition({0, 2, 100});
    auto* box = gate->AddComponent<BoxCollider>();
    box->SetSize({12, 4, 2});
    box->SetIsTrigger(true);
    GameObject* back = Create("NearEnd", level->transform());
    gate->AddComponent<RoadTeleporter>()->destination = back->transform();
    GameObject* car = Car({0, 0.25f, 100});
    car->transform()->SetParent(level->transform());
    Tick(3);
    if (whole) {
      Ref<GameObject> held(level);
      scene().Destroy(level);
      Tick();
      EXPECT_FALSE(held);
    } else {
      scene().DestroyImmediate(car);
      Tick();
      scene().DestroyImmediate(level);
    }
    EXPECT_FALSE(log.Contains("", LogLevel::Warning));
  }
}

TEST_F(TrafficTest, TeleportAddsTheWayToTheDestinationAndTheOffset) {
  GameObject* gate = Create("Gate");
  gate->transform()->SetPosition({0, 0, 10});
  GameObject* target = Create("Target");
  target->transform()->SetPosition({5, 0, -20});
  auto* teleporter = gate->AddComponent<RoadTeleporter>();
  teleporter->destination = target->transform();
  teleporter->teleportOffset = {0, 1, 3};
  GameObject* thing = Create("Thing");
  thing->transform()->SetPosition({1, 2, 3});
  teleporter->TeleportObject(thing->transform());
  ExpectNear(thing->transform()->position(), {6, 3, -24});
}

TEST_F(TrafficTest, FlipThrowsAlongTheHitWithDrawsFromTheStream) {
  struct Case {
    Vec3 dir;
    float force, jump, average, diversity;
  };
  for (const Case& c : {Case{{0.6f, 0.3f, 0.74f}, 3, 0.5f, 4, 2}, Case{{-0.8f, -0.2f, 0.1f}, 2.5f, 1.2f, -3, 0}}) {
    SCOPED_TRACE(c.force);
    GameObject* car = Car({0, 5, 0});
    auto* script = car->GetComponent<VehicleScript>();
    script->jumpAmount = c.jump;
    script->flipAvarage = c.average;
    script->flipDiversity = c.diversity;
    Tick();  // the body is in the simulation
    Random::InitState(77);
    script->FlipVehicle(c.dir, c.force);
    const float afterwards = Random::value();

    Random::InitState(77);
    const float s = Random::Range(0.0f, c.jump * c.force);
    const float f = Random::Range(c.average - c.diversity, c.average + c.diversity);
    EXPECT_EQ(afterwards, Random::value());  // exactly two draws
    auto* rb = car->GetComponent<Rigidbody>();
    ExpectNear(rb->velocity(), c.dir * c.force + Vec3{0, c.force * c.jump, 0});
    ExpectNear(rb->angularVelocity(), {c.dir.y * c.force, s, -c.dir.x * f});
    if (c.diversity == 0) {
      EXPECT_FLOAT_EQ(f, c.average);
    }
    scene().DestroyImmediate(car);
  }
}

TEST_F(TrafficTest, VehicleTemplatesAreDrivableHittableBodies) {
  for (const char* name : {"Car", "Truck"}) {
    SCOPED_TRACE(name);
    GameObject* v = Instantiate(LoadTemplate(std::string("templates/vehicles/") + name));
    EXPECT_EQ(v->tag(), "Destructable");
    auto* rb = v->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_FALSE(rb->isKinematic());  // velocity moves it
    EXPECT_FALSE(rb->useGravity());   // until a hit lets it fall
    EXPECT_EQ(rb->drag(), 0.0f);      // it keeps its lane speed
    auto* script = v->GetComponent<VehicleScript>();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->rb.get(), rb);
    // The hittable collider is the root's own trigger box (the teleporter moves the collider's
    // object), standing on the road.
    auto* box = v->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger());
    EXPECT_NEAR(box->center().y - box->size().y * 0.5f, 0.0f, kEps);
    EXPECT_EQ(v->GetComponentsInChildren<Collider>().size(), 1u);
    // Drawn as what it is, its body in the kind's size-coded colour.
    auto* look = v->GetComponentInChildren<MeshRenderer>();
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->mesh, name);
    ASSERT_FALSE(look->materials.empty());
    EXPECT_EQ(look->materials[0]->name(), std::string("Destructable") + name);
    // A hittable of its kind, flipped when hit.
    auto* hittable = v->GetComponent<Destructable>();
    ASSERT_NE(hittable, nullptr);
    EXPECT_EQ(hittable->destructableType, std::string(name) == "Car" ? DestructableType::Car : DestructableType::Truck);
    EXPECT_EQ(hittable->rb.get(), rb);
    EXPECT_FALSE(hittable->isPassive);
    EXPECT_GT(hittable->sizeAddition, 0.0f);
  }
}

}  // namespace
}  // namespace cr::test
