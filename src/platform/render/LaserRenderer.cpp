/*
 * Rebuilds all beam ribbons on the CPU each frame and adds them to the picture in one draw.
 * DrawWorld walks the scene once for glows and once for beams; Ribbon appends six vertices for
 * each one that can be seen. Blending only adds light and depth is not written, so ribbons need no
 * sorting among themselves. They are still tested against depth, so solid objects have to be drawn
 * before.
 */
#include "platform/render/LaserRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/kinds/LaserBeam.h"
#include "platform/kinds/LaserBeamGlow.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace cr::render {
namespace {

// The attribute offsets in the constructor and the insert in Ribbon must follow this layout of 3 +
// 1 + 4 + 1 floats.
constexpr int kFloats = 9;  // position, across (-1..1), colour, heat

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in float aAcross;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aHot;
uniform mat4 uViewProj;
out float vAcross;
out vec4 vColor;
out float vHot;
void main() {
  vAcross = aAcross;
  vColor = aColor;
  vHot = aHot;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Brightness falls off as 1 - d * d towards both edges. The core reaches out to d = 1 / 2.2, about
// 0.45; at d = 0.25 it is (1 - 0.55) squared, about 0.2 of the way to white. Glows pass a heat of
// 0 and so have no core.
const char* kFragment = R"(#version 330 core
in float vAcross;
in vec4 vColor;
in float vHot;
out vec4 outColor;
void main() {
  float d = abs(vAcross);
  float body = 1.0 - d * d;
  // A white-hot core down the middle of a beam.
  float core = vHot * pow(max(1.0 - d * 2.2, 0.0), 2.0);
  outColor = vec4(mix(vColor.rgb, vec3(1.0), core), vColor.a * clamp(body + core, 0.0, 1.0));
}
)";

glm::vec3 G(Vec3 v) { return {v.x, v.y, v.z}; }

template <class Beam>
void ForEachBeam(const Scene& scene, auto&& draw) {
  std::vector<Beam*> beams;
  for (const GameObject* go : scene.objects()) {
    if (!go || go->invalidated() || !go->activeInHierarchy() || go->destroyPending()) continue;
    // One vector serves all objects; it is emptied for each so that no beam of the previous object
    // is drawn again.
    beams.clear();
    go->template GetComponents<Beam>(beams);
    for (const Beam* b : beams)
      if (b->enabled() && b->intensity() > 0.0f) draw(*b);
  }
}

}  // namespace

LaserRenderer::LaserRenderer() : program_("laser", kVertex, kFragment) {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const GLsizei stride = kFloats * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
  glBindVertexArray(0);
}

LaserRenderer::~LaserRenderer() {
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &vbo_);
}

// The cross product of the beam and the direction to the camera is at right angles to both, so the
// ribbon turns its flat side to the viewer. It is scaled to half the width, since it is applied
// both ways from the centre line.
void LaserRenderer::Ribbon(const FrameContext& frame, glm::vec3 a, glm::vec3 b, float width, glm::vec4 color, float hot) {
  const glm::vec3 along = b - a;
  const glm::vec3 mid = (a + b) * 0.5f;
  glm::vec3 side = glm::cross(along, frame.cameraPosition - mid);
  const float len = glm::length(side);
  // A beam of no length also gives a zero cross product, which must not be divided by. The negated
  // tests reject NaN as well.
  if (!(len > 1e-6f) || !(width > 0.0f)) return;  // seen end on, or nothing to see
  side *= 0.5f * width / len;
  const glm::vec3 corners[4] = {a - side, a + side, b + side, b - side};
  const float across[4] = {-1, 1, 1, -1};
  for (int i : {0, 1, 2, 0, 2, 3}) {
    const glm::vec3& p = corners[i];
    vertices_.insert(vertices_.end(), {p.x, p.y, p.z, across[i], color.r, color.g, color.b, color.a, hot});
  }
  ++ribbons_;
}

void LaserRenderer::DrawWorld(const Scene& scene, const FrameContext& frame) {
  // Reset before the early return, so a frame without beams reports zero.
  drawCalls_ = 0;
  ribbons_ = 0;
  vertices_.clear();
  ForEachBeam<LaserBeamGlow>(scene, [&](const LaserBeamGlow& g) {
    const Color c = g.color;
    Ribbon(frame, G(g.start()), G(g.end()), g.currentWidth(), {c.r, c.g, c.b, c.a * g.intensity()}, 0.0f);
  });
  ForEachBeam<LaserBeam>(scene, [&](const LaserBeam& l) {
    const Color c = l.color;
    Ribbon(frame, G(l.start()), G(l.end()), l.width, {c.r, c.g, c.b, c.a * l.intensity()}, 1.0f);
  });
  if (vertices_.empty()) return;

  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const size_t bytes = vertices_.size() * sizeof(float);
  if (bytes > capacity_) capacity_ = std::max(bytes, capacity_ * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
  program_.Use();
  glUniformMatrix4fv(program_.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(frame.viewProjection));
  // Light added to what is behind, hidden by what stands in front.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // With depth writes on, a ribbon would hide another one behind it instead of both adding up. The
  // mask is turned on again below because it also governs depth clears.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size() / kFloats));
  ++drawCalls_;
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

}  // namespace cr::render
