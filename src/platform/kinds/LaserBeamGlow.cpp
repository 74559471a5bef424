/*
 * Pulses a glow's width over scaled time: Animate advances a phase that currentWidth turns into a
 * width.
 */
#include "platform/kinds/LaserBeamGlow.h"

#include <cmath>

#include "platform/scene/Registry.h"
#include "platform/time/Time.h"

namespace cr {

void LaserBeamGlow::Reflect(FieldVisitor& v) {
  v.Field("maxLength", maxLength);
  v.Field("glowWidth", glowWidth);
  v.Field("pulsesPerSecond", pulsesPerSecond);
  v.Field("color", color);
  v.Field("fadeDuration", fadeDuration);
  v.Field("mask", mask);
}

// Wrapping at 1, one full pulse, keeps the phase small and precise.
void LaserBeamGlow::Animate() { phase_ = std::fmod(phase_ + Time::deltaTime * pulsesPerSecond, 1.0f); }

float LaserBeamGlow::currentWidth() const {
  // Swings from 1 at phase 0.25 to 0.5 at 0.75.
  const float pulse = 0.75f + 0.25f * std::sin(phase_ * 2.0f * 3.14159265f);
  return glowWidth * pulse * intensity();
}

CR_COMPONENT(LaserBeamGlow) { r.Method("PrepareShutdown", &LaserBeamGlow::PrepareShutdown); }

}  // namespace cr
