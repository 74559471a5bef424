#include "platform/kinds/LaserBeamGlow.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/kinds/LaserBeam.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Transform.h"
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

void LaserBeamGlow::Validate() const {
  if (!(maxLength > 0.0f) || !std::isfinite(maxLength)) throw std::invalid_argument("maxLength: expected a positive length");
  if (!(glowWidth >= 0.0f)) throw std::invalid_argument("glowWidth: expected 0 or more");
  if (!(fadeDuration >= 0.0f)) throw std::invalid_argument("fadeDuration: expected 0 or more seconds");
}

void LaserBeamGlow::Update() {
  phase_ = std::fmod(phase_ + Time::deltaTime * pulsesPerSecond, 1.0f);
  if (shuttingDown_)
    intensity_ = fadeDuration > 0.0f ? std::max(0.0f, intensity_ - Time::deltaTime / fadeDuration) : 0.0f;
  CastBeam();
}

void LaserBeamGlow::CastBeam() {
  start_ = transform()->position();
  hit_ = CastBeamRay(*transform(), maxLength, mask, end_);
}

float LaserBeamGlow::currentWidth() const {
  const float pulse = 0.75f + 0.25f * std::sin(phase_ * 2.0f * 3.14159265f);
  return glowWidth * pulse * intensity_;
}

void LaserBeamGlow::PrepareShutdown() { shuttingDown_ = true; }

CR_COMPONENT(LaserBeamGlow) { r.Method("PrepareShutdown", &LaserBeamGlow::PrepareShutdown); }

}  // namespace cr
