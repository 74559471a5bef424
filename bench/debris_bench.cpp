// Debris of a big collapse: the shipped street (2 generators × 2 rows) is left to come to rest
// (--settle seconds, 3), then the buildings nearest its start are blown apart until 100 floors or
// more are broken in one frame, then 120 frames of the pieces falling, tumbling and settling.
// Frames run through the engine's own tick at 1/60 s; per frame the wall time, the physics steps'
// time, the awake pieces and the touching pairs. Each run is a new city of the same seed; figures
// are per run and the median over runs (the machine is shared). The game's hittable controller
// (from the game's scene) is there, so a destroyed building throws its people and boxes down as in
// play. The ground is the first level's road slab with the game's clean-up zone under the street,
// as in play: a destroyed building's wall goes, and what falls past the road and the pavement
// drops into the zone. --slab lays one wide slab under everything instead (every piece lands and
// piles).
//
//   debris_bench [--runs R] [--seed S] [--frames F] [--series] [--slab] [--settle SECONDS] [--assets DIR]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "SceneObjects.h"
#include "city/BuildingGenerator.h"
#include "city/BuildingScript.h"
#include "city/CityLinks.h"
#include "city/Destruction.h"
#include "destructibles/OptimizerScript.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/data/Assets.h"
#include "platform/data/Project.h"
#include "platform/data/Template.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace {

using namespace cr;

// The game's assets; --assets points at another copy (to compare templates with one program).
std::filesystem::path g_assets = std::filesystem::path(CR_SOURCE_DIR) / "assets";
std::filesystem::path AssetsDir() { return g_assets; }

// One named object of a scene or level file, made on its own.
std::shared_ptr<Template> ObjectTemplate(const char* file, const char* name) {
  try {
    return cr::bench::SceneObjectTemplate(AssetsDir(), file, name);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "debris_bench: %s\n", e.what());
    std::exit(2);
  }
}

struct Options {
  int runs = 5;
  uint64_t seed = 11;
  int frames = 120;
  bool series = false;
  bool slab = false;
  float settle = 3.0f;  // seconds the intact street runs before the break
};

