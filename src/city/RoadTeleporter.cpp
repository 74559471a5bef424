/*
 * Shifts a tagged object that exits the trigger so that, apart from teleportOffset, it sits
 * relative to the destination as it sat relative to the teleporter.
 */
#include "city/RoadTeleporter.h"

#include "core/Singleton.h"
#include "platform/data/Reflect.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Registry.h"

namespace cr {

void RoadTeleporter::Reflect(FieldVisitor& v) {
  v.Field("destination", destination);
  v.Field("teleportOffset", teleportOffset);
}

void RoadTeleporter::OnTriggerExit(Collider* other) {
  if (other && other->CompareTag("Destructable")) TeleportObject(other->transform());
}

void RoadTeleporter::TeleportObject(Transform* objectToTeleport) {
  const Vec3 target = Need(destination.get(), "RoadTeleporter.destination").position();
  // With the teleporter at z 100, the destination at 0 and no offset, an object at 102 lands at 2.
  objectToTeleport->SetPosition(objectToTeleport->position() - transform()->position() + target + teleportOffset);
}

CR_COMPONENT(RoadTeleporter) {}

}  // namespace cr
