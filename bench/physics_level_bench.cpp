// What a level's size costs the physics layer: a city of buildings whose floors are made of kinematic
// pieces (colliders off until the floor breaks), loaded, stepped while idle, broken, switched off
// piece by piece, and a grown player's trigger sweeping over a settled pile. Times are the thread's
// CPU time (medians).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

#include "AllocCounter.h"
#include "platform/base/Log.h"
#include "platform/data/Project.h"
#include "platform/kinds/Material.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace {

using namespace cr;
// The thread's CPU time: the machine is shared, wall time counts the other programs too.
struct Clock {
  using time_point = double;  // milliseconds
  static double now() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
  }
};

constexpr float kDt = 0.02f;
constexpr int kPiecesPerFloor = 9;

double Ms(double a, double b) { return b - a; }

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Buildings of 20 floors in two rows; each floor is a kinematic body with its intact collider, and
// nine kinematic pieces below it whose colliders are on or off; with renderers, each floor and piece
// is drawn too, as in the game.
struct Level {
  Level(int floors, bool piecesOn) : scene(Project()) { Build(floors, piecesOn); }
  // The scene (and its physics world) exists before a level is loaded into it.
  explicit Level(Project project) : scene(std::move(project)) {}
  void Build(int floors, bool piecesOn, bool renderers = false) {
    ground = scene.CreateObject("ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({400, 1, 2000});
    for (int f = 0; f < floors; ++f) {
      int building = f / 20, level = f % 20;
      Vec3 at{building % 2 ? 16.0f : -16.0f, 0.75f + 1.5f * static_cast<float>(level),
              10.0f + static_cast<float>(building / 2) * 19.0f};
      GameObject* floor = scene.CreateObject("floor");
      floor->transform()->SetPosition(at);
      if (renderers) floor->AddComponent<MeshRenderer>()->size = {10, 1.5f, 10};
      floor->AddComponent<BoxCollider>()->SetSize({10, 1.5f, 10});
      floor->AddComponent<Rigidbody>()->SetIsKinematic(true);
      floors_.push_back(floor);
      for (int p = 0; p < kPiecesPerFloor; ++p) {
        GameObject* piece = scene.CreateObject("piece");
        piece->transform()->SetPosition(at + Vec3{static_cast<float>(p % 3) * 3.3f - 3.3f, 0,
                                                  static_cast<float>(p / 3) * 3.3f - 3.3f});
        if (renderers) piece->AddComponent<MeshRenderer>()->size = {3.2f, 1.4f, 3.2f};
        auto* col = piece->AddComponent<BoxCollider>();
        col->SetSize({3.2f, 1.4f, 3.2f});
        col->SetEnabled(piecesOn);
        piece->AddComponent<Rigidbody>()->SetIsKinematic(true);
        pieces.push_back(piece);
      }
    }
  }
  void Step() {
    scene.physics().Step(kDt);
    scene.physics().DispatchEvents();
  }
  Scene scene;
  GameObject* ground;
  std::vector<GameObject*> floors_;
  std::vector<GameObject*> pieces;
};

// Loading 400 floors × 9 pieces with their colliders on (3,600 kinematic bodies; with renderers
// when the first argument is 1), and the first step. With the second argument 0 the pieces' colliders
// are off, as the game's intact floors have them.
void BM_LoadLevel(benchmark::State& state) {
  const bool renderers = state.range(0) != 0;
  const bool piecesOn = state.range(1) != 0;
  std::vector<double> load, first;
  for (auto _ : state) {
    Level level{Project()};
    auto t0 = Clock::now();
    level.Build(400, piecesOn, renderers);
    auto t1 = Clock::now();
    level.Step();
    auto t2 = Clock::now();
    load.push_back(Ms(t0, t1));
    first.push_back(Ms(t1, t2));
  }
  state.counters["load_ms"] = Median(load);
  state.counters["first_step_ms"] = Median(first);
  state.counters["total_ms"] = Median(load) + Median(first);
  std::vector<double> total;
  for (size_t i = 0; i < load.size(); ++i) total.push_back(load[i] + first[i]);
  state.counters["total_min_ms"] = Min(total);  // the least disturbed run on a shared machine
}
BENCHMARK(BM_LoadLevel)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 0})
    ->ArgNames({"renderers", "piecesOn"})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// An idle level: floors asleep, pieces with colliders off. The step should cost next to nothing.
void BM_IdleStep(benchmark::State& state) {
  Level level(static_cast<int>(state.range(0)), false);
  for (int i = 0; i < 200; ++i) level.Step();  // everything asleep
  std::vector<double> ms;
  long long allocs = 0;
  for (auto _ : state) {
    bench::AllocScope scope;
    auto t0 = Clock::now();
    level.Step();
    const double us = Ms(t0, Clock::now()) * 1000.0;
    allocs += scope.count();  // before the timing list grows, which is the bench's own
    ms.push_back(us);
  }
  state.counters["bodies"] = static_cast<double>(level.pieces.size() + level.floors_.size());
  state.counters["step_us"] = Median(ms);
  state.counters["step_min_us"] = Min(ms);
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / static_cast<double>(ms.size());
}
BENCHMARK(BM_IdleStep)->Arg(160)->Arg(520)->Iterations(300)->Unit(benchmark::kMicrosecond);

