// The effect pool's spawn: time per spawn and heap allocations per spawn (the pool is meant to
// allocate nothing after start-up). Copies carry a particle system, as the shipped effects do.

#include <benchmark/benchmark.h>

#include "AllocCounter.h"
#include "core/ObjectPooler.h"
#include "platform/data/Template.h"
#include "platform/scene/Scene.h"

namespace {

void BM_SpawnFromPool(benchmark::State& state) {
  cr::Scene scene;
  auto effect = cr::CompileTemplate(
      cr::Json::parse(R"({"name": "Dust", "components": [{"type": "ParticleSystem", "fields": {
        "playOnAwake": true, "bursts": [{"time": 0, "count": 20}]}}]})"),
      "bench:Dust");
  cr::GameObject* go = scene.CreateObject("Pooler");
  go->SetActive(false);
  auto* pooler = go->AddComponent<cr::ObjectPooler>();
  pooler->Pools = {{cr::ObjectType::Landing, effect, 8}, {cr::ObjectType::WallJump, effect, 8}};
  go->SetActive(true);
  cr::GameObject* holder = scene.CreateObject("Holder");
  // One round of each kind first: particle buffers are made on first use, and the holder gets its
  // room for each kind at that kind's first spawn under it (the game gives it at the level's start).
  for (int i = 0; i < 16; ++i)
    for (cr::ObjectType type : {cr::ObjectType::Landing, cr::ObjectType::WallJump})
      pooler->SpawnFromPool(type, {}, cr::Quat::identity(), holder->transform());
  long long allocs = 0, spawns = 0;
  const cr::Quat turned = cr::Quat::Euler(0, 90, 0);
  for (auto _ : state) {
    cr::bench::AllocScope scope;
    for (int i = 0; i < 64; ++i) {
      benchmark::DoNotOptimize(pooler->SpawnFromPool(i % 2 ? cr::ObjectType::Landing : cr::ObjectType::WallJump,
                                                     {float(i), 0, 0}, i % 3 ? turned : cr::Quat::identity(),
                                                     i % 4 ? holder->transform() : nullptr));
    }
    allocs += scope.count();
    spawns += 64;
  }
  state.counters["seconds_per_spawn"] =
      benchmark::Counter(static_cast<double>(spawns), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_spawn"] = static_cast<double>(allocs) / static_cast<double>(spawns);
}
BENCHMARK(BM_SpawnFromPool);

}  // namespace

BENCHMARK_MAIN();
