/*
 * Each showing effect is drawn on its own: its renderers are split into mesh parts, Add groups
 * these by mesh, and the groups go into one instance buffer. Two passes over the same groups
 * follow, the first writing only the stencil, the second only the band. Batches, upload storage
 * and instance buffer are shared by all effects and refilled for each, so one effect must be drawn
 * before the next is gathered.
 */
#include "platform/render/OutlineRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "platform/kinds/Material.h"
#include "platform/kinds/OutlineEffect.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace cr::render {
namespace {

// Both passes share this shader; uGrow switches the growing on. The shift is a direction in pixels
// times uWidth, turned into clip units and multiplied by clip.w so that the perspective divide
// cancels out: on a target 1000 pixels wide, a width of 5 moves a vertex 5 * 2 / 1000 = 0.01 in
// NDC at whatever distance. The pull towards the eye is half the diagonal of the part's box,
// capped at half the eye distance so a vertex never reaches the eye.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
uniform mat4 uViewProj;
uniform vec2 uNdcPerPixel;
uniform float uWidth;
uniform float uGrow;
uniform vec3 uEye;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 w = model * vec4(aPos, 1.0);
  vec4 clip = uViewProj * w;
  if (uGrow > 0.5) {
    // Grown away from the part's own centre on screen: every corner of a box moves with its
    // neighbours, so the band has no gaps at the edges.
    vec4 c = uViewProj * vec4(aModel3.xyz, 1.0);
    vec2 away = (clip.xy / max(clip.w, 1e-4) - c.xy / max(c.w, 1e-4)) / uNdcPerPixel;
    float len = length(away);
    vec2 dir = len > 1e-3 ? away / len : vec2(0.0);
    // Pulled towards the eye along its line of sight (the same pixel, nearer), so the street an
    // object stands on does not hide the band below it.
    float radius = 0.5 * sqrt(dot(aModel0.xyz, aModel0.xyz) + dot(aModel1.xyz, aModel1.xyz) + dot(aModel2.xyz, aModel2.xyz));
    vec3 toEye = uEye - w.xyz;
    float eyeDistance = length(toEye);
    vec3 pulled = w.xyz + toEye / max(eyeDistance, 1e-4) * min(radius, eyeDistance * 0.5);
    clip = uViewProj * vec4(pulled, 1.0);
    clip.xy += dir * uWidth * uNdcPerPixel * clip.w;
  }
  gl_Position = clip;
}
)";

const char* kFragment = R"(#version 330 core
uniform vec4 uColor;
out vec4 outColor;
void main() { outColor = uColor; }
)";

}  // namespace

OutlineRenderer::OutlineRenderer() : program_("outline", kVertex, kFragment) {
  // The buffer must exist before the mesh library, which is handed its name and points the
  // instance attributes at it.
  glGenBuffers(1, &instanceBuffer_);
  meshes_ = std::make_unique<MeshLibrary>(instanceBuffer_);
}

OutlineRenderer::~OutlineRenderer() {
  // The library goes first, while the instance buffer it refers to still exists.
  meshes_.reset();
  glDeleteBuffers(1, &instanceBuffer_);
}

// Appends one instance to the batch of this mesh, claiming a new batch if the current effect has
// none. Batches past usedBatches_ are leftovers that keep their memory for reuse, so the search
// stops there and a claimed one is cleared first.
void OutlineRenderer::Add(int mesh, const float* model) {
  MeshInstances* batch = nullptr;
  for (size_t i = 0; i < usedBatches_; ++i)
    if (batches_[i].mesh == mesh) batch = &batches_[i];
  if (!batch) {
    if (usedBatches_ == batches_.size()) batches_.emplace_back();
    batch = &batches_[usedBatches_++];
    batch->mesh = mesh;
    batch->instances.clear();
  }
  batch->instances.insert(batch->instances.end(), model, model + 16);
  // The shader here reads no tint, but the four floats must be there to fill the 20-float stride
  // that BindInstances and the instance count rely on.
  batch->instances.insert(batch->instances.end(), {1.0f, 1.0f, 1.0f, 1.0f});
}

