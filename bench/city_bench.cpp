// City cost: generating a street of 2 generators x 2 rows x 300 units (lots, floors with their
// frozen pieces, balcony people, boxes, pavement) inside one call; the physics step of the intact
// city; and breaking 100 floors with an explosive force in one frame, then 120 frames of debris,
// with the physics step's share of each frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "SceneObjects.h"
#include "city/BuildingGenerator.h"
#include "city/BuildingScript.h"
#include "city/CityLinks.h"
#include "city/Destruction.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/data/Assets.h"
#include "platform/data/Project.h"
#include "platform/data/Template.h"
#include "platform/kinds/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/time/Routine.h"
#include "platform/time/Time.h"
#include "platform/time/Tween.h"

namespace cr::bench {
namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

std::filesystem::path AssetsDir() { return std::filesystem::path(CR_SOURCE_DIR) / "assets"; }

// `level` and `generators` are plain pointers into objects held by `scene`, so they are good only
// while that scene lives. Moving a City carries the scene along with them.
struct City {
  std::unique_ptr<Scene> scene;
  GameObject* level = nullptr;
  std::vector<BuildingGenerator*> generators;
  double generateMs = 0;
  int lots = 0, buildings = 0, floors = 0;
};

// The game's hittable controller, a level root with a ground slab and the shipped street; the city
// is generated inside.
City MakeCity(uint64_t seed) {
  City c;
  c.scene = std::make_unique<Scene>(Project::Load(AssetsDir() / "project.json"));
  Random::InitState(seed);
  AddHittableController(AssetsDir());
  c.level = c.scene->CreateObject("Level");
  Ref<Transform> root = c.level->transform();
  CityLinks::levelRoot = [root] { return root.get(); };
  GameObject* ground = c.scene->CreateObject("Ground", c.level->transform());
  ground->SetLayer(6);
  ground->transform()->SetPosition({0, -0.5f, 150});
  ground->AddComponent<BoxCollider>()->SetSize({400, 1, 500});
  auto street = LoadTemplate("templates/city/Street");
  GameObject* s = Instantiate(street, c.level->transform());
  c.generators = s->GetComponentsInChildren<BuildingGenerator>();
  auto t0 = Clock::now();
  for (BuildingGenerator* g : c.generators) g->GenerateBuildings();
  c.generateMs = Ms(t0, Clock::now());
  for (BuildingGenerator* g : c.generators)
    for (auto& lot : g->buildings) {
      ++c.lots;
      if (auto* b = lot->GetComponent<BuildingScript>()) {
        ++c.buildings;
        c.floors += b->floorCount;
      }
    }
  return c;
}

void BM_GenerateCity(benchmark::State& state) {
  Log::printLevel = LogLevel::Warning;
  Assets::SetRoot(AssetsDir());
  { City warm = MakeCity(1); }  // templates compiled and cached once, as in the game
  std::vector<double> ms;
  City last;
  uint64_t seed = 100;
  for (auto _ : state) {
    City c = MakeCity(seed++);
    // Manual time is given in seconds, so 12 ms goes in as 0.012. Scene set-up and teardown
    // therefore never reach the reported time.
    state.SetIterationTime(c.generateMs / 1000.0);
    ms.push_back(c.generateMs);
    state.PauseTiming();
    // The newest city is kept so that its counts and its live scene can be read after the loop;
    // the one before it is destroyed here.
    last = std::move(c);
    state.ResumeTiming();
  }
  std::sort(ms.begin(), ms.end());
  // With 20 samples this is index 10, the upper of the two middle values.
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["worst_ms"] = ms.back();
  state.counters["lots"] = last.lots;
  state.counters["buildings"] = last.buildings;
  state.counters["floors"] = last.floors;
  state.counters["objects"] = static_cast<double>(last.scene->objectCount());
}
BENCHMARK(BM_GenerateCity)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// One frame in the engine's order, timing its physics steps apart.
double Frame(Scene& scene, double& accumulator, double& physicsMs) {
  auto t0 = Clock::now();
  // The simulated frame length is fixed, however long the frame really takes, so each run advances
  // the game by the same amount.
  const float dt = 1.0f / 60.0f;
  Input::BeginFrame();
  Time::frameCount += 1;
  Time::unscaledDeltaTime = dt;
  Time::unscaledTime += dt;
  Time::time += dt;
  Time::deltaTime = dt;
  scene.RunPendingStarts();
  accumulator += dt;
  // Reset on every call, so a frame without a physics step reports 0.
  physicsMs = 0;
  // The remainder carries over between calls through `accumulator`. With a fixed step of 0.02, the
  // first frame holds 0.0167 and takes no step; the second holds 0.0333, takes one and leaves
  // 0.0133. The small tolerance keeps a step from slipping to the next frame when rounding leaves
  // the sum a hair short.
  while (accumulator + 1e-7 >= Time::fixedDeltaTime) {
    accumulator -= Time::fixedDeltaTime;
    Time::inFixedTimeStep = true;
    // Fixed updates read the step length from deltaTime; the frame length is put back after the
    // loop, before the normal updates.
    Time::deltaTime = Time::fixedDeltaTime;
    Time::fixedTime += Time::fixedDeltaTime;
    scene.RunFixedUpdates();
    scene.tweens().Update(UpdateType::Fixed, Time::fixedDeltaTime, Time::fixedDeltaTime);
    // The physics share covers the step and its event dispatch, not the fixed updates or tweens
    // that run before them.
    auto p0 = Clock::now();
    scene.physics().Step(Time::fixedDeltaTime);
    scene.physics().DispatchEvents();
    physicsMs += Ms(p0, Clock::now());
    Time::inFixedTimeStep = false;
  }
  Time::deltaTime = dt;
  scene.RunUpdates();
  scene.routines().ResumeFrame();
  scene.tweens().Update(UpdateType::Normal, dt, dt);
  scene.RunLateUpdates();
  scene.RunEndOfFrame();
  return Ms(t0, Clock::now());
}

// The two lists run in parallel: the same index is the same frame.
struct Series {
  std::vector<double> frame, physics;
  void Add(double f, double p) {
    frame.push_back(f);
    physics.push_back(p);
  }
};
// Takes a copy, so sorting leaves the caller's frame order alone. The list must not be empty.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double Worst(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// The intact city: frozen pieces, sleeping kinematic floors, static walls and pavement.
void BM_IntactCityFrame(benchmark::State& state) {
  Log::printLevel = LogLevel::Warning;
  Assets::SetRoot(AssetsDir());
  City c = MakeCity(7);
  double acc = 0, phys = 0;
  Frame(*c.scene, acc, phys);  // starts
  Series s;
  for (auto _ : state) {
    double f = Frame(*c.scene, acc, phys);
    s.Add(f, phys);
  }
  state.counters["frame_median_ms"] = Median(s.frame);
  // Frames without a step count here as 0, which pulls this median down.
  state.counters["physics_median_ms"] = Median(s.physics);
  auto st = c.scene->physics().stats();
  state.counters["kinematic_bodies"] = st.kinematicBodies;
  state.counters["awake_bodies"] = st.awakeBodies;
}
BENCHMARK(BM_IntactCityFrame)->Iterations(240)->Unit(benchmark::kMillisecond);

// About 100 floors of the nearest buildings blown apart in one frame, then 120 frames.
void BM_BreakHundredFloors(benchmark::State& state) {
  Log::printLevel = LogLevel::Warning;
  Assets::SetRoot(AssetsDir());
  Series breakFrame, after;
  int pieces = 0, floors = 0, awake = 0, contacts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    City c = MakeCity(11);
    double acc = 0, phys = 0;
    for (int i = 0; i < 3; ++i) Frame(*c.scene, acc, phys);
    // The buildings nearest the start of the street, until 100 floors are reached, as the
    // player or the robot would blow them apart (their walls go, then every floor explodes).
    const ChosenBuildings picked = NearestBreakableBuildings(c.generators, 100);
    const std::vector<BuildingScript*>& chosen = picked.buildings;
    floors = picked.floors;
    pieces = picked.pieces;
    state.ResumeTiming();
    auto t0 = Clock::now();
    for (BuildingScript* b : chosen) {
      Vec3 at = b->transform()->position();
      b->DestroyBuilding(at + Vec3{at.x > 0 ? -12.0f : 12.0f, 2, 0}, 400.0f, 30.0f);
    }
    double breakMs = Ms(t0, Clock::now());
    double fr = Frame(*c.scene, acc, phys);
    breakFrame.Add(breakMs + fr, phys);
    for (int i = 0; i < 120; ++i) {
      fr = Frame(*c.scene, acc, phys);
      after.Add(fr, phys);
      if (i == 60) {
        auto st = c.scene->physics().stats();
        awake = st.awakeBodies;
        contacts = st.contactPairs;
      }
    }
    state.PauseTiming();
    c = City{};
    state.ResumeTiming();
  }
  state.counters["pieces"] = pieces;
  state.counters["floors"] = floors;
  state.counters["awake_at_1s"] = awake;
  state.counters["contact_pairs_at_1s"] = contacts;
  state.counters["break_frame_ms"] = Median(breakFrame.frame);
  state.counters["frame_median_ms"] = Median(after.frame);
  state.counters["frame_worst_ms"] = Worst(after.frame);
  state.counters["physics_median_ms"] = Median(after.physics);
  state.counters["physics_worst_ms"] = Worst(after.physics);
}
BENCHMARK(BM_BreakHundredFloors)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cr::bench

// Defines main, so it stands outside the namespaces.
BENCHMARK_MAIN();
