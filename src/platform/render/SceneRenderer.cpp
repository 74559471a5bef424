/*
 * Draws the lit meshes of a scene with instancing, along with the sky and the sun's shadow map.
 * Collect must run first in a frame: it culls mesh parts against camera and sun, groups them by
 * mesh and material, and uploads the instances into one shared buffer. The draw passes then only
 * walk the batches and bind byte offsets into that buffer. DrawTransparent reorders the batches in
 * place, which works because each batch carries its own offsets and the index is rebuilt by the
 * next Collect.
 */
#include "platform/render/SceneRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/kinds/Animator.h"
#include "platform/kinds/Material.h"
#include "platform/render/FigurePose.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace cr::render {
namespace {

// Attributes 2 to 6 advance per instance and match the 20 floats that Collect writes: four matrix
// columns, then the tint. For a scale of 2 along x, the normal (1,0,0) is divided by 4 and
// multiplied by 2, giving the wanted 1/2. The max keeps an axis scaled to zero from dividing by
// zero.
const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aTint;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vLight;
out vec4 vTint;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 w = model * vec4(aPos, 1.0);
  vWorld = w.xyz;
  // The inverse transpose of rotation × scale is rotation × (1 / scale): divide by the squared
  // column lengths instead of inverting a matrix per vertex (exact without shear).
  vec3 s2 = vec3(dot(aModel0.xyz, aModel0.xyz), dot(aModel1.xyz, aModel1.xyz), dot(aModel2.xyz, aModel2.xyz));
  vNormal = mat3(model) * (aNormal / max(s2, vec3(1e-12)));
  vLight = uLightViewProj * w;
  vTint = aTint;
  gl_Position = uViewProj * w;
}
)";

// Points outside the shadow map count as lit. The depth bias grows from 0.0008 facing the sun to
// 0.0023 at a grazing angle, against surfaces shadowing themselves. Wrapped light gives 0.2 where
// the surface is edge-on to the sun and reaches 0 at a cosine of -0.25, where the step also cuts,
// so no seam shows. Fog is linear: with a range of 20 to 60, a distance of 40 gives one half.
const char* kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vLight;
in vec4 vTint;
uniform vec4 uColor;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform float uShadowStrength;
uniform vec3 uAmbient;
uniform vec3 uSky;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform float uFogOn;
uniform sampler2DShadow uShadowMap;
out vec4 outColor;

float Shadow(vec3 n) {
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = 0.0008 + 0.0015 * (1.0 - max(dot(n, uToLight), 0.0));
  // One lookup: linear filtering of a comparison texture is a 2 x 2 filtered test already.
  return texture(uShadowMap, vec3(p.xy, p.z - bias));
}

void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 base = uColor.rgb * vTint.rgb;
  // Soft wrapped sun light, a sky/ground ambient, and a faint rim: a bright, toy-like look.
  float ndl = dot(n, uToLight);
  float direct = clamp(ndl * 0.8 + 0.2, 0.0, 1.0) * step(0.0, ndl + 0.25);
  float shadow = mix(1.0, Shadow(n), uShadowStrength);
  float hemi = n.y * 0.5 + 0.5;
  vec3 ambient = mix(uAmbient * vec3(0.62, 0.6, 0.6), uAmbient * mix(vec3(1.0), uSky * 1.4, 0.25), hemi);
  vec3 color = base * (ambient + uLightColor * direct * shadow * 0.62);
  vec3 toEye = normalize(uCameraPos - vWorld);
  float edge = 1.0 - max(dot(n, toEye), 0.0);
  float rim = edge * edge * edge;
  color += rim * 0.12 * mix(base, vec3(1.0), 0.5);
  float fog = uFogOn * clamp((length(vWorld - uCameraPos) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
  outColor = vec4(mix(color, uFogColor, fog), uColor.a * vTint.a);
}
)";

// Uses the same attribute locations as the lit shader, leaving out normal and tint, so both passes
// share one instance layout.
const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
uniform mat4 uLightViewProj;
void main() {
  gl_Position = uLightViewProj * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPos, 1.0);
}
)";

