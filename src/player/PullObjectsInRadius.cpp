/*
 * Stores the pull radius within a floor of zero and hands the field to reflection under its own
 * name.
 */
#include "player/PullObjectsInRadius.h"

#include "platform/scene/Registry.h"

namespace cr {

void PullObjectsInRadius::Reflect(FieldVisitor& v) { v.Field("sphereCastRadius", sphereCastRadius); }

void PullObjectsInRadius::ChangeRadius(float newRadius) { sphereCastRadius = newRadius < 0.0f ? 0.0f : newRadius; }

CR_COMPONENT(PullObjectsInRadius) {}

}  // namespace cr
