// The whole game, headless, one thread: the shipped scene over a fresh data folder, a level played
// by the bot from the start tap to its win or fail screen. Per frame: the tick's wall time, the
// physics steps' share, the contact callbacks' share and the rest (the game's logic: starts,
// fixed updates, updates, routines, tweens, late updates, destroys). Heap allocations are counted
// per frame over the same frames, with Bullet's own allocator apart; --sites prints where they
// come from (a backtrace per allocation, grouped), marking those made inside a template's
// instantiation, which is allowed to allocate. "frames*" is the frames with an operator new / with
// any allocation (operator new or Bullet's).
//
//   game_bench [--level N] [--runs R] [--seed S] [--frames F] [--sites] [--per-frame]
//
// --per-frame lists every measured frame that allocated, with its two counts. The engine's block
// pools count as allocations only for blocks they could not give back from their free lists: Bullet's
// (see BulletHeap) in the Bullet column, routine frames and tween slots with operator new.
//
// --level is the level as the HUD shows it (stored counter N - 1). Each run is a fresh process
// state (scene, settings, random stream); figures are printed per run and as medians over runs.

#include <cxxabi.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "BotFingers.h"
#include "core/GameManager.h"
#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "platform/base/BlockPool.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/data/Assets.h"
#include "platform/data/SceneLoader.h"
#include "platform/data/Settings.h"
#include "platform/physics/BulletHeap.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace {

using namespace cr;

// --- allocation sites -------------------------------------------------------------------------

constexpr int kDepth = 28;
constexpr int kMaxSamples = 20000;
struct Sample {
  void* frames[kDepth];
  int depth;
  bool bullet;
};
Sample g_samples[kMaxSamples];  // static: recording a site allocates nothing
int g_sampleCount = 0;
bool g_recordSites = false;
bool g_inRecorder = false;
long long g_bulletAllocs = 0;

void RecordSite(bool bullet) {
  if (!g_recordSites || g_inRecorder || g_sampleCount >= kMaxSamples) return;
  g_inRecorder = true;
  Sample& s = g_samples[g_sampleCount++];
  s.depth = backtrace(s.frames, kDepth);
  s.bullet = bullet;
  g_inRecorder = false;
}

// Blocks the engine's pools could not give back (new small blocks, every large one): Bullet's
// count apart, the others (routine frames, tween slots) as operator new.
void OnPoolFresh(const BlockPool& pool, size_t) {
  if (!bench::g_countAllocs) return;
  const bool bullet = &pool == &physics::BulletHeap::pool();
  ++(bullet ? g_bulletAllocs : bench::g_allocs);
  RecordSite(bullet);
}

std::string Demangle(const char* symbol) {
  // "binary(mangled+0x12) [0x...]" -> the demangled function name.
  const char* open = std::strchr(symbol, '(');
  const char* plus = open ? std::strchr(open, '+') : nullptr;
  if (!open || !plus || plus == open + 1) return symbol;
  std::string mangled(open + 1, plus);
  int status = 0;
  char* d = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  std::string out = status == 0 && d ? d : mangled;
  std::free(d);
  return out;
}

bool Skipped(const std::string& f) {
  static const char* noise[] = {"RecordSite", "CountedAlloc", "OnPoolFresh", "BlockPool", "operator new", "btAlignedAlloc",
                                "std::", "__gnu_cxx", "btAlignedObjectArray", "__libc", "_start", "main"};
  for (const char* n : noise)
    if (f.find(n) != std::string::npos) return true;
  return f.rfind("0x", 0) == 0 || f.find('(') == std::string::npos;
}

// Groups the recorded allocations by their first four frames of our own code.
void PrintSites() {
  std::map<std::string, std::pair<int, bool>> groups;
  for (int i = 0; i < g_sampleCount; ++i) {
    Sample& s = g_samples[i];
    char** names = backtrace_symbols(s.frames, s.depth);
    std::string key = s.bullet ? "[bullet] " : "";
    int kept = 0;
    bool instantiation = false;
    for (int k = 0; k < s.depth; ++k) {
      std::string f = Demangle(names[k]);
      if (f.find("cr::Instantiate") != std::string::npos) instantiation = true;
      if (Skipped(f) || kept >= 4) continue;
      key += (kept ? " < " : "") + f.substr(0, 90);
      ++kept;
    }
    std::free(names);
    auto& g = groups[key];
    ++g.first;
    g.second = g.second || instantiation;
  }
  std::vector<std::pair<int, std::string>> sorted;
  for (auto& [k, v] : groups) sorted.push_back({v.first, (v.second ? "[instantiate] " : "") + k});
  std::sort(sorted.rbegin(), sorted.rend());
  std::printf("allocation sites (%d recorded):\n", g_sampleCount);
  for (auto& [n, k] : sorted) std::printf("  %6d  %s\n", n, k.c_str());
}

