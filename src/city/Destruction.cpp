/*
 * Swaps one solid floor for loose pieces when it breaks. Start gathers the pieces, hides them and
 * holds them kinematic with their colliders off, while the floor's own collider stands in for
 * them. A hard robot collision, a lost support, startBroken or a direct call can lead to Break,
 * which frees the pieces through SetPiecesKinematic and swaps the renderers.
 * BreakWithExplosiveForce breaks first and then pushes, leaving pieces that are still asleep to
 * FixedUpdate. A weaker collision frees only pieces near the contact.
 */
#include "city/Destruction.h"

#include <stdexcept>
#include <utility>

#include "city/CityLinks.h"
#include "core/PlayCounters.h"
#include "platform/base/Random.h"
#include "platform/data/Reflect.h"
#include "platform/kinds/AudioSource.h"
#include "platform/kinds/Material.h"
#include "platform/kinds/ParticleSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace cr {

namespace {
// Scratch space of the partial break's overlap query; read within the call only.
constexpr int kOverlapCapacity = 128;
Collider* g_overlap[kOverlapCapacity];
// A settled piece sleeps after half a second, not the world's two: a collapse's pile stops costing
// the step that much sooner, and a piece still moving stays awake as before.
constexpr float kPieceSleepDelay = 0.5f;
// Only equality of groups matters, so the counter needs no reset between scenes.
uint32_t g_lastPieceGroup = 0;
}  // namespace

void Destruction::Reflect(FieldVisitor& v) {
  v.Field("together", together);
  v.Field("startBroken", startBroken);
  v.Field("breakageMultiplier", breakageMultiplier);
  v.Field("strength", strength);
  v.Field("breakOnCollision", breakOnCollision);
  v.Field("velocityToBreak", velocityToBreak);
  v.Field("shouldExplode", shouldExplode);
  v.Field("explodeForce", explodeForce);
  v.Field("explodeRange", explodeRange);
  v.Field("breakOnNoSupports", breakOnNoSupports);
  v.Field("raycastLength", raycastLength);
  v.Field("soundOnBreak", soundOnBreak);
  v.Field("clips", clips);
  v.Field("particlesOnBreak", particlesOnBreak);
  v.Field("src", src);
  v.Field("psys", psys);
  v.Field("spherePoint", spherePoint);
  v.Field("sphereRadius", sphereRadius);
  v.Field("_rigidbody", _rigidbody);
  v.Field("coll", coll);
  v.Field("rigids", rigids);
  v.Field("renderers", renderers);
  v.Field("isBreakable", isBreakable);
  v.Field("isRobotTest", isRobotTest);
}

void Destruction::Start() {
  // Lists kept from floor to floor: a level starts over a thousand of them.
  static std::vector<Rigidbody*> bodies;
  static std::vector<MeshRenderer*> meshes;
  bodies.clear();
  gameObject()->GetComponentsInChildren<Rigidbody>(bodies);
  rigids.assign(bodies.begin(), bodies.end());
  blastPending_.assign(rigids.size(), false);
  meshes.clear();
  gameObject()->GetComponentsInChildren<MeshRenderer>(meshes);
  renderers.assign(meshes.begin(), meshes.end());
  SetRenderersEnabled(false);
  // coll must be set before SetPiecesKinematic runs, which switches it the opposite way to the
  // pieces' colliders.
  coll = GetComponent<Collider>();
  _rigidbody = GetComponent<Rigidbody>();
  together = !startBroken;
  SetPiecesKinematic(!startBroken);
  if (soundOnBreak) SetupSound();
  if (particlesOnBreak) SetupParticles();
}

void Destruction::SetRenderersEnabled(bool value) {
  // Starts at 1 because entry 0 is treated as the whole floor's mesh, which stays visible until
  // Break hides it.
  for (size_t i = 1; i < renderers.size(); ++i)
    if (renderers[i]) renderers[i]->SetEnabled(value);
}