// Nothing is written by hand: the depth of the fragment is stored without any shader output.
const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// Builds one triangle from the vertex number alone: (-1,-1), (3,-1) and (-1,3), which covers the
// whole screen without a vertex buffer. A depth of 1 puts it on the far plane.
const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Unprojects the pixel on the near and far planes to get its view direction. Directions below the
// horizon clamp to the plain horizon colour, and the power of 180 keeps the sun's glow small.
const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uSky;
uniform vec3 uHorizon;
uniform vec3 uToLight;
out vec4 outColor;
void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  float up = clamp(dir.y, 0.0, 1.0);
  vec3 c = mix(uHorizon, uSky, pow(up, 0.55));
  float sun = pow(max(dot(dir, uToLight), 0.0), 180.0);
  outColor = vec4(c + vec3(1.0, 0.95, 0.8) * sun * 0.6, 1.0);
}
)";

void SetMat(ShaderProgram& p, const char* name, const glm::mat4& m) {
  glUniformMatrix4fv(p.Uniform(name), 1, GL_FALSE, glm::value_ptr(m));
}
void SetVec3(ShaderProgram& p, const char* name, glm::vec3 v) { glUniform3f(p.Uniform(name), v.x, v.y, v.z); }

// Tries the main colour, then "_BaseColor", and falls back to white, so a material with neither
// shows the tint unchanged.
glm::vec4 MainColor(const Material& m) {
  Color c = m.HasColor(Material::kMainColor) ? m.color() : m.HasColor("_BaseColor") ? m.GetColor("_BaseColor") : Color{1, 1, 1, 1};
  return {c.r, c.g, c.b, c.a};
}

// One static object, so its address is stable and renderers without a material can share a batch
// for the same mesh.
const Material& DefaultMaterial() {
  static const Material m = [] {
    Material d("Default");
    d.SetColor(Color{0.8f, 0.8f, 0.8f, 1.0f});
    return d;
  }();
  return m;
}

