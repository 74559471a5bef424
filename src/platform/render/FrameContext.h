#pragma once
// What every pass of one rendered frame shares: the camera, the sun, fog and sky, the target size.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/kinds/Camera.h"
#include "platform/kinds/Light.h"

namespace cr::render {

struct FrameContext {
  int width = 0, height = 0;  // of the target, in pixels
  CameraView camera;          // after the effects have adjusted it (a shake)
  glm::mat4 view{1.0f}, projection{1.0f}, viewProjection{1.0f};
  glm::vec3 cameraPosition{0.0f};
  glm::vec3 cameraRight{1, 0, 0}, cameraUp{0, 1, 0};
  LightView light;
  glm::mat4 lightViewProjection{1.0f};
  glm::vec3 toLight{0, 1, 0};  // towards the sun
  glm::vec4 fogColor{0.5f};
  float fogStart = 0.0f, fogEnd = 1e9f;
  bool fog = false;
  glm::vec4 skyColor{0.5f, 0.7f, 1.0f, 1.0f};
  glm::vec4 horizonColor{0.8f, 0.85f, 0.9f, 1.0f};
  glm::vec4 ambient{0.6f};
};

}  // namespace cr::render
