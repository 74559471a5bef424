/*
 * Makes the component known to the registry, with no methods registered.
 */
#include "player/BodyParticlesManager.h"

#include "platform/scene/Registry.h"

namespace cr {

CR_COMPONENT(BodyParticlesManager) {}

}  // namespace cr
