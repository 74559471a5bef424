#pragma once
// Particles of every active ParticleSystem as camera-facing round quads, in one instanced draw
// call; each fades out over the last part of its life. Drawn after the opaque scene, tested
// against its depth but not writing it.

#include <vector>

#include "platform/render/FrameContext.h"
#include "platform/render/ShaderProgram.h"

namespace cr {
class Scene;
}

namespace cr::render {

class ParticleRenderer {
 public:
  ParticleRenderer();
  ~ParticleRenderer();
  ParticleRenderer(const ParticleRenderer&) = delete;
  ParticleRenderer& operator=(const ParticleRenderer&) = delete;

  void Draw(const Scene& scene, const FrameContext& frame);
  int drawCalls() const { return drawCalls_; }
  int particleCount() const { return count_; }

 private:
  ShaderProgram program_;
  unsigned vao_ = 0, buffer_ = 0;
  size_t capacity_ = 0;
  std::vector<float> data_;
  int drawCalls_ = 0, count_ = 0;
};

}  // namespace cr::render
