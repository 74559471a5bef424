#pragma once
// The second laser beam effect: a pulsing glow around the same kind of ray as LaserBeam. It casts
// its ray every frame against `mask`, ends on the first surface, and fades out when asked to shut
// down.

#include "platform/base/Math.h"
#include "platform/data/Project.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace cr {

class LaserBeamGlow : public Component {
 public:
  float maxLength = 100.0f;
  float glowWidth = 1.0f;
  float pulsesPerSecond = 6.0f;
  Color color{1.0f, 0.4f, 0.3f, 0.6f};
  float fadeDuration = 0.5f;
  LayerMask mask = LayerMask::Everything();

  void Reflect(FieldVisitor& v) override;
  void Validate() const override;
  void Start() override { CastBeam(); }
  void Update() override;

  // Casts the ray now and places the glow's end.
  void CastBeam();
  // Starts the fade out.
  void PrepareShutdown();

  Vec3 start() const { return start_; }
  Vec3 end() const { return end_; }
  bool hitSurface() const { return hit_; }
  // The glow's width now: it pulses between half and full glowWidth, times the intensity.
  float currentWidth() const;
  float intensity() const { return intensity_; }
  bool shuttingDown() const { return shuttingDown_; }

 private:
  Vec3 start_, end_;
  bool hit_ = false;
  float intensity_ = 1.0f;
  float phase_ = 0.0f;
  bool shuttingDown_ = false;
};

}  // namespace cr
