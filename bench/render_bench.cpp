// Renderer cost under Mesa's software rasteriser (llvmpipe) at the phone's portrait 540 × 960:
// 5,000 boxes in 8 shared materials along a street, drawn offscreen (SDL's offscreen driver) with
// shadows, sky and a HUD label. Counters: draw calls per frame (all passes, and the lit batches
// alone), objects drawn, CPU time spent issuing the frame. The wall time of an iteration includes
// glFinish, so it is the whole frame on the GPU, here the CPU cores llvmpipe runs on.

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <memory>

#include <fmt/format.h>

#include "platform/data/Project.h"
#include "platform/kinds/Camera.h"
#include "platform/kinds/Light.h"
#include "platform/kinds/Material.h"
#include "platform/kinds/Ui.h"
#include "platform/kinds/Input.h"
#include "platform/render/OffscreenTarget.h"
#include "platform/render/RenderSurface.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"

namespace cr::bench {
namespace {

constexpr int kWidth = 540, kHeight = 960;

void BuildCity(Scene& scene, int boxes, int materials, bool shadows) {
  GameObject* cam = scene.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform()->SetPosition({0, 9, -9});
  cam->transform()->SetEulerAngles({28, 0, 0});
  cam->AddComponent<Camera>();
  Light* sun = scene.CreateObject("Sun")->AddComponent<Light>();
  sun->transform()->SetEulerAngles({52, -35, 0});
  sun->shadowStrength = shadows ? 0.5f : 0.0f;
  std::vector<std::shared_ptr<Material>> mats;
  for (int m = 0; m < materials; ++m) {
    mats.push_back(std::make_shared<Material>(fmt::format("M{}", m)));
    mats.back()->SetColor(Color{0.3f + 0.08f * static_cast<float>(m), 0.9f - 0.07f * static_cast<float>(m), 0.6f, 1});
  }
  // Rows of boxes either side of the street and on it, 2 m apart, out to where fog ends.
  for (int i = 0; i < boxes; ++i) {
    int row = i / 50, col = i % 50;
    GameObject* go = scene.CreateObject("Box");
    go->transform()->SetPosition({(static_cast<float>(col) - 24.5f) * 2.0f, 0.5f, static_cast<float>(row) * 2.0f});
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(mats[static_cast<size_t>(i % materials)]);
  }
  auto* label = scene.CreateObject("Level")->AddComponent<TextLabel>();
  label->anchor = {0.5f, 0.91f};
  label->size = {648.0f, 115.2f};
  label->text = "LEVEL 1";
  label->fontSize = 96;
}

void BM_RenderFrame(benchmark::State& state) {
  auto surface = render::RenderSurface::Open(render::RenderSurface::Kind::Offscreen, "bench", kWidth, kHeight);
  {
    render::Renderer renderer;
    render::OffscreenTarget target(kWidth, kHeight, static_cast<int>(state.range(1)));
    Screen::width = kWidth;
    Screen::height = kHeight;
    Scene scene{Project{}};
    BuildCity(scene, static_cast<int>(state.range(0)), 8, state.range(2) != 0);
    // The first frame builds shaders' code and buffers: keep it out of the figures.
    target.Bind();
    renderer.Render(scene, kWidth, kHeight);
    glFinish();
    render::FrameStats stats;
    double cpu = 0.0;
    for (auto _ : state) {
      target.Bind();
      stats = renderer.Render(scene, kWidth, kHeight);
      glFinish();
      cpu += stats.cpuMilliseconds;
    }
    state.counters["drawCalls"] = stats.drawCalls;
    state.counters["litBatches"] = stats.sceneDrawCalls;
    state.counters["shadowCalls"] = stats.shadowDrawCalls;
    state.counters["objects"] = stats.drawnObjects;
    state.counters["cpuIssueMs"] = cpu / static_cast<double>(state.iterations());
  }
}
// Boxes, MSAA samples (0: like the window; 4: like a screenshot), shadows on or off.
BENCHMARK(BM_RenderFrame)
    ->Args({5000, 0, 1})
    ->Args({5000, 4, 1})
    ->Args({5000, 0, 0})
    ->Args({500, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace cr::bench

BENCHMARK_MAIN();
