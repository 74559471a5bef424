#pragma once
// A breakable floor. Intact it is one mesh and one collider, its pieces hidden and frozen (kinematic,
// no collision) under it, so an intact city costs the physics step almost nothing. Breaking shows
// the pieces, frees them and moves them into the level root tagged "BrokenWall"; nothing is
// created or allocated by a break.

#include <memory>
#include <vector>

#include "platform/base/Math.h"
#include "platform/base/SlabPool.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace cr {

class AudioClip;
class AudioSource;
class Collider;
class MeshRenderer;
class ParticleSystem;
class Rigidbody;

class Destruction final : public Component {
 public:
  bool together = true;
  bool startBroken = false;
  float breakageMultiplier = 0.3f;
  float strength = 0.3f;
  bool breakOnCollision = true;
  float velocityToBreak = 1.0f;
  bool shouldExplode = false;
  float explodeForce = 50.0f;
  float explodeRange = 3.0f;
  bool breakOnNoSupports = false;
  float raycastLength = 1.0f;
  bool soundOnBreak = false;
  // A level makes these lists for each of its thousand floors: they take slab blocks, not the heap.
  std::vector<std::shared_ptr<AudioClip>, SlabAllocator<std::shared_ptr<AudioClip>>> clips;
  bool particlesOnBreak = false;
  Ref<AudioSource> src;
  Ref<ParticleSystem> psys;
  Vec3 spherePoint;
  float sphereRadius = 0.0f;
  Ref<Rigidbody> _rigidbody;
  Ref<Collider> coll;
  std::vector<Ref<Rigidbody>, SlabAllocator<Ref<Rigidbody>>> rigids;
  std::vector<Ref<MeshRenderer>, SlabAllocator<Ref<MeshRenderer>>> renderers;
  bool isBreakable = false;
  bool isRobotTest = false;

  // Physics layer of the pieces a partial break looks for.
  static constexpr int kPieceLayerMask = 1 << 8;

  void Reflect(FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& collision) override;

  // Releases the pieces: visible, free and colliding, under the level root.
  void Break();
  // Breaks, then throws every piece away from explosionPos.
  void BreakWithExplosiveForce(Vec3 explosionPos, float force, float radius);
  void Destruct() { Break(); }
  void Destruct(Vec3 explosionPos, float forceAmount, float radius) {
    BreakWithExplosiveForce(explosionPos, forceAmount, radius);
  }
  void ActivateBreakable() { isBreakable = true; }
  void ChangeIsBreakable(bool newIsBreakable) { isBreakable = newIsBreakable; }

  // Shows or hides every renderer but the intact floor's (element 0).
  void SetRenderersEnabled(bool value);
  // Freezes (true) or frees (false) every body; freeing moves it under the level root.
  void SetPiecesKinematic(bool valueIn);
  void SetupSound();
  void SetupParticles();
  // Breaks when nothing lies below the floor within raycastLength.
  void CheckForSupports();

 private:
  // A piece let go of this frame may enter the simulation only at the next step, and a force
  // given before that is lost: such pieces get the explosion at the first step they are in.
  static constexpr int kBlastSteps = 4;
  std::vector<bool, SlabAllocator<bool>> blastPending_;
  // The pieces of one released floor share a collision group: they stack on each other and on
  // everything else, but pass through the pieces of other floors. A collapsing building's floors
  // fall together, and every floor touching the ones above and below was most of the cost of
  // its debris.
  uint32_t pieceGroup_ = 0;
  int blastStepsLeft_ = 0;
  bool counted_ = false;  // the first break is the one PlayCounters counts
  Vec3 blastCentre_;
  float blastForce_ = 0.0f;
  float blastRadius_ = 0.0f;
};

}  // namespace cr
