/*
 * Hands the two transform references to a field visitor under their member names.
 */
#include "city/RoadScript.h"

#include "platform/data/Reflect.h"
#include "platform/scene/Registry.h"

namespace cr {

void RoadScript::Reflect(FieldVisitor& v) {
  v.Field("transformA", transformA);
  v.Field("transformB", transformB);
}

CR_COMPONENT(RoadScript) {}

}  // namespace cr