// The six planes of a view-projection volume; a sphere is outside when beyond any of them.
struct Frustum {
  // The normals point inwards: a positive distance means inside.
  glm::vec4 planes[6];
  // Adds and subtracts the matrix's x, y and z rows to and from its w row. glm indexes the column
  // first, so m[k][3] is an entry of the last row.
  explicit Frustum(const glm::mat4& m) {
    for (int i = 0; i < 3; ++i) {
      for (int k = 0; k < 4; ++k) {
        planes[2 * i][k] = m[k][3] + m[k][i];
        planes[2 * i + 1][k] = m[k][3] - m[k][i];
      }
    }
    // With unit normals the plane distance is in world units and can be compared with a sphere's
    // radius.
    for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
  }
  // Errs towards drawing: a sphere near a corner of the volume may pass although it lies outside,
  // but one that reaches inside is not dropped.
  bool Sees(const glm::vec3& c, float r) const {
    for (const glm::vec4& p : planes)
      if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

}  // namespace

// Needs a current context. The instance buffer is created before the mesh library, which takes its
// name. The default framebuffer is bound at the end, so a caller with another target must bind it
// afterwards.
SceneRenderer::SceneRenderer()
    : lit_("lit", kLitVertex, kLitFragment), depth_("shadow depth", kDepthVertex, kDepthFragment),
      sky_("sky", kSkyVertex, kSkyFragment) {
  glGenBuffers(1, &instanceBuffer_);
  meshes_ = std::make_unique<MeshLibrary>(instanceBuffer_);
  glGenVertexArrays(1, &skyVao_);

  glGenTextures(1, &shadowTexture_);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Comparison mode makes a lookup return the result of the depth test, as the shader's
  // sampler2DShadow requires; linear filtering then blends neighbouring results.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
  // The framebuffer has depth only, so colour drawing and reading are switched off.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

SceneRenderer::~SceneRenderer() {
  // The library goes first, while the instance buffer it was given still exists.
  meshes_.reset();
  glDeleteBuffers(1, &instanceBuffer_);
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteFramebuffers(1, &shadowFbo_);
  glDeleteTextures(1, &shadowTexture_);
}

// Works in two stages: sort visible parts into batches, then lay the batches out one after another
// in upload_ and send them at once. Batch slots are reused between frames so their vectors keep
// their memory.
void SceneRenderer::Collect(const Scene& scene, const FrameContext& frame) {
  // Uses last frame's count, so it must run before usedBatches_ is reset; otherwise old instances
  // would be drawn again.
  for (size_t i = 0; i < usedBatches_; ++i) {
    batches_[i].instances.clear();
    batches_[i].casters.clear();
  }
  const Frustum view(frame.viewProjection), shadow(frame.lightViewProjection);
  usedBatches_ = 0;
  index_.clear();
  drawnObjects_ = 0;
  std::vector<MeshRenderer*> renderers;
  for (const GameObject* go : scene.objects()) {
    if (!go || go->invalidated() || !go->activeInHierarchy() || go->destroyPending()) continue;
    renderers.clear();
    go->GetComponents<MeshRenderer>(renderers);
    for (const MeshRenderer* r : renderers) {
      if (!r->enabled()) continue;
      const glm::mat4& world = go->transform()->localToWorldMatrix();
      bool seen = false;
      for (const MeshPart& part : PartsToDraw(*go, *r)) {
        glm::mat4 m = world * part.local;
        // Every mesh fits its unit box: the sphere around the scaled box holds it.
        glm::vec3 centre(m[3]);
        // Half the diagonal of the scaled box: scales of 2, 1 and 2 give 0.5 × √9 = 1.5.
        float radius = 0.5f * std::sqrt(glm::dot(glm::vec3(m[0]), glm::vec3(m[0])) + glm::dot(glm::vec3(m[1]), glm::vec3(m[1])) +
                                        glm::dot(glm::vec3(m[2]), glm::vec3(m[2])));
        bool inView = view.Sees(centre, radius);
        bool casts = shadow.Sees(centre, radius);
        // A part outside the view can still throw a shadow into it, so it is dropped only when
        // both tests fail.
        if (!inView && !casts) continue;
        seen = seen || inView;
        // A slot past the end takes the last material: slot 3 with two materials uses index 1. An
        // empty entry falls to the default below.
        const Material* mat = r->materials.empty()
                                  ? &DefaultMaterial()
                                  : r->materials[std::min(static_cast<size_t>(part.materialSlot), r->materials.size() - 1)].get();
        if (!mat) mat = &DefaultMaterial();
        // The first part with a given mesh and material opens a batch; later ones find its index.
        // The material is compared by address, so equal but separate materials do not merge.
        auto [it, added] = index_.try_emplace({part.mesh, mat}, usedBatches_);
        if (added) {
          if (usedBatches_ == batches_.size()) batches_.emplace_back();
          Batch& b = batches_[usedBatches_++];
          b.mesh = part.mesh;
          b.material = mat;
          b.color = MainColor(*mat);
          b.transparent = b.color.a < 0.999f;
          // A large start value, so the first visible instance sets the nearest distance.
          b.distance = 1e30f;
        }
        Batch& b = batches_[it->second];
        const float* f = glm::value_ptr(m);
        // One instance may go into both lists, as the camera and shadow passes draw different
        // sets.
        for (std::vector<float>* list : {inView ? &b.instances : nullptr, casts ? &b.casters : nullptr}) {
          if (!list) continue;
          list->insert(list->end(), f, f + 16);
          list->insert(list->end(), {part.tint.r, part.tint.g, part.tint.b, part.tint.a});
        }
        if (b.transparent && inView) b.distance = std::min(b.distance, glm::length(centre - frame.cameraPosition));
      }
      // Counts a renderer once however many parts it has, and only when the camera sees one of
      // them.
      if (seen) ++drawnObjects_;
    }
  }
  batches_.resize(std::max(batches_.size(), usedBatches_));
  upload_.clear();
  const glm::vec3 eye = frame.cameraPosition;
  for (size_t i = 0; i < usedBatches_; ++i) {
    Batch& b = batches_[i];
    b.offset = upload_.size() * sizeof(float);
    // Opaque instances nearest first: the depth test then rejects hidden pixels before shading.
    const size_t n = b.instances.size() / MeshLibrary::kInstanceFloats;
    order_.resize(n);
    for (size_t k = 0; k < n; ++k) {
      const float* m = &b.instances[k * MeshLibrary::kInstanceFloats];
      // Floats 12 to 14 are the matrix's translation. The squared distance orders the same as the
      // true one and saves a root.
      glm::vec3 d = glm::vec3(m[12], m[13], m[14]) - eye;
      order_[k] = {glm::dot(d, d), static_cast<uint32_t>(k)};
    }
    if (!b.transparent) std::sort(order_.begin(), order_.end());
    for (const auto& [dist, k] : order_) {
      const float* m = &b.instances[k * MeshLibrary::kInstanceFloats];
      upload_.insert(upload_.end(), m, m + MeshLibrary::kInstanceFloats);
    }
    // Casters follow the batch's visible instances. With 3 visible ones of 20 floats in the first
    // batch, they start at byte 240.
    b.casterOffset = upload_.size() * sizeof(float);
    upload_.insert(upload_.end(), b.casters.begin(), b.casters.end());
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  size_t bytes = upload_.size() * sizeof(float);
  if (bytes > bufferCapacity_) {
    // At least doubling keeps reallocation rare as a scene grows: a need of 8080 bytes over a
    // capacity of 8000 gives 16000.
    bufferCapacity_ = std::max(bytes, bufferCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bufferCapacity_), nullptr, GL_STREAM_DRAW);
  } else {
    // Orphan last frame's storage so the driver need not wait for it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bufferCapacity_), nullptr, GL_STREAM_DRAW);
  }
  if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), upload_.data());
}

