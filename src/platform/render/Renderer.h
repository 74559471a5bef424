#pragma once
// Draws one frame of a scene into the bound framebuffer:
//   1. the frame context: the main camera's view, the sun, fog and sky (RenderSettings);
//   2. effects adjust the view (a shake);
//   3. batches: every MeshRenderer gathered by mesh × material, instances uploaded once;
//   4. the sun's shadow map;  5. opaque batches;  6. sky behind them;  7. particles;  8. transparent batches;
//   9. effects draw into the world (outline, laser);  10. the HUD.
// The debug overlay, when shown, is drawn by its owner after this.

#include <memory>
#include <vector>

#include "platform/render/FrameContext.h"
#include "platform/render/RenderEffect.h"

namespace cr {
class Scene;
}

namespace cr::render {

class SceneRenderer;
class ParticleRenderer;
class HudRenderer;

struct FrameStats {
  int drawCalls = 0;        // every draw call of the frame
  int sceneDrawCalls = 0;   // lit batches (one per mesh × material pair present)
  int shadowDrawCalls = 0;
  int drawnObjects = 0;     // mesh renderers drawn
  int particles = 0;
  float cpuMilliseconds = 0.0f;  // time spent issuing the frame
};

class Renderer {
 public:
  // Needs a current OpenGL 3.3 context; std::runtime_error when a shader does not build. Comes with
  // the game's effects: the camera shake, the outline highlight and the laser beams.
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws the scene into the framebuffer bound now, width × height pixels.
  FrameStats Render(const Scene& scene, int width, int height);
  // What a frame of this scene at this size sees, before effects (also for tests and tools).
  static FrameContext MakeFrame(const Scene& scene, int width, int height);
  // The frame as Render draws it: MakeFrame with the effects' view changes (a shake).
  FrameContext EffectiveFrame(const Scene& scene, int width, int height);
  void AddEffect(std::shared_ptr<RenderEffect> effect) { effects_.push_back(std::move(effect)); }
  const FrameStats& lastStats() const { return stats_; }

 private:
  static void FinishContext(FrameContext& frame);
  std::unique_ptr<SceneRenderer> scene_;
  std::unique_ptr<ParticleRenderer> particles_;
  std::unique_ptr<HudRenderer> hud_;
  std::vector<std::shared_ptr<RenderEffect>> effects_;
  FrameStats stats_;
};

}  // namespace cr::render
