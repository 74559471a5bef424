#pragma once
// The lit 3D pass: gathers every active, enabled MeshRenderer of the scene into batches of one
// mesh and one material, each drawn with one instanced call; material colours are read every
// frame. Instances outside the camera's view (or the sun's shadow volume, for the shadow pass)
// are left out: llvmpipe shades vertices on one thread. Draws the sky behind, a shadow map from the sun, then opaque batches, then transparent
// ones (a material colour with alpha below 1) farthest first.

#include <glm/mat4x4.hpp>

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/FrameContext.h"
#include "platform/render/MeshLibrary.h"
#include "platform/render/ShaderProgram.h"

namespace cr {
class Scene;
class Material;
class GameObject;
class MeshRenderer;
}  // namespace cr

namespace cr::render {

class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Gathers this frame's batches and uploads their instances.
  void Collect(const Scene& scene, const FrameContext& frame);
  // Fits the sun's shadow volume around what the camera looks at.
  static glm::mat4 ShadowMatrix(const FrameContext& frame);
  void DrawShadowMap(const FrameContext& frame);
  void DrawSky(const FrameContext& frame);
  void DrawOpaque(const FrameContext& frame);
  void DrawTransparent(const FrameContext& frame);

  int drawCalls() const { return drawCalls_; }
  int shadowDrawCalls() const { return shadowDrawCalls_; }
  int drawnObjects() const { return drawnObjects_; }
  int batchCount() const { return static_cast<int>(batches_.size()); }
  void ResetCounts() { drawCalls_ = shadowDrawCalls_ = 0; }

  static constexpr int kShadowMapSize = 1024;

 private:
  struct Batch {
    int mesh = 0;
    const Material* material = nullptr;  // valid for this frame only
    glm::vec4 color{1.0f};
    bool transparent = false;
    float distance = 0.0f;  // nearest instance, for sorting transparent batches
    std::vector<float> instances;  // seen by the camera
    std::vector<float> casters;    // inside the shadow volume
    size_t offset = 0, casterOffset = 0;  // bytes into the instance buffer
  };
  struct KeyHash {
    size_t operator()(const std::pair<int, const Material*>& k) const {
      return std::hash<const void*>()(k.second) * 31u + static_cast<size_t>(k.first);
    }
  };
  void DrawBatches(const FrameContext& frame, bool transparent);
  // The parts of a renderer this frame: a figure in its animator's pose, anything else as built.
  const std::vector<MeshPart>& PartsToDraw(const GameObject& go, const MeshRenderer& r);

  unsigned instanceBuffer_ = 0;
  std::unique_ptr<MeshLibrary> meshes_;
  ShaderProgram lit_, depth_, sky_;
  unsigned skyVao_ = 0;
  unsigned shadowFbo_ = 0, shadowTexture_ = 0;
  std::vector<Batch> batches_;
  size_t usedBatches_ = 0;
  std::unordered_map<std::pair<int, const Material*>, size_t, KeyHash> index_;
  std::vector<float> upload_;
  std::vector<std::pair<float, uint32_t>> order_;  // squared distance, instance
  size_t bufferCapacity_ = 0;
  int drawCalls_ = 0, shadowDrawCalls_ = 0, drawnObjects_ = 0;
};

}  // namespace cr::render