// Only figure meshes with an enabled animator get a pose; other cases use the parts as built.
// Collect finishes with the returned list before it calls again.
const std::vector<MeshPart>& SceneRenderer::PartsToDraw(const GameObject& go, const MeshRenderer& r) {
  if (r.mesh.empty() || !MeshLibrary::IsFigure(r.mesh)) return meshes_->PartsOf(r);
  // A figure takes the pose of its animator's state (on its object or the nearest above it).
  const Animator* anim = go.GetComponent<Animator>();
  if (!anim) anim = go.GetComponentInParent<Animator>();
  if (!anim || !anim->enabled()) return meshes_->PartsOf(r);
  // Each figure its own place in the cycle, so a crowd does not move in step.
  const float phase = static_cast<float>((go.id().slot * 2654435761u) >> 16 & 0xffffu) / 65536.0f;
  return meshes_->FigureParts(r, FigurePose::For(anim->currentStateName(), anim->stateTime(), phase));
}

// Reads the camera's rotation, cameraPosition and toLight, which must be set before the call. The
// volume is centred 36 units ahead of the camera, 90 units wide, and reaches 150 units either way
// along the light.
glm::mat4 SceneRenderer::ShadowMatrix(const FrameContext& frame) {
  // A square of the ground ahead of the camera, snapped to whole texels so shadows do not crawl.
  constexpr float kRadius = 45.0f;
  Vec3 f = frame.camera.rotation * Vec3::forward();
  glm::vec3 forward(f.x, f.y, f.z);
  glm::vec3 centre = frame.cameraPosition + forward * (kRadius * 0.8f);
  glm::vec3 dir = glm::normalize(-frame.toLight);
  // lookAt fails when up is parallel to the view direction, so a nearly vertical sun uses the z
  // axis instead.
  glm::vec3 up = std::fabs(dir.y) > 0.95f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  // The view stays at the world origin, so the texel grid does not move with the camera and the
  // snapping below has a fixed reference.
  glm::mat4 view = glm::lookAt(glm::vec3(0.0f), dir, up);
  glm::vec4 c = view * glm::vec4(centre, 1.0f);
  // 90 units over 1024 texels is about 0.088 units each; a centre at 10.0 snaps down to about
  // 9.93.
  float texel = 2.0f * kRadius / static_cast<float>(kShadowMapSize);
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  glm::mat4 proj = glm::ortho(c.x - kRadius, c.x + kRadius, c.y - kRadius, c.y + kRadius, -c.z - 150.0f, -c.z + 150.0f);
  return proj * view;
}

