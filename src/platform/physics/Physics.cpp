/*
 * Forwards each query to the physics world of the current scene, looked up anew on every call.
 * Without a scene, rays hit nothing, overlaps count 0, gravity reads from the active project and
 * setting it does nothing.
 */
#include "platform/physics/Physics.h"

#include "platform/scene/Scene.h"
#include "platform/physics/PhysicsWorld.h"

namespace cr {

LayerMask Physics::DefaultRaycastLayers() {
  int ignore = Project::Active().NameToLayer("Ignore Raycast");
  // A negative index means the project has no such layer, and shifting by it would be undefined,
  // so every layer is kept. With index 2 the mask is 0xFFFFFFFB, all bits but the third.
  return ignore < 0 ? LayerMask::Everything() : LayerMask{~(1u << ignore)};
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, LayerMask mask,
                      QueryTriggers triggers) {
  Scene* s = Scene::Current();
  return s && s->physics().Raycast(origin, direction, maxDistance, &hit, mask, triggers);
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, QueryTriggers triggers) {
  Scene* s = Scene::Current();
  // The null hit asks only whether something was struck; no details are filled in.
  return s && s->physics().Raycast(origin, direction, maxDistance, nullptr, mask, triggers);
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask,
                      QueryTriggers triggers) {
  return Raycast(origin, direction, maxDistance, hit, mask, triggers);
}

int Physics::OverlapSphereNonAlloc(Vec3 centre, float radius, Collider** results, int size, LayerMask mask,
                                   QueryTriggers triggers) {
  Scene* s = Scene::Current();
  return s ? s->physics().OverlapSphere(centre, radius, results, size, mask, triggers) : 0;
}

Vec3 Physics::gravity() {
  Scene* s = Scene::Current();
  return s ? s->physics().gravity() : Project::Active().gravity;
}

void Physics::SetGravity(Vec3 value) {
  if (Scene* s = Scene::Current()) s->physics().SetGravity(value);
}

}  // namespace cr
