// Frame-loop cost: a tick of 10,000 objects with three components each (one updates, one runs
// after the updates, one runs on the physics step), and the heap allocations of steady ticks.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "platform/scene/Engine.h"
#include "platform/time/Routine.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/time/Tween.h"

namespace cr::bench {
namespace {

class Drifter : public Component {
 public:
  void Update() override {
    Vec3 p = transform()->localPosition();
    p.x += Time::deltaTime;
    transform()->SetLocalPosition(p);
  }
};

class Watcher : public Component {
 public:
  float seen = 0.0f;
  void LateUpdate() override { seen += transform()->position().x; }
};

class Stepper : public Component {
 public:
  int steps = 0;
  void FixedUpdate() override { ++steps; }
};

// Keeps a routine waiting and a tween running, as the game's effects do.
class Busy : public Component {
 public:
  float value = 0.0f;
  int wakes = 0;
  void Start() override {
    StartCoroutine(Loop());
    scene()->tweens().To([this] { return value; }, [this](float v) { value = v; }, 1.0f, 1e6f);
  }
  Routine Loop() {
    for (;;) {
      co_await WaitSeconds(0.05f);
      ++wakes;
      co_await NextFrame();
    }
  }
};

struct World {
  Scene scene;
  Engine engine{scene};
  // parents > 0: the objects hang under that many parent objects, as a level's do under its root.
  explicit World(int objects, int parents = 0) {
    std::vector<Transform*> roots;
    for (int i = 0; i < parents; ++i) {
      roots.push_back(scene.CreateObject("parent")->transform());
      roots.back()->SetLocalPosition({float(i), 0, 0});
      roots.back()->SetLocalRotation(Quat::Euler(0, 10.0f * float(i), 0));
    }
    for (int i = 0; i < objects; ++i) {
      GameObject* go = scene.CreateObject("o", parents > 0 ? roots[size_t(i % parents)] : nullptr);
      go->AddComponent<Drifter>();
      go->AddComponent<Watcher>();
      go->AddComponent<Stepper>();
    }
    // A 0.02 s frame holds exactly one 0.02 s physics step.
    for (int i = 0; i < 3; ++i) engine.Tick(0.02f);
  }
};

void BM_Tick10kObjects3Components(benchmark::State& state) {
  World w(10000);
  for (auto _ : state) w.engine.Tick(0.02f);
  state.counters["fixed_steps_per_tick"] = w.engine.fixedStepsLastFrame();
  state.SetItemsProcessed(state.iterations() * 30000);
}
BENCHMARK(BM_Tick10kObjects3Components)->Unit(benchmark::kMicrosecond);

void BM_Tick10kObjects3ComponentsUnder10Parents(benchmark::State& state) {
  World w(10000, 10);
  for (auto _ : state) w.engine.Tick(0.02f);
  state.SetItemsProcessed(state.iterations() * 30000);
}
BENCHMARK(BM_Tick10kObjects3ComponentsUnder10Parents)->Unit(benchmark::kMicrosecond);

void BM_SteadyTickAllocations(benchmark::State& state) {
  World w(10000);
  for (int i = 0; i < 1000; ++i) w.scene.CreateObject("busy")->AddComponent<Busy>();
  for (int i = 0; i < 3; ++i) w.engine.Tick(0.02f);
  long long allocs = 0;
  int64_t ticks = 0;
  for (auto _ : state) {
    AllocScope scope;
    w.engine.Tick(0.02f);
    allocs += scope.count();
    ++ticks;
  }
  state.counters["allocs_per_tick"] = static_cast<double>(allocs) / static_cast<double>(ticks);
}
BENCHMARK(BM_SteadyTickAllocations)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cr::bench

BENCHMARK_MAIN();
