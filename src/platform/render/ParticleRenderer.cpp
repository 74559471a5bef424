/*
 * Live particles are gathered from the scene into one array of eight floats each, uploaded, and
 * drawn as instances of a six-vertex quad. The vertex shader turns each quad to the camera and the
 * fragment shader rounds it off. The constructor fixes the attribute layout once, and Draw must
 * pack its floats in that same order.
 */
#include "platform/render/ParticleRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "platform/kinds/ParticleSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace cr::render {
namespace {
// No corner data is stored: gl_VertexID picks the corner of two triangles. Corners run from -1 to
// 1, so the size is halved to make it the full edge length of the quad.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec4 aCentreSize;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
  const vec2 kCorners[6] = vec2[6](vec2(-1, -1), vec2(1, -1), vec2(1, 1), vec2(-1, -1), vec2(1, 1), vec2(-1, 1));
  vec2 corner = kCorners[gl_VertexID];
  vCorner = corner;
  vColor = aColor;
  vec3 p = aCentreSize.xyz + (uRight * corner.x + uUp * corner.y) * (aCentreSize.w * 0.5);
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";
// Opaque out to 0.7 of the radius, then softened to nothing at the rim. The quad's corners lie at
// about 1.41 and are discarded.
const char* kFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 outColor;
void main() {
  float d = length(vCorner);
  float a = 1.0 - smoothstep(0.7, 1.0, d);
  if (a <= 0.0) discard;
  outColor = vec4(vColor.rgb, vColor.a * a);
}
)";
// Particles fade out over this last fraction of their life.
constexpr float kFadeFraction = 0.3f;
}  // namespace

ParticleRenderer::ParticleRenderer() : program_("particles", kVertex, kFragment) {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &buffer_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  for (GLuint a = 0; a < 2; ++a) {
    glEnableVertexAttribArray(a);
    // Attribute 0 is centre and size at byte 0, attribute 1 is colour at byte 16, with a stride of
    // 32.
    glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(a * 4 * sizeof(float)));
    // Advances once per instance, so all six vertices of a quad share one particle's values.
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
}

ParticleRenderer::~ParticleRenderer() {
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &buffer_);
}

void ParticleRenderer::Draw(const Scene& scene, const FrameContext& frame) {
  drawCalls_ = 0;
  data_.clear();
  std::vector<ParticleSystem*> systems;
  for (const GameObject* go : scene.objects()) {
    if (!go || go->invalidated() || !go->activeInHierarchy() || go->destroyPending()) continue;
    systems.clear();
    go->GetComponents<ParticleSystem>(systems);
    for (const ParticleSystem* ps : systems) {
      const Particle* p = ps->particles();
      for (int i = 0; i < ps->particleCount(); ++i) {
        // A particle without a positive lifetime counts as fully aged, which avoids a division by
        // zero and makes it transparent.
        float life = p[i].lifetime > 0.0f ? p[i].age / p[i].lifetime : 1.0f;
        // Full strength until 70% of life, then a straight fall: at 0.85 the result is 0.15 / 0.3
        // = 0.5.
        float fade = std::clamp((1.0f - life) / kFadeFraction, 0.0f, 1.0f);
        data_.insert(data_.end(), {p[i].position.x, p[i].position.y, p[i].position.z, p[i].size, p[i].color.r,
                                   p[i].color.g, p[i].color.b, p[i].color.a * fade});
      }
    }
  }
  count_ = static_cast<int>(data_.size() / 8);
  // With nothing to draw, the GL state is left untouched and drawCalls stays 0.
  if (count_ == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  size_t bytes = data_.size() * sizeof(float);
  if (bytes > capacity_) capacity_ = std::max(bytes, capacity_ * 2);
  // New storage under the same buffer name, so the pointers held by the vertex array stay valid.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data_.data());

  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  program_.Use();
  glUniformMatrix4fv(program_.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(frame.viewProjection));
  glUniform3f(program_.Uniform("uRight"), frame.cameraRight.x, frame.cameraRight.y, frame.cameraRight.z);
  glUniform3f(program_.Uniform("uUp"), frame.cameraUp.x, frame.cameraUp.y, frame.cameraUp.z);
  glBindVertexArray(vao_);
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, count_);
  ++drawCalls_;
  // Depth writing must come back on, or later opaque draws and even a depth clear would leave the
  // depth buffer unchanged.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

}  // namespace cr::render
