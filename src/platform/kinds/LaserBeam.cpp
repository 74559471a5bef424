/*
 * Lists the beam's fields together with those inherited from LaserRay for reflection, and
 * registers PrepareShutdown by name.
 */
#include "platform/kinds/LaserBeam.h"

#include "platform/scene/Registry.h"

namespace cr {

void LaserBeam::Reflect(FieldVisitor& v) {
  v.Field("maxLength", maxLength);
  v.Field("width", width);
  v.Field("color", color);
  v.Field("fadeDuration", fadeDuration);
  v.Field("mask", mask);
}

CR_COMPONENT(LaserBeam) { r.Method("PrepareShutdown", &LaserBeam::PrepareShutdown); }

}  // namespace cr
