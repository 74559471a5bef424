/*
 * Gives a body its back pointer and ends its registration on destruction.
 */
#include "platform/physics/BodyState.h"

#include "platform/physics/PhysicsWorldImpl.h"

namespace cr::physics {

BodyState::BodyState(Rigidbody& r) : rb(&r) { info.body = this; }

BodyState::~BodyState() {
  // The registry's lists hold raw pointers to this.
  if (world) world->registry.UnregisterBody(*this);
}

}  // namespace cr::physics
