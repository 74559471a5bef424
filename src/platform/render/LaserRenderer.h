#pragma once
// Draws the laser beams: every active LaserBeam as a bright ribbon from its start to its end with a
// white-hot core, every active LaserBeamGlow as a wide soft ribbon of its pulsing width, both facing
// the camera, added to the picture in proportion to their intensity. What is drawn is read from the
// beams' state of this frame; nothing is written.

#include <vector>

#include "platform/render/RenderEffect.h"
#include "platform/render/ShaderProgram.h"

namespace cr::render {

class LaserRenderer : public RenderEffect {
 public:
  // Needs a current OpenGL 3.3 context.
  LaserRenderer();
  ~LaserRenderer() override;
  LaserRenderer(const LaserRenderer&) = delete;
  LaserRenderer& operator=(const LaserRenderer&) = delete;

  // Draws every live beam in one call.
  void DrawWorld(const Scene& scene, const FrameContext& frame) override;
  int drawCalls() const override { return drawCalls_; }
  // Ribbons drawn in the last frame (beams and glows).
  int ribbons() const { return ribbons_; }

 private:
  // One camera-facing ribbon from a to b, `width` wide; `hot` whitens its middle.
  void Ribbon(const FrameContext& frame, glm::vec3 a, glm::vec3 b, float width, glm::vec4 color, float hot);

  unsigned vao_ = 0, vbo_ = 0;
  size_t capacity_ = 0;
  ShaderProgram program_;
  std::vector<float> vertices_;
  int drawCalls_ = 0;
  int ribbons_ = 0;
};

}  // namespace cr::render