struct Figures {
  int floors = 0, pieces = 0;
  double breakFrame = 0, frameMedian = 0, frameWorst = 0, physicsMedian = 0, physicsWorst = 0, physicsShare = 0;
  double stepMedian = 0;  // frames with a step only
  int awakeAt1s = 0, pairsAt1s = 0, awakeAtEnd = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

Figures RunOnce(const Options& o) {
  Figures f;
  Scene scene(Project::Load(AssetsDir() / "project.json"));
  Random::InitState(o.seed);
  static const std::shared_ptr<Template> controller = ObjectTemplate("scene.json", "DestructableController");
  static const std::shared_ptr<Template> zone = ObjectTemplate("scene.json", "Optimizer");
  static const std::shared_ptr<Template> road = ObjectTemplate("Resources/Levels/Street01.json", "Street");
  Instantiate(controller);
  GameObject* level = scene.CreateObject("Level");
  Ref<Transform> root = level->transform();
  CityLinks::levelRoot = [root] { return root.get(); };
  if (o.slab) {
    GameObject* ground = scene.CreateObject("Ground", level->transform());
    ground->SetLayer(6);
    ground->transform()->SetPosition({0, -0.5f, 150});
    ground->AddComponent<BoxCollider>()->SetSize({400, 1, 500});
  } else {
    Instantiate(road, level->transform());
    Instantiate(zone)->GetComponent<OptimizerScript>()->SetOptimisation(true);
  }
  GameObject* street = Instantiate(LoadTemplate("templates/city/Street"), level->transform());
  std::vector<BuildingGenerator*> generators = street->GetComponentsInChildren<BuildingGenerator>();
  for (BuildingGenerator* g : generators) g->GenerateBuildings();

  Engine engine(scene);
  // The street first comes to rest, as it has long done when the player gets to a building: a body
  // just added to the world stays awake for two seconds whether it moves or not.
  engine.RunFrames(std::max(3, static_cast<int>(o.settle * 60.0f)));
  // The buildings nearest the start of the street, until 100 floors: their walls go, then every
  // floor explodes, as a destruction by the player or the robot does.
  const bench::ChosenBuildings picked = bench::NearestBreakableBuildings(generators, 100);
  const std::vector<BuildingScript*>& chosen = picked.buildings;
  f.floors = picked.floors;
  f.pieces = picked.pieces;
  engine.measureStages = true;
  const auto t0 = std::chrono::steady_clock::now();
  for (BuildingScript* b : chosen) {
    Vec3 at = b->transform()->position();
    b->DestroyBuilding(at + Vec3{at.x > 0 ? -12.0f : 12.0f, 2, 0}, 400.0f, 30.0f);
  }
  const double breakMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  engine.Tick(1.0f / 60.0f);
  f.breakFrame = breakMs + engine.lastStageTimes().frame * 1e3;
  std::vector<double> frame, physics, steps;
  double total = 0, phys = 0;
  for (int i = 0; i < o.frames; ++i) {
    engine.Tick(1.0f / 60.0f);
    const Engine::StageTimes& t = engine.lastStageTimes();
    frame.push_back(t.frame * 1e3);
    physics.push_back(t.physics * 1e3);
    if (engine.fixedStepsLastFrame() > 0) steps.push_back(t.physics * 1e3);
    total += t.frame;
    phys += t.physics;
    const bool oneSecond = i == 60;
    if (o.series || oneSecond || i == o.frames - 1) {
      PhysicsWorld::Stats st = scene.physics().stats();
      if (oneSecond) {
        f.awakeAt1s = st.awakeBodies;
        f.pairsAt1s = st.contactPairs;
      }
      if (i == o.frames - 1) f.awakeAtEnd = st.awakeBodies;
      if (o.series && i % 5 == 0)
        std::printf("  frame %3d: %7.3f ms, physics %7.3f ms, awake %5d, touching pairs %5d\n", i, t.frame * 1e3,
                    t.physics * 1e3, st.awakeBodies, st.contactPairs);
    }
  }
  f.frameMedian = Median(frame);
  f.frameWorst = *std::max_element(frame.begin(), frame.end());
  f.physicsMedian = Median(physics);
  f.physicsWorst = *std::max_element(physics.begin(), physics.end());
  f.stepMedian = steps.empty() ? 0 : Median(steps);
  f.physicsShare = phys / total;
  return f;
}

template <class T>
double MedianOf(const std::vector<Figures>& runs, T Figures::*field) {
  std::vector<double> v;
  for (const Figures& r : runs) v.push_back(static_cast<double>(r.*field));
  return Median(v);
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

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto number = [&](long long lo, long long hi) {
      char* end = nullptr;
      long long v = i + 1 < argc ? std::strtoll(argv[++i], &end, 10) : lo - 1;
      if (!end || *end != '\0' || v < lo || v > hi) {
        std::fprintf(stderr, "debris_bench: %s wants a whole number from %lld to %lld\n", a.c_str(), lo, hi);
        std::exit(2);
      }
      return v;
    };
    if (a.rfind("--benchmark_", 0) == 0) {
      if (FilteredOut(a, "debris_bench")) return 0;
    } else if (a == "--runs") o.runs = static_cast<int>(number(1, 1000));
    else if (a == "--seed") o.seed = static_cast<uint64_t>(number(0, 1ll << 62));
    else if (a == "--frames") o.frames = static_cast<int>(number(61, 100000));
    else if (a == "--series") o.series = true;
    else if (a == "--slab") o.slab = true;
    else if (a == "--settle") o.settle = static_cast<float>(number(0, 60));
    else if (a == "--assets" && i + 1 < argc) g_assets = argv[++i];
    else {
      std::fprintf(stderr, "debris_bench: unknown argument \"%s\"\nusage: debris_bench [--runs R] [--seed S] [--frames F] [--series] [--slab] [--settle SECONDS] [--assets DIR]\n",
                   a.c_str());
      return 2;
    }
  }
  Log::printLevel = LogLevel::Error;
  Assets::SetRoot(AssetsDir());
  std::vector<Figures> runs;
  std::printf("%-4s %6s %6s %9s %9s %9s %9s %9s %9s %7s %7s %7s %7s\n", "run", "floors", "pieces", "break_ms", "frame_med",
              "frame_max", "phys_med", "step_med", "phys_max", "share", "awake1s", "pairs1s", "awake_end");
  for (int r = 0; r < o.runs; ++r) {
    Figures f = RunOnce(o);
    std::printf("%-4d %6d %6d %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f %6.1f%% %7d %7d %7d\n", r, f.floors, f.pieces, f.breakFrame,
                f.frameMedian, f.frameWorst, f.physicsMedian, f.stepMedian, f.physicsWorst, 100 * f.physicsShare, f.awakeAt1s,
                f.pairsAt1s, f.awakeAtEnd);
    std::fflush(stdout);
    runs.push_back(f);
  }
  std::printf("median of %d runs (wall time, %d frames after the break): frame %.3f ms (worst %.3f), physics %.3f ms "
              "(a frame with a step %.3f, worst %.3f), physics share %.1f%%\n",
              o.runs, o.frames, MedianOf(runs, &Figures::frameMedian), MedianOf(runs, &Figures::frameWorst),
              MedianOf(runs, &Figures::physicsMedian), MedianOf(runs, &Figures::stepMedian),
              MedianOf(runs, &Figures::physicsWorst), 100 * MedianOf(runs, &Figures::physicsShare));
  return 0;
}
