#include "platform/physics/ColliderState.h"

#include "platform/physics/PairRecord.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace cr::physics {

ColliderState::ColliderState(Collider& c) : col(&c) {
  static uint32_t next = 0;
  serial = ++next;
  ReserveSerial(serial);
  info.collider = this;
}

ColliderState::~ColliderState() {
  if (world) world->registry.UnregisterCollider(*this);
}

}  // namespace cr::physics
