#pragma once
// Draws the camera shake: the view a frame is drawn from is the main camera's pose moved by the
// shake on that camera's object (its offsets of this frame), so the shake rides on top of the rig's
// pose while the scene's transforms stay where the game put them.

#include "platform/render/RenderEffect.h"

namespace cr::render {

class CameraShakeView : public RenderEffect {
 public:
  // Adds the main camera's running shake, if any, to the view.
  void AdjustView(const Scene& scene, CameraView& view) override;
};

}  // namespace cr::render
