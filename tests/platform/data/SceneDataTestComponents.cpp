/*
 * Registers the test components under the type names templates use, and binds the SdTarget methods
 * events can call.
 */
#include "SceneDataTestComponents.h"

#include "platform/scene/Registry.h"

namespace cr::test {

CR_COMPONENT(SdTarget) {
  r.Method("TakeHit", &SdTarget::TakeHit);
  r.Method("Poke", &SdTarget::Poke);
  r.Method("Scale", &SdTarget::Scale);
}
CR_COMPONENT(SdProbe) {}
CR_COMPONENT(SdPicky) {}
CR_COMPONENT(SdCounter) {}
CR_COMPONENT(SdSpawner) {}

}  // namespace cr::test
