// Template cost: instantiating a compiled 50-object template (a root, 7 floors of 6 pieces each,
// every object with a component whose fields, refs and lists are written from scene data), and
// loading that template from JSON once.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/data/Template.h"

namespace cr::bench {
namespace {

// Times the two halves of making objects from scene data: CompileTemplate turning a Json document
// into a template, and Instantiate turning a template into live objects. FiftyObjects builds the
// document that both benchmarks use, and the two component classes give it numbers, a vector, a
// string, a list and references to fill in. The "type" strings and field keys in that document
// have to agree with the CR_COMPONENT registrations and the Reflect keys, so a rename must be made
// in both places.
class BenchPiece : public Component {
 public:
  float mass = 1.0f;
  Vec3 size{1, 1, 1};
  bool breakable = false;
  Ref<GameObject> owner;
  int awakes = 0;
  void Awake() override { ++awakes; }
  void Reflect(FieldVisitor& v) override {
    v.Field("mass", mass);
    v.Field("size", size);
    v.Field("breakable", breakable);
    v.Field("owner", owner);
  }
};

class BenchFloor : public Component {
 public:
  int index = 0;
  std::string label;
  std::vector<float> weights;
  Ref<Transform> root;
  Ref<BenchPiece> firstPiece;
  void Reflect(FieldVisitor& v) override {
    v.Field("index", index);
    v.Field("label", label);
    v.Field("weights", weights);
    v.Field("root", root);
    v.Field("firstPiece", firstPiece);
  }
};

CR_COMPONENT(BenchPiece) {}
CR_COMPONENT(BenchFloor) {}

// Object count: 1 root + 7 floors + 7 × 6 pieces = 50. Changing either loop bound also means
// changing the check and the items factor in BM_Instantiate50Objects.
Json FiftyObjects() {
  Json floors = Json::array();
  for (int f = 0; f < 7; ++f) {
    std::string name = "Floor" + std::to_string(f);
    Json pieces = Json::array();
    for (int p = 0; p < 6; ++p)
      pieces.push_back({{"name", "Piece" + std::to_string(p)},
                        {"position", {p * 2.0, 0.0, 0.0}},
                        {"components", Json::array({{{"type", "BenchPiece"},
                                                     {"fields",
                                                      {{"mass", 2.5},
                                                       {"size", {2.0, 1.0, 0.5}},
                                                       {"breakable", true},
                                                       {"owner", {{"ref", name}}}}}}})}});
    // Piece names repeat on each floor, so firstPiece is given as a path through its own floor: f
    // = 3 gives "Floor3/Piece0", on a floor placed at height 9.
    floors.push_back({{"name", name},
                      {"position", {0.0, f * 3.0, 0.0}},
                      {"components", Json::array({{{"type", "BenchFloor"},
                                                   {"fields",
                                                    {{"index", f},
                                                     {"label", "floor"},
                                                     {"weights", {0.5, 1.0, 2.0}},
                                                     {"root", {{"ref", ""}}},
                                                     {"firstPiece", {{"ref", name + "/Piece0"}}}}}}})},
                      {"children", pieces}});
  }
  // The root's BenchPiece lists no fields, unlike the pieces under the floors.
  return {{"name", "Building"},
          {"scale", {1.0, 1.0, 1.0}},
          {"components", Json::array({{{"type", "BenchPiece"}}})},
          {"children", floors}};
}

void BM_Instantiate50Objects(benchmark::State& state) {
  Scene scene;
  Engine engine(scene);
  auto t = CompileTemplate(FiftyObjects(), "bench");
  // SkipWithError does not return; it marks the run as failed, and the loop below then makes no
  // iterations.
  if (t->objectCount() != 50) state.SkipWithError("template is not 50 objects");
  int made = 0;
  for (auto _ : state) {
    GameObject* go = Instantiate(*t, Vec3(1, 0, 2), Quat::Euler(0, 90, 0));
    benchmark::DoNotOptimize(go);
    // Destruction is kept out of the figure, yet has to happen each time, or the scene would grow
    // by 50 objects per iteration.
    state.PauseTiming();
    scene.DestroyImmediate(go);
    // Frees destroyed objects and compacts the scene's list now and then, as frames would.
    if (++made % 64 == 0) engine.Tick(0.02f);
    state.ResumeTiming();
  }
  // Makes the reported rate objects per second, not templates per second.
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_Instantiate50Objects)->Unit(benchmark::kMicrosecond);

void BM_Load50ObjectTemplate(benchmark::State& state) {
  Scene scene;
  Engine engine(scene);
  // Built once, ahead of the loop, so the timing starts from a ready Json value and includes no
  // text parsing.
  Json doc = FiftyObjects();
  int loads = 0;
  for (auto _ : state) {
    // The result goes out of scope within the timed part, so its destruction counts towards the
    // load.
    auto t = CompileTemplate(doc, "bench");
    benchmark::DoNotOptimize(t);
    // Pausing has a cost of its own, so the clock is stopped just on each 64th load, around the
    // tick.
    if (++loads % 64 == 0) {
      state.PauseTiming();
      engine.Tick(0.02f);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_Load50ObjectTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cr::bench

BENCHMARK_MAIN();