// --- the run ----------------------------------------------------------------------------------

struct Options {
  int level = 10;
  int runs = 3;
  uint64_t seed = 7;
  int frames = 36000;
  bool sites = false;
  bool perFrame = false;
};

// A measured frame that allocated: its number (1 = the start tap's frame) and its counts.
struct AllocFrame {
  int frame;
  long long allocs, bullet;
};

struct RunFigures {
  std::string templ, outcome;
  int frames = 0;
  double mean = 0, p99 = 0, worst = 0, physicsShare = 0, eventsShare = 0, logicShare = 0;
  double physicsMean = 0, physicsWorst = 0;
  int worstFrame = 0;
  long long allocs = 0, bulletAllocs = 0, allocFrames = 0, newFrames = 0;
  int maxAwake = 0, maxDynamic = 0, maxKinematic = 0, maxStatic = 0;
  std::vector<AllocFrame> allocFrameList;
};

double Percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

RunFigures PlayOnce(const Options& o, int run) {
  const std::filesystem::path assets = std::filesystem::path(CR_SOURCE_DIR) / "assets";
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("cr_game_bench_" + std::to_string(::getpid()) + "_" + std::to_string(run));
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  Settings::Open(data);
  Settings::SetInt("Level", o.level - 1);
  Screen::width = 540;
  Screen::height = 960;
  RunFigures f;
  {
    Scene scene(LoadProject(assets));
    Random::InitState(o.seed);
    if (!LoadScene("scene.json")) {
      std::fprintf(stderr, "game_bench: the shipped scene did not load\n");
      std::exit(2);
    }
    Engine engine(scene);
    engine.measureStages = true;
    bench::BotFingers fingers(o.seed);
    std::vector<double> frame, physics, cb;
    frame.reserve(static_cast<size_t>(o.frames));
    physics.reserve(static_cast<size_t>(o.frames));
    cb.reserve(static_cast<size_t>(o.frames));
    int afterOutcome = -1;
    for (int64_t i = 1; i <= o.frames; ++i) {
      const bool measured = fingers.Prepare(i, scene);
      g_bulletAllocs = 0;
      long long allocs = 0;
      {
        bench::AllocScope scope;
        g_recordSites = measured && o.sites;
        engine.Tick(1.0f / 60.0f);
        g_recordSites = false;
        allocs = scope.count();
      }
      if (!measured) continue;
      const Engine::StageTimes& t = engine.lastStageTimes();
      frame.push_back(t.frame * 1e3);
      physics.push_back(t.physics * 1e3);
      cb.push_back(t.events * 1e3);
      if (t.frame * 1e3 > f.worst) {
        f.worst = t.frame * 1e3;
        f.worstFrame = static_cast<int>(frame.size());
      }
      f.allocs += allocs;
      f.bulletAllocs += g_bulletAllocs;
      if (allocs + g_bulletAllocs > 0) {
        ++f.allocFrames;
        f.allocFrameList.push_back({static_cast<int>(frame.size()), allocs, g_bulletAllocs});
      }
      if (allocs > 0) ++f.newFrames;
      auto st = scene.physics().stats();
      f.maxAwake = std::max(f.maxAwake, st.awakeBodies);
      f.maxDynamic = std::max(f.maxDynamic, st.dynamicBodies);
      f.maxKinematic = std::max(f.maxKinematic, st.kinematicBodies);
      f.maxStatic = std::max(f.maxStatic, st.staticColliders);
      if (afterOutcome < 0) {
        if (const char* out = bench::BotFingers::Outcome()) {
          f.outcome = out;
          afterOutcome = 0;
        }
      } else if (++afterOutcome >= 1) {
        break;  // the outcome screen showed: the level is over
      }
    }
    if (f.outcome.empty()) f.outcome = "timeout";
    LevelScript* level = LevelManager::_currentLevel.get();
    f.templ = level ? level->gameObject()->name() : "?";
    f.frames = static_cast<int>(frame.size());
    double total = 0, phys = 0, ev = 0;
    for (size_t k = 0; k < frame.size(); ++k) {
      total += frame[k];
      phys += physics[k];
      ev += cb[k];
      f.physicsWorst = std::max(f.physicsWorst, physics[k]);
    }
    f.mean = total / static_cast<double>(frame.size());
    f.p99 = Percentile(frame, 0.99);
    f.physicsShare = phys / total;
    f.eventsShare = ev / total;
    f.logicShare = 1.0 - f.physicsShare - f.eventsShare;
    f.physicsMean = phys / static_cast<double>(frame.size());
  }
  Settings::Close();
  std::filesystem::remove_all(data);
  return f;
}

