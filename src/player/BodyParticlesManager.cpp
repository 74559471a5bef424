#include "player/BodyParticlesManager.h"

#include "platform/scene/Registry.h"

namespace cr {

// Bodies come with the side-particle work; until then a climb leaves no particles.
void BodyParticlesManager::StartParticleOnSide(int /*side*/, Transform* /*parentTransform*/, bool /*scaled*/) {}
void BodyParticlesManager::StopEmit() {}

CR_COMPONENT(BodyParticlesManager) {}

}  // namespace cr
