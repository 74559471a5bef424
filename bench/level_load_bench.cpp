// Loading a shipped level as the game does between two levels: the old level root destroyed (its
// pooled effects taken back first), the next one created, then the frame that starts it (its city
// generated, the optimisation zone switched on) and steps physics once. Each shipped level in turn,
// on the shipped scene; times are the thread's CPU time (the machine is shared).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "ShippedGame.h"
#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "core/ObjectPooler.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/data/Assets.h"
#include "platform/data/SceneLoader.h"
#include "platform/data/Settings.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace cr::bench {
namespace {

double CpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Page faults of this thread so far (a fresh page the load touches costs one).
double MinorFaults() {
  rusage u;
  getrusage(RUSAGE_THREAD, &u);
  return static_cast<double>(u.ru_minflt);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// The shipped scene, started and left before the first level.
struct Game : ShippedGame {
  Game() : ShippedGame("cr_level_load", 99) { engine->RunFrames(3, 0.02f); }
  // What LevelManager::SendNewLevel does, for a level chosen by name.
  void Replace(LevelManager& levels, const std::string& name) {
    if (LevelScript* old = LevelManager::_currentLevel.get()) {
      ObjectPooler::Instance()->ResetObjects();
      scene->Destroy(old->gameObject());
    }
    LevelManager::_currentLevel = levels.GetLevelData(name);
  }
};

// One load, apart so that an instruction count can be taken of it alone
// (valgrind --tool=callgrind --toggle-collect='*LoadOnce*').
[[gnu::noinline]] void LoadOnce(Game& game, LevelManager& levels, const std::string& name, double& createMs) {
  const double t0 = CpuMs();
  game.Replace(levels, name);
  createMs = CpuMs() - t0;
  game.engine->Tick(0.02f);  // one physics step
}

// The frames after a load, apart for the same reason (--toggle-collect='*SettleAfterLoad*').
[[gnu::noinline]] void SettleAfterLoad(Game& game) { game.engine->RunFrames(2, 0.02f); }

void BM_LoadShippedLevel(benchmark::State& state) {
  Log::printLevel = LogLevel::Error;
  Game game;
  LevelManager& levels = *LevelManager::Instance();
  const auto index = static_cast<size_t>(state.range(0));
  if (index >= levels._levelNames.size()) {
    state.SkipWithError("no such level");
    return;
  }
  const std::string name = levels._levelNames[index];
  std::vector<double> create, frame, total, after, faults;
  for (auto _ : state) {
    double createMs = 0;
    const double f0 = MinorFaults();
    const double t0 = CpuMs();
    LoadOnce(game, levels, name, createMs);
    const double t2 = CpuMs();
    faults.push_back(MinorFaults() - f0);
    create.push_back(createMs);
    frame.push_back(t2 - t0 - createMs);
    total.push_back(t2 - t0);
    state.SetIterationTime((t2 - t0) * 1e-3);
    state.PauseTiming();
    // The level settles before the next load; these frames show what the load left for later.
    const double t3 = CpuMs();
    SettleAfterLoad(game);
    after.push_back(CpuMs() - t3);
    state.ResumeTiming();
  }
  state.SetLabel(name);
  state.counters["objects"] = static_cast<double>(game.scene->objectCount());
  state.counters["destroy_create_ms"] = Median(create);
  state.counters["first_frame_ms"] = Median(frame);
  state.counters["median_ms"] = Median(total);
  state.counters["min_ms"] = *std::min_element(total.begin(), total.end());
  state.counters["worst_ms"] = *std::max_element(total.begin(), total.end());
  state.counters["next_two_frames_ms"] = Median(after);
  state.counters["page_faults"] = Median(faults);
  state.counters["most_page_faults"] = *std::max_element(faults.begin(), faults.end());
}
BENCHMARK(BM_LoadShippedLevel)->DenseRange(0, 11)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cr::bench

BENCHMARK_MAIN();
