#include "platform/kinds/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/scene/GameObject.h"
#include "platform/data/Project.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/scene/Transform.h"

namespace cr {
namespace {
// Emission cycles shorter than this would spin through many cycles in one frame.
constexpr float kMinDuration = 0.05f;
// The buffer is sized from scene data; this keeps a typo from reserving gigabytes.
constexpr int kMaxParticlesLimit = 100000;

// xorshift32: small, fast, and private to each system.
float NextUnit(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return static_cast<float>(s >> 8) * (1.0f / 16777216.0f);
}

void Require(bool ok, const char* field, const std::string& why) {
  if (!ok) throw std::invalid_argument(std::string(field) + ": " + why);
}
}  // namespace

void ParticleSystem::Reflect(FieldVisitor& v) {
  v.Field("duration", duration);
  v.Field("loop", loop);
  v.Field("playOnAwake", playOnAwake);
  v.Field("emissionRate", emissionRate);
  v.Field("bursts", bursts);
  v.Field("startLifetime", startLifetime);
  v.Field("startSpeed", startSpeed);
  v.Field("startColor", startColor);
  v.Field("startSize", startSize);
  v.Field("gravityModifier", gravityModifier);
  v.Field("coneAngle", coneAngle);
  v.Field("maxParticles", maxParticles);
}

void ParticleSystem::Validate() const {
  Require(std::isfinite(duration) && duration >= kMinDuration, "duration",
          "must be at least " + std::to_string(kMinDuration) + " seconds");
  Require(std::isfinite(emissionRate) && emissionRate >= 0.0f, "emissionRate", "must not be negative");
  Require(std::isfinite(startLifetime) && startLifetime > 0.0f, "startLifetime", "must be above 0");
  Require(std::isfinite(startSpeed), "startSpeed", "must be a number");
  Require(std::isfinite(startSize) && startSize >= 0.0f, "startSize", "must not be negative");
  Require(std::isfinite(gravityModifier), "gravityModifier", "must be a number");
  Require(std::isfinite(coneAngle) && coneAngle >= 0.0f && coneAngle <= 180.0f, "coneAngle", "must lie in 0..180");
  Require(maxParticles >= 0 && maxParticles <= kMaxParticlesLimit, "maxParticles",
          "must lie in 0.." + std::to_string(kMaxParticlesLimit));
  for (size_t i = 0; i < bursts.size(); ++i) {
    std::string where = "bursts[" + std::to_string(i) + "]";
    Require(std::isfinite(bursts[i].time) && bursts[i].time >= 0.0f, where.c_str(), "time must not be negative");
    // A burst at or past the end of the cycle would never fire.
    Require(bursts[i].time < duration, where.c_str(), "time must be less than the duration");
    Require(bursts[i].count >= 0, where.c_str(), "count must not be negative");
  }
}

namespace {
// Counts systems woken in this scene: the same scene gives the same seeds, whatever ran before.
uint32_t g_wokenInScene = 0;
[[maybe_unused]] const bool kResetSeeds = [] {
  Scene::AddStaticReset([] { g_wokenInScene = 0; });
  return true;
}();
}  // namespace

void ParticleSystem::Awake() {
  // Seeded per system so two effects side by side do not move in lockstep.
  rng_ = 0x9E3779B9u ^ (++g_wokenInScene * 2654435761u);
  if (rng_ == 0) rng_ = 1;
}

// The buffer grows only when particles are emitted, to what is alive (doubling, up to
// maxParticles): many floors carry an effect that plays on activation and never emits.
int ParticleSystem::Reserve(int n) {
  const int cap = std::clamp(maxParticles, 0, kMaxParticlesLimit);
  count_ = std::min(count_, cap);
  const int want = std::min(count_ + std::max(n, 0), cap);
  if (want > static_cast<int>(buffer_.size())) {
    if (static_cast<size_t>(want) > buffer_.capacity())
      buffer_.reserve(static_cast<size_t>(std::min(cap, std::max(want, static_cast<int>(buffer_.capacity()) * 2))));
    buffer_.resize(static_cast<size_t>(want));
  }
  return want - count_;
}

void ParticleSystem::Prewarm(int largestBurst) {
  const int cap = std::clamp(maxParticles, 0, kMaxParticlesLimit);
  double burst = 0;
  for (const ParticleBurst& b : bursts) burst += std::max(b.count, 0);
  burst = std::max(burst, static_cast<double>(largestBurst));
  // Bursts of the cycles a particle outlives, and what the steady rate keeps alive.
  const double lifetime = std::max(startLifetime, 0.0f);
  const double cycles = loop && duration > 0.0f ? std::ceil(lifetime / duration) + 1.0 : 1.0;
  const double alive = burst * cycles + std::ceil(std::max(emissionRate, 0.0f) * lifetime) + 1.0;
  const auto want = static_cast<size_t>(std::min(alive, static_cast<double>(cap)));
  if (want > buffer_.capacity()) buffer_.reserve(want);
}

void ParticleSystem::OnEnable() {
  // Every activation starts the effect over, as pooled effects expect.
  if (playOnAwake) {
    playing_ = false;
    Play();
  }
}

void ParticleSystem::OnDisable() {
  Stop();
  Clear();
  finished_ = false;
}

void ParticleSystem::RestartCycle() {
  time_ = 0.0f;
  emitDebt_ = 0.0f;
}

void ParticleSystem::Play() {
  if (playing_) return;
  RestartCycle();
  playing_ = true;
  finished_ = false;
}

void ParticleSystem::Stop() {
  playing_ = false;
  finished_ = false;
}

void ParticleSystem::Clear() { count_ = 0; }

void ParticleSystem::Emit(int n) { Spawn(n); }

const ParticleBurst& ParticleSystem::GetBurst(int index) const {
  if (index < 0 || index >= burstCount())
    throw std::out_of_range("ParticleSystem on \"" + gameObject()->Path() + "\": no burst " + std::to_string(index) +
                            " (it has " + std::to_string(burstCount()) + ")");
  return bursts[static_cast<size_t>(index)];
}

void ParticleSystem::SetBurst(int index, ParticleBurst burst) {
  GetBurst(index);  // range check
  bursts[static_cast<size_t>(index)] = burst;
}

void ParticleSystem::Spawn(int n) {
  if (n <= 0) return;
  n = Reserve(n);
  if (n <= 0) return;
  Transform* t = transform();
  Vec3 origin = t->position();
  Quat rot = t->rotation();
  Vec3 scale = t->lossyScale();
  float sizeScale = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
  float cone = Mathf::Clamp(coneAngle, 0.0f, 180.0f) * kDeg2Rad;
  float cosCone = std::cos(cone);
  for (int i = 0; i < n; ++i) {
    // Uniform over the cap of the unit sphere within the cone around +z.
    float z = 1.0f - NextUnit(rng_) * (1.0f - cosCone);
    float phi = NextUnit(rng_) * 2.0f * kPi;
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    Vec3 dir = rot * Vec3{r * std::cos(phi), r * std::sin(phi), z};
    Particle& p = buffer_[static_cast<size_t>(count_++)];
    p.position = origin;
    p.velocity = dir * startSpeed;
    p.age = 0.0f;
    p.lifetime = startLifetime;
    p.size = startSize * sizeScale;
    p.color = startColor;
  }
  totalEmitted_ += n;
}

void ParticleSystem::Update() {
  float dt = Time::deltaTime;
  if (dt <= 0.0f) return;

  // Age, retire and move the live particles; retired ones swap with the last.
  Vec3 g = Project::Active().gravity * gravityModifier;
  for (int i = 0; i < count_;) {
    Particle& p = buffer_[static_cast<size_t>(i)];
    p.age += dt;
    if (p.age >= p.lifetime) {
      p = buffer_[static_cast<size_t>(--count_)];
      continue;
    }
    p.velocity += g * dt;
    p.position += p.velocity * dt;
    ++i;
  }

  if (!playing_) return;
  float cycle = std::max(duration, kMinDuration);
  float t0 = time_;
  float t1 = time_ + dt;
  for (;;) {
    float end = std::min(t1, cycle);
    emitDebt_ += emissionRate * (end - t0);
    auto owed = static_cast<int>(std::floor(emitDebt_));
    emitDebt_ -= static_cast<float>(owed);
    Spawn(owed);
    // A burst fires when the cycle's clock passes its time: [t0, end).
    for (const ParticleBurst& b : bursts)
      if (b.time >= t0 && b.time < end) Spawn(b.count);
    if (t1 < cycle) {
      time_ = t1;
      return;
    }
    if (!loop) {
      time_ = cycle;
      playing_ = false;
      finished_ = true;
      return;
    }
    t0 = 0.0f;
    t1 -= cycle;
  }
}

CR_COMPONENT(ParticleSystem) {
  r.Method("Play", &ParticleSystem::Play);
  r.Method("Stop", &ParticleSystem::Stop);
  r.Method("Clear", &ParticleSystem::Clear);
  r.Method("Emit", &ParticleSystem::Emit);
}

}  // namespace cr
