#pragma once
// The camera that looks at the scene: a lens (vertical field of view, near and far planes) on an
// object's transform, looking along its forward (+z) axis with its up (+y) as up. The main camera
// is the one on the active object tagged "MainCamera". The engine only describes what the camera
// sees; the desktop renderer draws it.

#include <glm/mat4x4.hpp>

#include "platform/base/Math.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace cr {

class Scene;

// Where a camera stands and what its lens takes in; effects (a shake) may move it for a frame.
struct CameraView {
  Vec3 position;
  Quat rotation;
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;

  // World to view space (OpenGL's: the camera looks down -z).
  glm::mat4 ViewMatrix() const;
  // View to clip space for a width / height aspect.
  glm::mat4 ProjectionMatrix(float aspect) const;
  // A world point in screen pixels of a width × height screen, x from the left and y from the
  // bottom (as touch positions are); z is the distance in front of the camera (negative behind).
  Vec3 WorldToScreenPoint(Vec3 world, int width, int height) const;
};

class Camera : public Component {
 public:
  static constexpr const char* kMainTag = "MainCamera";

  float fieldOfView = 60.0f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;

  void Reflect(FieldVisitor& v) override {
    v.Field("fieldOfView", fieldOfView);
    v.Field("nearClipPlane", nearClipPlane);
    v.Field("farClipPlane", farClipPlane);
  }
  void Validate() const override;

  // The lens on this object's current placement.
  CameraView view() const;
  // The enabled Camera on the first active object tagged "MainCamera", or null.
  static Camera* main();
  // What the main camera sees. An object tagged "MainCamera" without a Camera sees with the
  // default lens; false when the scene has no such object.
  static bool MainView(const Scene& scene, CameraView& out);
};

}  // namespace cr
