/*
 * Casts a ray along the object's forward axis and, once shutdown has begun, lowers the intensity
 * to 0. Update runs Animate first, then the fade, then the cast, so the stored ends match the
 * transform Animate left.
 */
#include "platform/kinds/LaserRay.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/physics/Physics.h"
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

void LaserRay::ValidateRay(const char* widthField, float width) const {
  // The comparisons are negated so that NaN fails them too.
  if (!(maxLength > 0.0f) || !std::isfinite(maxLength)) throw std::invalid_argument("maxLength: expected a positive length");
  if (!(width >= 0.0f)) throw std::invalid_argument(std::string(widthField) + ": expected 0 or more");
  if (!(fadeDuration >= 0.0f)) throw std::invalid_argument("fadeDuration: expected 0 or more seconds");
}

void LaserRay::Update() {
  Animate();
  // With fadeDuration 0.5, a 0.1 s frame takes 0.2 off the intensity. A zero duration skips the
  // division and drops it to 0 at once.
  if (shuttingDown_)
    intensity_ = fadeDuration > 0.0f ? std::max(0.0f, intensity_ - Time::deltaTime / fadeDuration) : 0.0f;
  CastBeam();
}

void LaserRay::CastBeam() {
  start_ = transform()->position();
  hit_ = CastBeamRay(*transform(), maxLength, mask, end_);
}

}  // namespace cr
