#include "destructibles/DestructableController.h"

#include "platform/scene/Registry.h"

namespace cr {

namespace {
[[maybe_unused]] const bool kReset =
    (Scene::AddStaticReset([] { DestructableController::_instance.reset(); }), true);
}  // namespace

DestructableController* DestructableController::Instance() { return FindInstance(_instance); }

// The colours are prepared by the destructable colours work.
void DestructableController::StartMethod() {}

CR_COMPONENT(DestructableController) {}

}  // namespace cr
