/*
 * Saves the previous ownership state, then installs the given object, or none when not owned.
 */
#include "platform/scene/OwnerScope.h"

namespace cr {

OwnerScope::OwnerScope(const Ref<GameObject>& object, bool owned) : prev_(state_) {
  state_.set = owned;
  state_.component.reset();
  state_.object = owned ? object : Ref<GameObject>();
}

}  // namespace cr