void Destruction::SetPiecesKinematic(bool valueIn) {
  Transform* levelRoot = valueIn ? nullptr : CityLinks::LevelRoot();
  // 0 means no group yet, so the counter steps over 0 when it wraps round. A floor takes its group
  // once, and a repeated break keeps it.
  if (!valueIn && pieceGroup_ == 0) {
    if (++g_lastPieceGroup == 0) ++g_lastPieceGroup;
    pieceGroup_ = g_lastPieceGroup;
  }
  for (auto& ref : rigids) {
    Rigidbody* rb = ref.get();
    if (!rb) continue;
    GameObject* go = rb->gameObject();
    if (!valueIn) {
      // The pieces leave the floor's hierarchy here, but rigids still refers to them, which is how
      // a later blast reaches them.
      go->transform()->SetParent(levelRoot, true);
      go->SetTag("BrokenWall");
      rb->SetCollisionGroup(pieceGroup_);
      rb->SetSleepDelay(kPieceSleepDelay);
    }
    rb->SetIsKinematic(valueIn);
    if (auto* c = go->GetComponent<Collider>()) c->SetEnabled(!valueIn);
  }
  // Comes after the loop, so that if rigids includes the floor's own body, what the loop did to
  // that collider is overruled.
  if (coll) coll->SetEnabled(valueIn);
}

void Destruction::SetupSound() {
  auto* source = GetComponent<AudioSource>();
  if (!source) source = gameObject()->AddComponent<AudioSource>();
  src = source;
  int index = clips.size() == 1 ? 0 : Random::Range(0, static_cast<int>(clips.size()));  // one clip: the game's stream is left alone
  if (clips.empty()) throw std::invalid_argument("soundOnBreak is set but clips is empty");
  source->clip = clips[static_cast<size_t>(index)];
}

void Destruction::SetupParticles() {
  auto* ps = GetComponent<ParticleSystem>();
  if (!ps) ps = gameObject()->AddComponent<ParticleSystem>();
  psys = ps;
  ps->Stop();
}

void Destruction::Break() {
  if (!std::exchange(counted_, true)) ++PlayCounters::floorsBroken;  // Break may run again
  SetPiecesKinematic(false);
  if (!_rigidbody) throw std::runtime_error("the floor root has no Rigidbody: it cannot be broken");
  // The release above also frees the root's body if it is among rigids; this holds it in place
  // again while the pieces fall.
  _rigidbody->SetIsKinematic(true);
  SetRenderersEnabled(true);
  if (!renderers.empty() && renderers[0]) renderers[0]->SetEnabled(false);
  if (auto* c = GetComponent<Collider>()) c->SetEnabled(false);
  if (soundOnBreak && src) src->Play();
  if (particlesOnBreak && psys) psys->Play();
}

void Destruction::BreakWithExplosiveForce(Vec3 explosionPos, float force, float radius) {
  Break();
  blastPending_.resize(rigids.size());
  bool pending = false;
  for (size_t i = 0; i < rigids.size(); ++i) {
    Rigidbody* rb = rigids[i].get();
    if (!rb) continue;
    // Not yet simulated (a released piece is awake once it is): the blast waits for it.
    blastPending_[i] = !rb->isKinematic() && rb->IsSleeping();
    if (blastPending_[i]) pending = true;
    else rb->AddExplosionForce(force, explosionPos, radius, 0.0f, ForceMode::Force);
  }
  blastStepsLeft_ = pending ? kBlastSteps : 0;
  blastCentre_ = explosionPos;
  blastForce_ = force;
  blastRadius_ = radius;
}