double MedianOf(const std::vector<RunFigures>& runs, double RunFigures::*field) {
  std::vector<double> v;
  for (const RunFigures& r : runs) v.push_back(r.*field);
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// scripts/bench passes every program Google Benchmark's filter: this plain program runs when the
// filter matches its name (or is "."), and is skipped otherwise.
bool FilteredOut(const std::string& arg, const char* program) {
  const std::string prefix = "--benchmark_filter=";
  if (arg.rfind(prefix, 0) != 0) return false;
  const std::string re = arg.substr(prefix.size());
  try {
    return re != "." && !std::regex_search(program, std::regex(re));
  } catch (const std::regex_error&) {
    return true;
  }
}

bool ParseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](long long lo, long long hi, long long& out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      out = std::strtoll(argv[++i], &end, 10);
      return end && *end == '\0' && out >= lo && out <= hi;
    };
    long long v = 0;
    if (a.rfind("--benchmark_", 0) == 0) {
      if (FilteredOut(a, "game_bench")) std::exit(0);
    } else if (a == "--sites") {
      o.sites = true;
    } else if (a == "--per-frame") {
      o.perFrame = true;
    } else if (a == "--level" && value(1, 100000, v)) {
      o.level = static_cast<int>(v);
    } else if (a == "--runs" && value(1, 1000, v)) {
      o.runs = static_cast<int>(v);
    } else if (a == "--seed" && value(0, (1ll << 62), v)) {
      o.seed = static_cast<uint64_t>(v);
    } else if (a == "--frames" && value(1, 10000000, v)) {
      o.frames = static_cast<int>(v);
    } else {
      std::fprintf(stderr, "game_bench: bad argument \"%s\" (or its value)\nusage: game_bench [--level N] [--runs R] "
                   "[--seed S] [--frames F] [--sites] [--per-frame]\n", a.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, o)) return 2;
  BlockPool::onFresh = &OnPoolFresh;
  bench::g_onCountedAlloc = [] { RecordSite(false); };
  Log::printLevel = LogLevel::Warning;
  std::vector<RunFigures> runs;
  std::printf("level %d, bot seed %llu, one thread; wall time of each tick from the start tap to the outcome\n", o.level,
              static_cast<unsigned long long>(o.seed));
  std::printf("%-4s %-9s %-8s %6s %7s %7s %7s %7s(#) %6s %6s %6s %7s %8s %8s %9s %6s\n", "run", "template", "outcome", "frames",
              "mean", "p99", "worst", "", "phys", "events", "logic", "phys_wc", "allocs", "bullet", "frames*", "awake");
  for (int r = 0; r < o.runs; ++r) {
    RunFigures f = PlayOnce(o, r);
    std::printf("%-4d %-9s %-8s %6d %7.3f %7.3f %7.3f(%5d) %5.1f%% %5.1f%% %5.1f%% %7.3f %8lld %8lld %4lld/%-4lld %6d\n", r,
                f.templ.c_str(), f.outcome.c_str(), f.frames, f.mean, f.p99, f.worst, f.worstFrame, 100 * f.physicsShare,
                100 * f.eventsShare, 100 * f.logicShare, f.physicsWorst, f.allocs, f.bulletAllocs, f.newFrames, f.allocFrames,
                f.maxAwake);
    std::printf("     most bodies at once: %d dynamic, %d kinematic, %d static colliders\n", f.maxDynamic, f.maxKinematic,
                f.maxStatic);
    std::fflush(stdout);
    if (o.perFrame) {
      std::printf("frames with an allocation (frame: operator new / Bullet):");
      for (size_t k = 0; k < f.allocFrameList.size(); ++k)
        std::printf("%s%d: %lld/%lld", k % 8 ? ", " : "\n  ", f.allocFrameList[k].frame, f.allocFrameList[k].allocs,
                    f.allocFrameList[k].bullet);
      std::printf("\n");
    }
    runs.push_back(f);
    if (o.sites) {
      PrintSites();
      g_sampleCount = 0;
    }
  }
  std::printf("median of %d runs: mean %.3f ms, p99 %.3f ms, worst %.3f ms; physics %.1f%%, callbacks %.1f%%, logic %.1f%%;"
              " physics worst %.3f ms; allocations %.0f (+%.0f in Bullet) over %.0f frames\n",
              o.runs, MedianOf(runs, &RunFigures::mean), MedianOf(runs, &RunFigures::p99), MedianOf(runs, &RunFigures::worst),
              100 * MedianOf(runs, &RunFigures::physicsShare), 100 * MedianOf(runs, &RunFigures::eventsShare),
              100 * MedianOf(runs, &RunFigures::logicShare), MedianOf(runs, &RunFigures::physicsWorst),
              static_cast<double>(runs[runs.size() / 2].allocs), static_cast<double>(runs[runs.size() / 2].bulletAllocs),
              static_cast<double>(runs[runs.size() / 2].frames));
  return 0;
}
