/*
 * Keeps a small array of running shakes, ordered oldest first, and turns them into one position
 * and one rotation offset per frame. ShakeOnce appends, LateUpdate advances, sums and drops
 * finished shakes, and ApplyTo then adds the sums to a view, so it must run after LateUpdate to
 * show the current frame.
 */
#include "platform/kinds/CameraShake.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

namespace cr {
namespace {

// Smooth 1D value noise in -0.5..0.5: hashed lattice values blended with a smoothstep.
float Lattice(int i) {
  // Unsigned arithmetic wraps by definition, so negative lattice indices hash without overflow
  // trouble.
  unsigned h = static_cast<unsigned>(i) * 374761393u + 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xffffu) / 65535.0f - 0.5f;
}

float Noise(float t) {
  // floor rather than a plain cast keeps u in 0..1 for negative t as well.
  const float f = std::floor(t);
  const int i = static_cast<int>(f);
  const float u = t - f;
  const float s = u * u * (3.0f - 2.0f * u);
  return Lattice(i) + (Lattice(i + 1) - Lattice(i)) * s;
}

}  // namespace

CameraShake* CameraShake::Instance() {
  Scene* scene = Scene::Current();
  return scene ? scene->FindFirstActive<CameraShake>() : nullptr;
}

void CameraShake::Reflect(FieldVisitor& v) {
  v.Field("positionInfluence", positionInfluence);
  v.Field("rotationInfluence", rotationInfluence);
}

void CameraShake::ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime) {
  // Dropping index 0 removes the oldest shake, because LateUpdate keeps the order when it
  // compacts.
  if (count_ == kMaxShakes) {
    std::move(shakes_.begin() + 1, shakes_.end(), shakes_.begin());
    --count_;
  }
  Shake& s = shakes_[static_cast<size_t>(count_++)];
  s = Shake{};
  s.magnitude = magnitude;
  s.roughness = roughness;
  s.fadeIn = std::max(0.0f, fadeInTime);
  s.fadeOut = std::max(0.0f, fadeOutTime);
  s.fade = s.fadeIn > 0.0f ? 0.0f : 1.0f;
  // Without a fade-in the shake starts at full strength and already fading out, which also keeps
  // Advance from dividing by a zero fadeIn.
  s.fadingOut = s.fadeIn <= 0.0f;
  // Its own lanes of noise, so two shakes at once do not move in step.
  for (float* lane : {&s.seed.x, &s.seed.y, &s.seed.z}) {
    seedState_ = seedState_ * 1664525u + 1013904223u;
    *lane = static_cast<float>(seedState_ >> 16) * 0.01f;
  }
}

bool CameraShake::Advance(Shake& s, float dt) {
  s.tick += dt * s.roughness;
  if (!s.fadingOut) {
    // With a fadeIn of 0.5 s, a 0.1 s frame adds 0.2. Fading out begins on the frame after 1 is
    // reached.
    s.fade = std::min(1.0f, s.fade + dt / s.fadeIn);
    if (s.fade >= 1.0f) s.fadingOut = true;
    return true;
  }
  // A zero fadeOut ends the shake here, before the division.
  if (s.fadeOut <= 0.0f) return false;
  s.fade -= dt / s.fadeOut;
  return s.fade > 0.0f;
}

void CameraShake::LateUpdate() {
  const float dt = Time::unscaledDeltaTime;
  positionOffset_ = Vec3::zero();
  rotationOffset_ = Vec3::zero();
  int kept = 0;
  for (int n = 0; n < count_; ++n) {
    Shake& s = shakes_[static_cast<size_t>(n)];
    if (!Advance(s, dt)) continue;
    const Vec3 wobble{Noise(s.tick + s.seed.x), Noise(s.tick + s.seed.y), Noise(s.tick + s.seed.z)};
    const float strength = s.magnitude * s.fade;
    positionOffset_ += Vec3::Scale(wobble, positionInfluence) * strength;
    rotationOffset_ += Vec3::Scale(wobble, rotationInfluence) * strength;
    // `kept` never exceeds n, so this overwrites only slots already read.
    shakes_[static_cast<size_t>(kept++)] = s;
  }
  count_ = kept;
}

void CameraShake::ApplyTo(CameraView& view) const {
  if (count_ == 0) return;
  // The offset lives in the parent's frame, as a change of the local pose would.
  const Transform* parent = transform()->parent();
  view.position += parent ? parent->TransformVector(positionOffset_) : positionOffset_;
  // Multiplying on the right turns the view about its own axes, not the world's.
  view.rotation = view.rotation * Quat::Euler(rotationOffset_);
}

CR_COMPONENT(CameraShake) {}

}  // namespace cr
