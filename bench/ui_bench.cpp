// Cost of the UI on a level-sized scene: a press routed to the screen controls (hit test in draw
// order) and the renderer's draw list, with 10,000 level objects beside a 40-widget UI; and the
// heap allocations of a frame with a tap once warm.

#include <benchmark/benchmark.h>

#include <vector>

#include "AllocCounter.h"
#include "platform/kinds/Input.h"
#include "platform/kinds/Ui.h"
#include "platform/kinds/UiLayout.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace cr::bench {
namespace {

class Level : public Component {};

struct World {
  Scene scene;
  Engine engine{scene};
  int clicks = 0;
  World() {
    // The UI first, as the main scene holds it; the level is made after it.
    GameObject* canvas = scene.CreateObject("Canvas");
    for (int s = 0; s < 4; ++s) {
      GameObject* screen = scene.CreateObject("Screen", canvas->transform());
      for (int i = 0; i < 7; ++i) {
        auto* label = scene.CreateObject("Label", screen->transform())->AddComponent<TextLabel>();
        label->anchor = {0.5f, 0.9f - 0.1f * float(i)};
      }
      for (int i = 0; i < 3; ++i) {
        auto* b = scene.CreateObject("Button", screen->transform())->AddComponent<ScreenControl>();
        b->anchor = {0.2f + 0.3f * float(i), 0.1f};
        b->size = {200, 100};
        b->onClick.AddListener([this] { ++clicks; });
      }
    }
    GameObject* root = scene.CreateObject("Level");
    for (int i = 0; i < 10000; ++i) scene.CreateObject("o", root->transform())->AddComponent<Level>();
    for (int i = 0; i < 3; ++i) engine.Tick(0.02f);
  }
};

void BM_ClickAtWith10kObjects(benchmark::State& state) {
  World w;
  const Vec2 onButton{0.5f * 1080.0f, 0.1f * 1920.0f};
  for (auto _ : state) benchmark::DoNotOptimize(ScreenControl::ClickAt(w.scene, onButton));
  state.counters["clicks"] = w.clicks;
}
BENCHMARK(BM_ClickAtWith10kObjects)->Unit(benchmark::kMicrosecond);

void BM_DrawOrderWith10kObjects(benchmark::State& state) {
  World w;
  std::vector<Widget*> order;
  for (auto _ : state) {
    UiLayout::DrawOrder(w.scene, order);
    benchmark::DoNotOptimize(order.data());
  }
  state.counters["widgets"] = static_cast<double>(order.size());
}
BENCHMARK(BM_DrawOrderWith10kObjects)->Unit(benchmark::kMicrosecond);

void BM_TapFrameAllocations(benchmark::State& state) {
  World w;
  const Vec2 onButton{0.5f * 1080.0f, 0.1f * 1920.0f};
  for (int i = 0; i < 4; ++i) {
    Input::Tap(onButton);
    w.engine.Tick(0.02f);
  }
  long long allocs = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    Input::Tap(onButton);
    AllocScope scope;
    w.engine.Tick(0.02f);
    allocs += scope.count();
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.counters["clicks_per_frame"] = static_cast<double>(w.clicks) / static_cast<double>(frames + 4);
}
BENCHMARK(BM_TapFrameAllocations)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cr::bench

BENCHMARK_MAIN();
