// Costs of object lifetimes that grow with a level: destroying a level root while routines run,
// spawning a pooled effect, particle buffers of effects that play on activation, tween slots
// after a burst, and invoking an event.

#include <benchmark/benchmark.h>

#include <vector>

#include "AllocCounter.h"
#include "platform/base/Event.h"
#include "platform/kinds/ParticleSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/time/Routine.h"
#include "platform/time/Time.h"
#include "platform/time/Tween.h"

namespace cr::bench {
namespace {

class Piece : public Component {
 public:
  int hits = 0;
  void OnHit(int n) { hits += n; }
};

// Keeps one routine waiting for good, as the game's long-lived controllers do.
class Waiter : public Component {
 public:
  void Start() override { StartCoroutine(WaitLong()); }
  static Routine WaitLong() {
    for (;;) co_await WaitSeconds(1e6f);
  }
};

// A level root with 50 floors of 99 pieces: 5,000 objects, one component each.
GameObject* BuildLevel(Scene& scene) {
  GameObject* root = scene.CreateObject("Level");
  root->AddComponent<Piece>();
  for (int f = 0; f < 50; ++f) {
    GameObject* floor = scene.CreateObject("Floor", root->transform());
    floor->AddComponent<Piece>();
    for (int p = 0; p < 99; ++p) scene.CreateObject("Piece", floor->transform())->AddComponent<Piece>();
  }
  return root;
}

// Destroy of the level root at the end of the frame, hooks, handles and memory included.
void BM_DestroyLevelRoot5000(benchmark::State& state) {
  Scene scene;
  Engine engine(scene);
  const int routines = static_cast<int>(state.range(0));
  for (int i = 0; i < routines; ++i) scene.CreateObject("Controller")->AddComponent<Waiter>();
  engine.Tick(0.02f);
  for (auto _ : state) {
    state.PauseTiming();
    GameObject* root = BuildLevel(scene);
    engine.Tick(0.02f);
    state.ResumeTiming();
    scene.Destroy(root);
    scene.RunEndOfFrame();
  }
  state.counters["routines"] = static_cast<double>(scene.routines().count());
}
BENCHMARK(BM_DestroyLevelRoot5000)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(20);

// A 4-object effect (root, two children, a grandchild) with a particle system, taken from an
// inactive pool: re-parented, placed, activated; then given back.
void BM_SpawnPooledEffect4Objects(benchmark::State& state) {
  Scene scene;
  Engine engine(scene);
  Transform* pool = scene.CreateObject("Pool")->transform();
  pool->gameObject()->SetActive(false);
  Transform* level = scene.CreateObject("Level")->transform();
  GameObject* effect = scene.CreateObject("Effect", pool);
  GameObject* a = scene.CreateObject("A", effect->transform());
  scene.CreateObject("B", effect->transform());
  scene.CreateObject("C", a->transform());
  auto* ps = effect->AddComponent<ParticleSystem>();
  ps->bursts = {{0.0f, 20}};
  ps->emissionRate = 0.0f;
  auto cycle = [&](bool count, long long& allocs) {
    AllocScope scope;
    if (!count) g_countAllocs = false;
    effect->transform()->SetParent(level, false);
    effect->transform()->SetPosition({1.0f, 2.0f, 3.0f});
    effect->SetActive(true);
    allocs += scope.count();
    g_countAllocs = false;
    engine.Tick(0.02f);
    effect->SetActive(false);
    effect->transform()->SetParent(pool, false);
  };
  long long allocs = 0;
  for (int i = 0; i < 3; ++i) cycle(false, allocs);  // first use makes the particle buffer
  int64_t spawns = 0;
  for (auto _ : state) {
    cycle(true, allocs);
    ++spawns;
  }
  state.counters["allocs_per_spawn"] = static_cast<double>(allocs) / static_cast<double>(spawns);
}
BENCHMARK(BM_SpawnPooledEffect4Objects)->Unit(benchmark::kMicrosecond);

// 400 floors, each with a particle system that plays on activation; range(0) particles per burst
// (0: the effect emits nothing). Reports the heap bytes the activation and a second of frames hold.
void BM_ParticleBuffers400Floors(benchmark::State& state) {
  const int burst = static_cast<int>(state.range(0));
  long long held = 0;
  for (auto _ : state) {
    Scene scene;
    Engine engine(scene);
    std::vector<GameObject*> floors;
    for (int i = 0; i < 400; ++i) {
      GameObject* go = scene.CreateObject("Floor");
      go->SetActive(false);
      auto* ps = go->AddComponent<ParticleSystem>();
      ps->loop = false;
      ps->duration = 1.0f;
      ps->emissionRate = 0.0f;
      if (burst > 0) ps->bursts = {{0.0f, burst}};
      floors.push_back(go);
    }
    engine.Tick(0.02f);
    const long long before = g_heapBytes;
    for (GameObject* go : floors) go->SetActive(true);
    for (int i = 0; i < 50; ++i) engine.Tick(0.02f);
    held = g_heapBytes - before;
  }
  state.counters["held_bytes"] = static_cast<double>(held);
}
BENCHMARK(BM_ParticleBuffers400Floors)->Arg(0)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(3);

// A burst of 10,000 delayed calls that all end: the heap the tween slots still hold afterwards,
// and the allocations of the steady frames that follow.
void BM_TweenSlotsAfterBurst(benchmark::State& state) {
  long long held = 0, steadyAllocs = 0;
  for (auto _ : state) {
    Scene scene;
    Engine engine(scene);
    float value = 0.0f;
    scene.tweens().To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1e6f);
    engine.Tick(0.02f);
    const long long before = g_heapBytes;
    int calls = 0;
    for (int i = 0; i < 10000; ++i) scene.tweens().DelayedCall(0.1f, [&calls] { ++calls; });
    for (int i = 0; i < 10; ++i) engine.Tick(0.02f);
    held = g_heapBytes - before;
    if (calls != 10000) state.SkipWithError("the burst did not end");
    AllocScope scope;
    for (int i = 0; i < 10; ++i) engine.Tick(0.02f);
    steadyAllocs = scope.count();
  }
  state.counters["held_bytes"] = static_cast<double>(held);
  state.counters["steady_allocs"] = static_cast<double>(steadyAllocs);
}
BENCHMARK(BM_TweenSlotsAfterBurst)->Unit(benchmark::kMillisecond)->Iterations(3);

// An event with a wired listener and three listeners added from code.
void BM_EventInvoke(benchmark::State& state) {
  Scene scene;
  Piece* target = scene.CreateObject("Target")->AddComponent<Piece>();
  Event<int> hit;
  hit.listeners.push_back({Ref<Component>(target), "OnHit", [](Component& c, const void* args) {
                             static_cast<Piece&>(c).OnHit(std::get<0>(*static_cast<const std::tuple<int>*>(args)));
                           }});
  int sum = 0;
  for (int i = 0; i < 3; ++i) hit.AddListener([&sum](int n) { sum += n; });
  long long allocs = 0;
  int64_t calls = 0;
  for (auto _ : state) {
    AllocScope scope;
    hit.Invoke(1);
    allocs += scope.count();
    ++calls;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["allocs_per_invoke"] = static_cast<double>(allocs) / static_cast<double>(calls);
}
BENCHMARK(BM_EventInvoke);

}  // namespace
}  // namespace cr::bench

BENCHMARK_MAIN();
