#pragma once
// The second laser beam effect: a pulsing glow around the same kind of ray as LaserBeam.

#include "platform/data/Reflect.h"
#include "platform/kinds/LaserRay.h"

namespace cr {

class LaserBeamGlow final : public LaserRay {
 public:
  float glowWidth = 1.0f;
  float pulsesPerSecond = 6.0f;
  Color color{1.0f, 0.4f, 0.3f, 0.6f};

  void Reflect(FieldVisitor& v) override;
  void Validate() const override { ValidateRay("glowWidth", glowWidth); }

  // The glow's width now: it pulses between half and full glowWidth, times the intensity.
  float currentWidth() const;

 private:
  void Animate() override;
  float phase_ = 0.0f;
};

}  // namespace cr
