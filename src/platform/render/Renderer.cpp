/*
 * Turns a scene into one finished frame by building a FrameContext and passing it through the
 * scene, particle, effect and HUD renderers in a fixed order. The context is filled in two steps:
 * MakeFrame reads camera, light and settings, and FinishContext derives the matrices from them.
 * EffectiveFrame repeats the second step after effects have moved the camera, so culling, shadows
 * and drawing share one view.
 */
#include "platform/render/Renderer.h"

#include <epoxy/gl.h>

#include <chrono>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/kinds/RenderSettings.h"
#include "platform/render/CameraShakeView.h"
#include "platform/render/HudRenderer.h"
#include "platform/render/LaserRenderer.h"
#include "platform/render/OutlineRenderer.h"
#include "platform/render/ParticleRenderer.h"
#include "platform/render/SceneRenderer.h"

namespace cr::render {
namespace {
glm::vec4 V(Color c) { return {c.r, c.g, c.b, c.a}; }
glm::vec3 V(Vec3 v) { return {v.x, v.y, v.z}; }
}  // namespace

Renderer::Renderer()
    : scene_(std::make_unique<SceneRenderer>()), particles_(std::make_unique<ParticleRenderer>()),
      hud_(std::make_unique<HudRenderer>()) {
  // The game's own effects: the shake moves the view, outlines go under the beams' light.
  effects_.push_back(std::make_shared<CameraShakeView>());
  // Effects draw in list order, and those added later through AddEffect come after these.
  effects_.push_back(std::make_shared<OutlineRenderer>());
  effects_.push_back(std::make_shared<LaserRenderer>());
}

Renderer::~Renderer() = default;

FrameContext Renderer::MakeFrame(const Scene& scene, int width, int height) {
  FrameContext f;
  f.width = width;
  f.height = height;
  if (!Camera::MainView(scene, f.camera)) {
    // No camera: a view from above the origin down the street, so something is seen.
    f.camera.position = {0, 10, -15};
    f.camera.rotation = Quat::Euler(25, 0, 0);
  }
  f.light = Light::MainView(scene);
  f.fog = RenderSettings::fog;
  f.fogColor = V(RenderSettings::fogColor);
  f.fogStart = RenderSettings::fogStart;
  f.fogEnd = RenderSettings::fogEnd;
  f.skyColor = V(RenderSettings::skyColor);
  // With fog on, the horizon takes the fog colour so distant objects fade into it. Otherwise the
  // sky is mixed 55% towards white: a channel of 0.2 becomes 0.64.
  f.horizonColor = f.fog ? f.fogColor : glm::mix(f.skyColor, glm::vec4(1.0f), 0.55f);
  f.ambient = V(RenderSettings::ambientLight);
  FinishContext(f);
  return f;
}

FrameContext Renderer::EffectiveFrame(const Scene& scene, int width, int height) {
  FrameContext frame = MakeFrame(scene, width, height);
  for (auto& e : effects_) e->AdjustView(scene, frame.camera);
  // The matrices from MakeFrame belong to the unmoved camera and must be derived again.
  FinishContext(frame);
  return frame;
}

// Derives whatever depends on camera, light and size, so it must run again after any of them
// changes. The height must be above 0 for the aspect ratio.
void Renderer::FinishContext(FrameContext& f) {
  f.view = f.camera.ViewMatrix();
  f.projection = f.camera.ProjectionMatrix(static_cast<float>(f.width) / static_cast<float>(f.height));
  f.viewProjection = f.projection * f.view;
  f.cameraPosition = V(f.camera.position);
  f.cameraRight = V(f.camera.rotation * Vec3::right());
  f.cameraUp = V(f.camera.rotation * Vec3::up());
  f.toLight = -glm::normalize(V(f.light.direction));
  // Comes last because ShadowMatrix reads cameraPosition and toLight, set just above.
  f.lightViewProjection = SceneRenderer::ShadowMatrix(f);
}

FrameStats Renderer::Render(const Scene& scene, int width, int height) {
  auto start = std::chrono::steady_clock::now();
  GLint target = 0;
  // The caller's framebuffer is remembered because the shadow pass binds its own.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  FrameContext frame = EffectiveFrame(scene, width, height);

  scene_->ResetCounts();
  scene_->Collect(scene, frame);
  // At strength 0 the old shadow map may stay, since the lit shader then mixes its result away
  // completely.
  if (frame.light.shadowStrength > 0.0f) scene_->DrawShadowMap(frame);

  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
  glViewport(0, 0, width, height);
  // glClear respects the depth mask; with writes off the old depth would survive.
  glDepthMask(GL_TRUE);
  glClearColor(frame.skyColor.r, frame.skyColor.g, frame.skyColor.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  scene_->DrawOpaque(frame);
  scene_->DrawSky(frame);
  particles_->Draw(scene, frame);
  scene_->DrawTransparent(frame);
  int effectCalls = 0;
  for (auto& e : effects_) {
    e->DrawWorld(scene, frame);
    effectCalls += e->drawCalls();
  }
  hud_->Draw(scene);

  stats_ = FrameStats{};
  // With 12 opaque and 3 transparent batches the scene counter reads 16, and 15 are reported.
  stats_.sceneDrawCalls = scene_->drawCalls() - 1;  // less the sky
  stats_.shadowDrawCalls = scene_->shadowDrawCalls();
  stats_.drawCalls = scene_->drawCalls() + scene_->shadowDrawCalls() + particles_->drawCalls() + hud_->drawCalls() + effectCalls;
  stats_.drawnObjects = scene_->drawnObjects();
  stats_.particles = particles_->particleCount();
  // GL commands may still be running on the GPU, so this measures the CPU's share only.
  stats_.cpuMilliseconds =
      std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
  return stats_;
}

}  // namespace cr::render
