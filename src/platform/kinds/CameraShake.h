#pragma once
// Shakes the camera it sits on, on top of whatever pose its parent rig gives it. Every frame it
// sums the running shakes into one offset of the object's local pose; the renderer applies that
// offset to the view it draws from (ApplyTo), and the object's transform is never moved, so the
// game reads the rig's true pose. A shake fades in, then out; its offsets follow a smooth noise
// whose speed is the roughness and whose size is the magnitude times the influences. Shakes run
// in unscaled time (a slow-motion moment still shakes at the real rate) and draw nothing from the
// game's random stream.

#include <array>

#include "platform/base/Math.h"
#include "platform/data/Reflect.h"
#include "platform/kinds/Camera.h"
#include "platform/scene/Component.h"

namespace cr {

class CameraShake : public Component {
 public:
  static constexpr int kMaxShakes = 16;

  Vec3 positionInfluence{0.15f, 0.15f, 0.15f};  // units of offset per unit of magnitude
  Vec3 rotationInfluence{1.0f, 1.0f, 1.0f};     // degrees of offset per unit of magnitude

  // The first active shake in the current scene, or null.
  static CameraShake* Instance();

  void Reflect(FieldVisitor& v) override;
  // Advances the shakes and sums this frame's offsets.
  void LateUpdate() override;

  // One shake: fades in over fadeInTime seconds, then out over fadeOutTime. Beyond kMaxShakes at
  // once, the oldest is replaced.
  void ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime);

  // The offsets applied this frame, in the parent's frame (position) and degrees (rotation).
  Vec3 positionOffset() const { return positionOffset_; }
  Vec3 rotationOffset() const { return rotationOffset_; }
  int activeShakes() const { return count_; }
  // Moves a view taken from this object's pose by this frame's offsets, as if the object's local
  // pose carried them.
  void ApplyTo(CameraView& view) const;

 private:
  struct Shake {
    float magnitude = 0.0f;
    float roughness = 0.0f;
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
    float fade = 0.0f;      // 0..1
    bool fadingOut = false;
    float tick = 0.0f;      // noise time
    Vec3 seed;              // noise lane per axis
  };
  // Advances one shake by dt; false once it has faded out.
  static bool Advance(Shake& s, float dt);

  std::array<Shake, kMaxShakes> shakes_{};
  int count_ = 0;
  unsigned seedState_ = 0x9e3779b9u;
  Vec3 positionOffset_;
  Vec3 rotationOffset_;
};

}  // namespace cr