// Breaking 48 floors (432 pieces): each piece becomes dynamic and its collider comes on, then the
// next step.
void BM_BreakFloors(benchmark::State& state) {
  std::vector<double> calls, next;
  for (auto _ : state) {
    Level level(400, false);
    for (int i = 0; i < 100; ++i) level.Step();
    auto t0 = Clock::now();
    for (int f = 0; f < 48; ++f) {
      level.floors_[static_cast<size_t>(f)]->GetComponent<BoxCollider>()->SetEnabled(false);
      for (int p = 0; p < kPiecesPerFloor; ++p) {
        GameObject* piece = level.pieces[static_cast<size_t>(f * kPiecesPerFloor + p)];
        piece->GetComponent<Rigidbody>()->SetIsKinematic(false);
        piece->GetComponent<BoxCollider>()->SetEnabled(true);
        piece->GetComponent<Rigidbody>()->AddExplosionForce(500, piece->transform()->position() + Vec3{0, -1, 1}, 10);
      }
    }
    auto t1 = Clock::now();
    level.Step();
    auto t2 = Clock::now();
    calls.push_back(Ms(t0, t1));
    next.push_back(Ms(t1, t2));
  }
  state.counters["calls_ms"] = Median(calls);
  state.counters["next_step_ms"] = Median(next);
  state.counters["calls_min_ms"] = Min(calls);
  state.counters["next_step_min_ms"] = Min(next);
}
BENCHMARK(BM_BreakFloors)->Iterations(5)->Unit(benchmark::kMillisecond);

// Switching one kinematic body's object off and on, in worlds of growing size.
void BM_DeactivateBody(benchmark::State& state) {
  Level level(static_cast<int>(state.range(0)), true);
  level.Step();
  level.Step();
  std::vector<double> off;
  size_t i = 0;
  for (auto _ : state) {
    GameObject* go = level.pieces[(i++ * 7919) % level.pieces.size()];
    auto t0 = Clock::now();
    go->SetActive(false);
    off.push_back(Ms(t0, Clock::now()) * 1000.0);
    go->SetActive(true);
  }
  state.counters["bodies"] = static_cast<double>(level.pieces.size() + level.floors_.size());
  state.counters["deactivate_us"] = Median(off);
  state.counters["deactivate_min_us"] = Min(off);
}
BENCHMARK(BM_DeactivateBody)->Arg(200)->Arg(1000)->Arg(1900)->Iterations(200)->Unit(benchmark::kMicrosecond);

// A grown player's trigger (kinematic, moving a little every step) over a settled pile of debris.
void BM_TriggerOverPile(benchmark::State& state) {
  const bool withTrigger = state.range(0) != 0;
  Scene scene{Project()};
  GameObject* ground = scene.CreateObject("ground");
  ground->transform()->SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->SetSize({200, 1, 200});
  for (int i = 0; i < 1500; ++i) {
    GameObject* piece = scene.CreateObject("debris");
    piece->transform()->SetPosition({static_cast<float>(i % 15) * 0.8f - 6, 0.3f + static_cast<float>(i / 225) * 0.6f,
                                     static_cast<float>((i / 15) % 15) * 0.8f - 6});
    piece->AddComponent<BoxCollider>()->SetSize({0.7f, 0.5f, 0.7f});
    piece->AddComponent<Rigidbody>()->SetMass(5);
  }
  GameObject* player = scene.CreateObject("player");
  player->transform()->SetPosition({0, 10, 0});  // above the pile: only its trigger reaches down
  auto* sphere = player->AddComponent<SphereCollider>();
  sphere->SetRadius(8);
  sphere->SetIsTrigger(true);
  player->AddComponent<Rigidbody>()->SetIsKinematic(true);
  player->SetActive(withTrigger);
  for (int i = 0; i < 400; ++i) {
    scene.physics().Step(kDt);
    scene.physics().DispatchEvents();
  }
  std::vector<double> ms;
  int n = 0;
  for (auto _ : state) {
    player->transform()->SetPosition({0.01f * static_cast<float>(n++ % 50), 10, 0});
    auto t0 = Clock::now();
    scene.physics().Step(kDt);
    scene.physics().DispatchEvents();
    ms.push_back(Ms(t0, Clock::now()));
  }
  state.counters["step_ms"] = Median(ms);
  state.counters["step_min_ms"] = Min(ms);
  state.counters["awake"] = scene.physics().stats().awakeBodies;
}
BENCHMARK(BM_TriggerOverPile)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  cr::Log::printLevel = cr::LogLevel::Warning;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