// Each waiting piece gets the stored blast once, in the first step that finds it awake. The
// countdown bounds the wait: a piece still asleep after kBlastSteps steps gets no push. A piece
// destroyed meanwhile is dropped from the wait.
void Destruction::FixedUpdate() {
  if (blastStepsLeft_ == 0) return;
  --blastStepsLeft_;
  bool pending = false;
  for (size_t i = 0; i < rigids.size() && i < blastPending_.size(); ++i) {
    if (!blastPending_[i]) continue;
    Rigidbody* rb = rigids[i].get();
    if (rb && rb->IsSleeping()) {
      pending = true;
      continue;
    }
    blastPending_[i] = false;
    if (rb) rb->AddExplosionForce(blastForce_, blastCentre_, blastRadius_, 0.0f, ForceMode::Force);
  }
  if (!pending) blastStepsLeft_ = 0;
}

void Destruction::Update() {
  if (!isBreakable && !isRobotTest) return;
  // Break leaves together as it is, so with startBroken set this runs on each Update that passes
  // the test above; counted_ keeps the tally at one.
  if (!together) Break();
  if (breakOnNoSupports) CheckForSupports();
}

void Destruction::CheckForSupports() {
  // Triggers hold a floor up too.
  if (!Physics::Raycast(transform()->position(), Vec3::down(), raycastLength, Physics::DefaultRaycastLayers(),
                        QueryTriggers::Collide))
    Break();
}

void Destruction::OnCollisionEnter(const Collision& collision) {
  if (!((breakOnCollision && isBreakable) || isRobotTest)) return;
  if (!collision.gameObject || !collision.gameObject->CompareTag("Robot")) return;
  const float m = collision.relativeVelocity.magnitude();
  if (m > velocityToBreak) {
    if (shouldExplode) BreakWithExplosiveForce(transform()->position(), explodeForce, explodeRange);
    else Break();
    if (CityLinks::increaseCoin) CityLinks::increaseCoin();
    return;
  }
  // At or below velocityToBreak the speed ratio decides. With velocityToBreak 10 and strength 0.5,
  // speed 8 gives 0.8 and a partial break, of radius 1.6 for a breakageMultiplier of 2; speed 4
  // gives 0.4 and does nothing.
  const float impact = m / velocityToBreak;
  if (impact <= strength) return;
  spherePoint = collision.contactCount > 0 ? collision.GetContact(0).point : transform()->position();
  sphereRadius = impact * breakageMultiplier;
  // The overlap query does not find disabled colliders, so the pieces are all switched on for it.
  // The last loop then leaves on only those whose body is no longer kinematic.
  for (auto& rb : rigids)
    if (rb)
      if (auto* c = rb->gameObject()->GetComponent<Collider>()) c->SetEnabled(true);
  // At most kOverlapCapacity hits come back, so in a denser spot the pieces beyond that number
  // stay held.
  const int n = Physics::OverlapSphereNonAlloc(spherePoint, sphereRadius, g_overlap, kOverlapCapacity,
                                               LayerMask{static_cast<uint32_t>(kPieceLayerMask)});
  for (int i = 0; i < n; ++i)
    if (auto* rb = g_overlap[i]->gameObject()->GetComponent<Rigidbody>()) rb->SetIsKinematic(false);
  for (auto& rb : rigids)
    if (rb)
      if (auto* c = rb->gameObject()->GetComponent<Collider>()) c->SetEnabled(!rb->isKinematic());
}

CR_COMPONENT(Destruction) {
  r.Method<>("Break", &Destruction::Break);
  // Destruct is overloaded, so a cast has to name the overload; the bare address would be
  // ambiguous.
  r.Method("Destruct", static_cast<void (Destruction::*)()>(&Destruction::Destruct));
  r.Method("Destruct", static_cast<void (Destruction::*)(Vec3, float, float)>(&Destruction::Destruct));
  r.Method("BreakWithExplosiveForce", &Destruction::BreakWithExplosiveForce);
  r.Method<>("ActivateBreakable", &Destruction::ActivateBreakable);
  r.Method<bool>("ChangeIsBreakable", &Destruction::ChangeIsBreakable);
}

}  // namespace cr
