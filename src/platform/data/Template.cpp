/*
 * Turns a compiled template into live objects in the current scene. The Instantiate overloads end
 * in Make, which runs Build with a fresh Builder inside one scene batch and returns the root. A
 * failure during the build destroys what was made, closes the batch and rethrows.
 */
#include "platform/data/Template.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/data/SceneDataError.h"
#include "platform/data/Builder.h"

namespace cr {
namespace scenedata {

void Build(Builder& b, Scene& scene, const Placement& place) {
  scene.BeginBatch();
  try {
    b.CreateObjects(place.parent);
    // Done before AddComponents, so the root already stands at its world placement when the
    // components are added.
    if (place.world) b.objects().front()->transform()->SetPositionAndRotation(place.position, place.rotation);
    b.AddComponents();
    b.ApplyPatches();
    b.SetActivation();
    // No Validate: the values are the ones the load's check build validated.
  } catch (...) {
    // The batch has to be closed on this path too, once the half-built objects have been given up.
    b.DestroyAll();
    scene.EndBatch();
    throw;
  }
  scene.EndBatch();
}

}  // namespace scenedata

namespace {
GameObject* Make(const Template& t, const scenedata::Placement& place) {
  Scene* scene = Scene::Current();
  if (!scene) throw SceneDataError(t.file() + ": no scene to instantiate into");
  scenedata::Builder b(*scene, t);
  scenedata::Build(b, *scene, place);
  return b.objects().front();
}

const Template& Checked(const std::shared_ptr<Template>& t) {
  if (!t) throw SceneDataError("no template set to instantiate");
  return *t;
}
}  // namespace

GameObject* Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent) {
  return Make(t, {parent, true, position, rotation});
}

GameObject* Instantiate(const Template& t) { return Make(t, {}); }

// With world false, Build skips the placement call, and the empty position and rotation given here
// are not read.
GameObject* Instantiate(const Template& t, Transform* parent) { return Make(t, {parent, false, {}, {}}); }

GameObject* Instantiate(const std::shared_ptr<Template>& t, Vec3 position, Quat rotation, Transform* parent) {
  return Instantiate(Checked(t), position, rotation, parent);
}

GameObject* Instantiate(const std::shared_ptr<Template>& t) { return Instantiate(Checked(t)); }

GameObject* Instantiate(const std::shared_ptr<Template>& t, Transform* parent) {
  return Instantiate(Checked(t), parent);
}

}  // namespace cr
