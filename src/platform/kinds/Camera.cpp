/*
 * Converts a camera's pose and lens into view and projection matrices and screen positions, and
 * finds the scene's main camera. Camera copies its transform and lens into a CameraView, which
 * does the maths on its own, so a caller can alter that copy without moving the object.
 */
#include "platform/kinds/Camera.h"

#include <cmath>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace cr {

glm::mat4 CameraView::ViewMatrix() const {
  // Our forward is +z, OpenGL's camera looks down -z: mirror z after the inverse placement.
  glm::quat q(rotation.w, rotation.x, rotation.y, rotation.z);
  glm::mat4 world = glm::translate(glm::mat4(1.0f), glm::vec3(position.x, position.y, position.z)) * glm::mat4_cast(q);
  // For an unrotated camera at the origin, a point at z = 5 stays at 5 after the inverse and
  // becomes -5 here, in front of an OpenGL camera.
  return glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(world);
}

glm::mat4 CameraView::ProjectionMatrix(float aspect) const {
  return glm::perspective(glm::radians(fieldOfView), aspect > 0.0f ? aspect : 1.0f, nearClipPlane, farClipPlane);
}

Vec3 CameraView::WorldToScreenPoint(Vec3 world, int width, int height) const {
  glm::vec4 v = ViewMatrix() * glm::vec4(world.x, world.y, world.z, 1.0f);
  glm::vec4 c = ProjectionMatrix(static_cast<float>(width) / static_cast<float>(height)) * v;
  // w is the distance ahead, so it nears 0 for points level with the camera; the small divisor
  // avoids dividing by zero.
  float w = std::fabs(c.w) > 1e-12f ? c.w : 1e-12f;
  // A point straight ahead has x and y of 0, which on a 1080 × 1920 screen gives (540, 960).
  return {(c.x / w * 0.5f + 0.5f) * static_cast<float>(width), (c.y / w * 0.5f + 0.5f) * static_cast<float>(height),
          -v.z};
}

void Camera::Validate() const {
  // Written as a negated range so that NaN, which fails every comparison, is rejected.
  if (!(fieldOfView > 0.0f && fieldOfView < 180.0f))
    throw std::invalid_argument("fieldOfView: must lie between 0 and 180 degrees");
  if (!(nearClipPlane > 0.0f && farClipPlane > nearClipPlane && std::isfinite(farClipPlane)))
    throw std::invalid_argument("nearClipPlane, farClipPlane: need 0 < near < far");
}

CameraView Camera::view() const {
  CameraView v;
  v.position = transform()->position();
  v.rotation = transform()->rotation();
  v.fieldOfView = fieldOfView;
  v.nearClipPlane = nearClipPlane;
  v.farClipPlane = farClipPlane;
  return v;
}

namespace {
const GameObject* MainCameraObject(const Scene& scene) {
  for (const GameObject* go : scene.objects())
    if (go && !go->invalidated() && go->activeInHierarchy() && !go->destroyPending() &&
        go->CompareTag(Camera::kMainTag))
      return go;
  return nullptr;
}
}  // namespace

Camera* Camera::main() {
  const Scene* scene = Scene::Current();
  const GameObject* go = scene ? MainCameraObject(*scene) : nullptr;
  Camera* c = go ? go->GetComponent<Camera>() : nullptr;
  return c && c->enabled() ? c : nullptr;
}

// Leaves `out` untouched when it returns false. Unlike main, it takes the lens of a disabled
// Camera as well.
bool Camera::MainView(const Scene& scene, CameraView& out) {
  const GameObject* go = MainCameraObject(scene);
  if (!go) return false;
  if (const Camera* c = go->GetComponent<Camera>()) {
    out = c->view();
  } else {
    out = CameraView{};
    out.position = go->transform()->position();
    out.rotation = go->transform()->rotation();
  }
  return true;
}

CR_COMPONENT(Camera) {}

}  // namespace cr
