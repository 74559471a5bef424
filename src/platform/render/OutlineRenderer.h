#pragma once
// Draws the outline highlight: for every showing OutlineEffect of the scene, a band of the
// effect's colour and width (screen pixels) round the silhouette of each renderer it outlines.
// The silhouette is marked in the stencil buffer, then each part is drawn again grown outwards
// in screen space, only outside the mark and only where nothing nearer hides it.

#include <memory>
#include <vector>

#include "platform/render/MeshLibrary.h"
#include "platform/render/RenderEffect.h"
#include "platform/render/ShaderProgram.h"

namespace cr::render {

class OutlineRenderer : public RenderEffect {
 public:
  // Needs a current OpenGL 3.3 context; the target needs a stencil buffer.
  OutlineRenderer();
  ~OutlineRenderer() override;
  OutlineRenderer(const OutlineRenderer&) = delete;
  OutlineRenderer& operator=(const OutlineRenderer&) = delete;

  // Outlines what every showing effect holds.
  void DrawWorld(const Scene& scene, const FrameContext& frame) override;
  int drawCalls() const override { return drawCalls_; }
  // Renderers outlined in the last frame.
  int outlinedRenderers() const { return outlined_; }

 private:
  struct MeshInstances {
    int mesh = 0;
    std::vector<float> instances;
  };
  void Add(int mesh, const float* model);

  unsigned instanceBuffer_ = 0;
  size_t bufferCapacity_ = 0;
  std::unique_ptr<MeshLibrary> meshes_;
  ShaderProgram program_;
  std::vector<MeshInstances> batches_;
  size_t usedBatches_ = 0;
  std::vector<float> upload_;
  int drawCalls_ = 0;
  int outlined_ = 0;
};

}  // namespace cr::render
