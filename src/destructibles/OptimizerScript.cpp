#include "destructibles/OptimizerScript.h"

#include "platform/scene/Registry.h"

namespace cr {

// The zone's colliders come with the clean-up zone work.
void OptimizerScript::SetOptimisation(bool /*isActive*/) {}

CR_COMPONENT(OptimizerScript) {}

}  // namespace cr
