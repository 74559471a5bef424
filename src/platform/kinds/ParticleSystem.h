#pragma once
// Particle emitters: a timed emission cycle (rate over time plus bursts), simple ballistic
// particles in world space. The buffer is made on the first emission and grows with what is
// alive (at most maxParticles), so an effect that never emits holds nothing and a steady one
// allocates no more.
// Particles leave from the object's position along its forward axis, spread in a cone.
// Directions come from the system's own random stream, never the game's: effects must not
// change what the game draws.

#include <cstdint>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/base/Math.h"
#include "platform/data/Reflect.h"

namespace cr {

struct ParticleBurst {
  float time = 0.0f;  // seconds into the emission cycle
  int count = 30;

  void Reflect(FieldVisitor& v) {
    v.Field("time", time);
    v.Field("count", count);
  }
};

struct Particle {
  Vec3 position;
  Vec3 velocity;
  float age = 0.0f;
  float lifetime = 1.0f;
  float size = 1.0f;
  Color color;
};

class ParticleSystem : public Component {
 public:
  // Scene data.
  float duration = 5.0f;  // seconds of one emission cycle
  bool loop = true;
  bool playOnAwake = true;  // plays whenever the object becomes active
  float emissionRate = 10.0f;  // particles per second
  std::vector<ParticleBurst> bursts;
  float startLifetime = 5.0f;
  float startSpeed = 5.0f;
  Color startColor{1, 1, 1, 1};
  float startSize = 1.0f;
  float gravityModifier = 0.0f;  // times the project's gravity
  float coneAngle = 25.0f;  // degrees off the forward axis
  int maxParticles = 1000;

  void Reflect(FieldVisitor& v) override;
  void Validate() const override;

  // Starts the emission cycle from its beginning; does nothing while already playing.
  void Play();
  // Stops emitting; live particles fade out on their own.
  void Stop();
  // Removes every live particle; emission goes on if playing.
  void Clear();
  void StopAndClear() {
    Stop();
    Clear();
  }
  // Emits n particles now, playing or not (capped by the free room in the buffer).
  void Emit(int n);
  // Makes room now for the most particles one cycle keeps alive (a pooled effect, made at load, so
  // that playing it later allocates nothing). `largestBurst` stands for the bursts when code sets a
  // larger one before playing.
  void Prewarm(int largestBurst = 0);

  // Emitting, or, after a cycle that ran out by itself, still showing particles.
  bool isPlaying() const { return playing_ || (finished_ && count_ > 0); }
  bool isEmitting() const { return playing_; }
  int particleCount() const { return count_; }
  // Seconds into the current emission cycle.
  float time() const { return time_; }
  const Particle* particles() const { return buffer_.data(); }
  // Particles the buffer has room for now (for memory checks and tests).
  size_t bufferCapacity() const { return buffer_.capacity(); }
  // Particles ever emitted (for effects checks and tests).
  int64_t totalEmitted() const { return totalEmitted_; }

  int burstCount() const { return static_cast<int>(bursts.size()); }
  // Throws std::out_of_range for an index outside the bursts list.
  const ParticleBurst& GetBurst(int index) const;
  void SetBurst(int index, ParticleBurst burst);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  // Makes room for n more particles (capped by maxParticles); returns how many fit.
  int Reserve(int n);
  void Spawn(int n);
  void RestartCycle();

  std::vector<Particle> buffer_;  // the first count_ are alive
  int count_ = 0;
  bool playing_ = false;
  bool finished_ = false;  // a non-looping cycle ended by itself
  float time_ = 0.0f;
  float emitDebt_ = 0.0f;  // fraction of a particle owed by the rate
  int64_t totalEmitted_ = 0;
  uint32_t rng_ = 0x9E3779B9u;
};

}  // namespace cr