// Draws the casters' depth as seen from the sun. It leaves its own framebuffer and viewport set,
// so the caller must restore both before drawing the picture.
void SceneRenderer::DrawShadowMap(const FrameContext& frame) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  // Both sides of a surface cast, so open or thin meshes do not lose their shadow.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth away from the light, more on steep slopes, and works together with the
  // shader's bias.
  glPolygonOffset(1.5f, 2.0f);
  depth_.Use();
  SetMat(depth_, "uLightViewProj", frame.lightViewProjection);
  for (size_t i = 0; i < usedBatches_; ++i) {
    const Batch& b = batches_[i];
    if (b.transparent || b.casters.empty()) continue;
    meshes_->BindInstances(b.mesh, b.casterOffset);
    glDrawElementsInstanced(GL_TRIANGLES, meshes_->mesh(b.mesh).indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(b.casters.size() / MeshLibrary::kInstanceFloats));
    ++shadowDrawCalls_;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void SceneRenderer::DrawSky(const FrameContext& frame) {
  // At the far plane, tested against the scene's depth: only the background is shaded.
  glEnable(GL_DEPTH_TEST);
  // The sky's depth equals the cleared value of 1, so a strict less-than test would reject it
  // everywhere.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  sky_.Use();
  SetMat(sky_, "uInvViewProj", glm::inverse(frame.viewProjection));
  SetVec3(sky_, "uSky", glm::vec3(frame.skyColor));
  SetVec3(sky_, "uHorizon", glm::vec3(frame.horizonColor));
  SetVec3(sky_, "uToLight", frame.toLight);
  // A core profile needs a vertex array bound even when the shader reads no attributes.
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++drawCalls_;
  glDepthMask(GL_TRUE);
}

void SceneRenderer::DrawOpaque(const FrameContext& frame) { DrawBatches(frame, false); }

// Puts opaque batches first, then transparent ones from far to near, because blending depends on
// what is already drawn. The order is by batch, using its nearest instance; instances inside a
// batch keep the order they were gathered in.
void SceneRenderer::DrawTransparent(const FrameContext& frame) {
  std::sort(batches_.begin(), batches_.begin() + static_cast<long>(usedBatches_),
            [](const Batch& a, const Batch& b) { return a.transparent == b.transparent ? a.distance > b.distance : !a.transparent; });
  DrawBatches(frame, true);
}

// Uniforms shared by the frame are set once, then each matching batch sets its colour, culling and
// instance offset. Batches that hold only shadow casters are skipped.
void SceneRenderer::DrawBatches(const FrameContext& frame, bool transparent) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  if (transparent) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent surfaces are still hidden by opaque ones, but do not write depth, so they cannot
    // block each other.
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  lit_.Use();
  SetMat(lit_, "uViewProj", frame.viewProjection);
  SetMat(lit_, "uLightViewProj", frame.lightViewProjection);
  SetVec3(lit_, "uToLight", frame.toLight);
  const Color& lc = frame.light.color;
  SetVec3(lit_, "uLightColor", glm::vec3(lc.r, lc.g, lc.b) * frame.light.intensity);
  glUniform1f(lit_.Uniform("uShadowStrength"), frame.light.shadowStrength);
  SetVec3(lit_, "uAmbient", glm::vec3(frame.ambient));
  SetVec3(lit_, "uSky", glm::vec3(frame.skyColor));
  SetVec3(lit_, "uCameraPos", frame.cameraPosition);
  SetVec3(lit_, "uFogColor", glm::vec3(frame.fogColor));
  glUniform2f(lit_.Uniform("uFogRange"), frame.fogStart, frame.fogEnd);
  glUniform1f(lit_.Uniform("uFogOn"), frame.fog ? 1.0f : 0.0f);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glUniform1i(lit_.Uniform("uShadowMap"), 0);
  for (size_t i = 0; i < usedBatches_; ++i) {
    const Batch& b = batches_[i];
    if (b.transparent != transparent || b.instances.empty()) continue;
    const GpuMesh& mesh = meshes_->mesh(b.mesh);
    if (mesh.twoSided) {
      glDisable(GL_CULL_FACE);
    } else {
      // Meshes wind counter-clockwise seen from outside; the view's mirrored z turns that clockwise.
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CW);
      glCullFace(GL_BACK);
    }
    glUniform4f(lit_.Uniform("uColor"), b.color.r, b.color.g, b.color.b, b.color.a);
    meshes_->BindInstances(b.mesh, b.offset);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(b.instances.size() / MeshLibrary::kInstanceFloats));
    ++drawCalls_;
  }
  // Resets culling, blending and depth writes, so passes that follow do not inherit the last
  // batch's state.
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

}  // namespace cr::render