void OutlineRenderer::DrawWorld(const Scene& scene, const FrameContext& frame) {
  drawCalls_ = 0;
  outlined_ = 0;
  std::vector<OutlineEffect*> effects;
  for (const GameObject* go : scene.objects()) {
    if (!go || go->invalidated() || !go->activeInHierarchy() || go->destroyPending()) continue;
    effects.clear();
    go->GetComponents<OutlineEffect>(effects);
    for (OutlineEffect* effect : effects) {
      // With zero alpha or no width nothing would be visible, so both passes are saved.
      if (!effect->isShowing() || effect->color.a <= 0.0f || effect->width <= 0.0f) continue;
      usedBatches_ = 0;
      for (const Ref<MeshRenderer>& ref : effect->outlined()) {
        const MeshRenderer* r = ref.get();
        if (!r || !r->enabled() || !r->gameObject()->activeInHierarchy() || r->gameObject()->destroyPending()) continue;
        // Counted per effect: a renderer held by two showing effects counts twice.
        ++outlined_;
        const glm::mat4& world = r->transform()->localToWorldMatrix();
        for (const MeshPart& part : meshes_->PartsOf(*r)) {
          const glm::mat4 m = world * part.local;
          Add(part.mesh, glm::value_ptr(m));
        }
      }
      if (usedBatches_ == 0) continue;

      upload_.clear();
      // Batches are laid end to end in index order; the draw loop walks them in the same order to
      // find each one's byte offset.
      for (size_t i = 0; i < usedBatches_; ++i)
        upload_.insert(upload_.end(), batches_[i].instances.begin(), batches_[i].instances.end());
      glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
      const size_t bytes = upload_.size() * sizeof(float);
      // Growth at least doubles, so slowly rising sizes do not resize every time: with 8000 bytes
      // held, a need of 8400 gives 16000. Allocating afresh with no data lets the driver hand out
      // new storage while earlier draws still use the old.
      if (bytes > bufferCapacity_) bufferCapacity_ = std::max(bytes, bufferCapacity_ * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bufferCapacity_), nullptr, GL_STREAM_DRAW);
      glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), upload_.data());

      program_.Use();
      glUniformMatrix4fv(program_.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(frame.viewProjection));
      glUniform2f(program_.Uniform("uNdcPerPixel"), 2.0f / static_cast<float>(frame.width),
                  2.0f / static_cast<float>(frame.height));
      glUniform1f(program_.Uniform("uWidth"), effect->width);
      glUniform3f(program_.Uniform("uEye"), frame.cameraPosition.x, frame.cameraPosition.y, frame.cameraPosition.z);
      const Color& c = effect->color;
      glUniform4f(program_.Uniform("uColor"), c.r, c.g, c.b, c.a);
      glDisable(GL_CULL_FACE);
      glEnable(GL_STENCIL_TEST);
      // Clearing obeys the stencil mask, so it must be open first. The clear is done per effect,
      // so one effect's mark does not cut into another's band.
      glStencilMask(0xFF);
      glClearStencil(0);
      glClear(GL_STENCIL_BUFFER_BIT);
      // Neither pass writes depth, so the bands of later effects are still tested against the
      // scene alone.
      glDepthMask(GL_FALSE);

      // 1. The silhouette, hidden parts included, marked 1: the band never covers the object.
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      glDisable(GL_DEPTH_TEST);
      glStencilFunc(GL_ALWAYS, 1, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
      glUniform1f(program_.Uniform("uGrow"), 0.0f);
      size_t offset = 0;
      for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
          // 2. The grown parts outside the mark, where nothing nearer stands; each pixel once.
          glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
          glEnable(GL_DEPTH_TEST);
          glDepthFunc(GL_LEQUAL);
          glEnable(GL_BLEND);
          glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
          // The GL_REPLACE operation from the first pass stays in force, so a band pixel that
          // passes both tests is marked 1 as well and overlapping parts cannot blend there twice.
          // A pixel that fails the depth test keeps its 0, so another part may still fill it.
          glStencilFunc(GL_NOTEQUAL, 1, 0xFF);
          glUniform1f(program_.Uniform("uGrow"), 1.0f);
        }
        offset = 0;
        for (size_t i = 0; i < usedBatches_; ++i) {
          const MeshInstances& b = batches_[i];
          const GLsizei count = static_cast<GLsizei>(b.instances.size() / MeshLibrary::kInstanceFloats);
          meshes_->BindInstances(b.mesh, offset);
          glDrawElementsInstanced(GL_TRIANGLES, meshes_->mesh(b.mesh).indexCount, GL_UNSIGNED_INT, nullptr, count);
          ++drawCalls_;
          // Each instance takes 80 bytes: after a batch of 3 the next one starts at byte 240.
          offset += b.instances.size() * sizeof(float);
        }
      }
      glDisable(GL_BLEND);
      glDisable(GL_STENCIL_TEST);
      glDepthMask(GL_TRUE);
    }
  }
  glBindVertexArray(0);
}

}  // namespace cr::render
