#include "platform/kinds/LaserBeam.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/physics/Physics.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

namespace cr {

bool CastBeamRay(const Transform& from, float maxLength, LayerMask mask, Vec3& end) {
  const Vec3 origin = from.position();
  const Vec3 dir = from.forward();
  RaycastHit hit;
  if (Physics::Raycast(origin, dir, maxLength, hit, mask)) {
    end = hit.point;
    return true;
  }
  end = origin + dir * maxLength;
  return false;
}

void LaserBeam::Reflect(FieldVisitor& v) {
  v.Field("maxLength", maxLength);
  v.Field("width", width);
  v.Field("color", color);
  v.Field("fadeDuration", fadeDuration);
  v.Field("mask", mask);
}

void LaserBeam::Validate() const {
  if (!(maxLength > 0.0f) || !std::isfinite(maxLength)) throw std::invalid_argument("maxLength: expected a positive length");
  if (!(width >= 0.0f)) throw std::invalid_argument("width: expected 0 or more");
  if (!(fadeDuration >= 0.0f)) throw std::invalid_argument("fadeDuration: expected 0 or more seconds");
}

void LaserBeam::Update() {
  if (shuttingDown_)
    intensity_ = fadeDuration > 0.0f ? std::max(0.0f, intensity_ - Time::deltaTime / fadeDuration) : 0.0f;
  CastBeam();
}

void LaserBeam::CastBeam() {
  start_ = transform()->position();
  hit_ = CastBeamRay(*transform(), maxLength, mask, end_);
}

void LaserBeam::PrepareShutdown() { shuttingDown_ = true; }

CR_COMPONENT(LaserBeam) { r.Method("PrepareShutdown", &LaserBeam::PrepareShutdown); }

}  // namespace cr
