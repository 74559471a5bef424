#pragma once
// The place for effects drawn on top of the lit scene (the outline of highlighted objects, the
// laser beam) and for those that move the camera for a frame (a shake). The renderer calls every
// effect added to it at fixed points of the frame; see Renderer.h for the order.

#include "platform/render/FrameContext.h"

namespace cr {
class Scene;
}

namespace cr::render {

class RenderEffect {
 public:
  virtual ~RenderEffect() = default;
  // Before anything is drawn: may move the view this frame (it is not written back to the scene).
  virtual void AdjustView(const Scene& /*scene*/, CameraView& /*view*/) {}
  // After the lit scene and the particles, before the HUD; depth of the scene is still bound.
  virtual void DrawWorld(const Scene& /*scene*/, const FrameContext& /*frame*/) {}
  // How many draw calls the effect made in its last DrawWorld (for the frame's statistics).
  virtual int drawCalls() const { return 0; }
};

}  // namespace cr::render
