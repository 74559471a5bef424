/*
 * Turns a size comparison into a knock-away, a braking vehicle or no reaction. Hit judges by the
 * window that Start copied, and a passing size goes on to InvokePhysEvent, which latches isHit,
 * frees the body and fires PhysicsEffect. Flying objects enter at InvokePhysEvent directly,
 * through OnTriggerEnter. PhysicsThrow and DestroyObject are registered by name, and PhysicsThrow
 * has the parameters that PhysicsEffect passes.
 */
#include "destructibles/Destructable.h"

#include <stdexcept>

#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "core/PlayCounters.h"
#include "core/Singleton.h"
#include "destructibles/DestructableController.h"
#include "platform/base/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/time/Tween.h"

namespace cr {

void Destructable::Reflect(FieldVisitor& v) {
  v.Field("isPassive", isPassive);
  v.Field("rb", rb);
  v.Field("sizeAddition", sizeAddition);
  v.Field("destructableType", destructableType);
  v.Field("PhysicsEffect", PhysicsEffect);
  v.Field("isHit", isHit);
  v.Field("minMaxSize", minMaxSize);
  v.Field("forceMultiplier", forceMultiplier);
  v.Field("forceSizeRatio", forceSizeRatio);
}

void Destructable::Validate() const {
  if (forceSizeRatio < 0.0f || forceSizeRatio > 1.0f) throw std::invalid_argument("forceSizeRatio: expected 0..1");
}

// Throws instead of returning null, so callers use the result unchecked. Start does not ask for
// the body of a passive object, which may therefore leave rb unset.
Rigidbody& Destructable::body() const {
  if (Rigidbody* b = rb.get()) return *b;
  throw std::runtime_error("Destructable.rb is not set");
}

void Destructable::Start() {
  // Weightless until hit, so a kinematic neighbour never pushes it and a throw is all velocity.
  if (!isPassive) body().SetMass(1e-12f);
  // Overwrites any minMaxSize loaded through Reflect; without an active controller this throws.
  minMaxSize = Need(DestructableController::Instance(), "DestructableController").GetContainer(destructableType).minMaxSize;
}

float Destructable::Hit(Vec3 dir, float size) {
  // Both comparisons are strict. With a window of 1 to 2, size 1 does not knock the object away,
  // 1.5 and 2 return sizeAddition, and 2.5 returns 0.
  if (size > minMaxSize.x) {
    InvokePhysEvent(dir, size);
    return size > minMaxSize.y ? 0.0f : sizeAddition;
  }
  if (destructableType == DestructableType::Car || destructableType == DestructableType::Truck) {
    // The vehicle brakes to a stop; the tween belongs to it, not to whoever hit it.
    Ref<Rigidbody> b = &body();
    // Both callbacks look the body up again through the Ref, so a body destroyed during the half
    // second is not touched. Braking leaves isHit unset, so a bigger player can still knock the
    // vehicle away later.
    Tweens::To([b] { return b.get() ? b->velocity() : Vec3::zero(); },
               [b](Vec3 v) {
                 if (Rigidbody* r = b.get()) r->SetVelocity(v);
               },
               Vec3::zero(), 0.5f)
        .SetLink(gameObject());
    return -1.0f;
  }
  return 0.0f;
}

void Destructable::InvokePhysEvent(Vec3 hitDirection, float force) {
  // The flag is set before the event fires, so a handler or a touching neighbour that calls back
  // in returns here instead of looping.
  if (isHit) return;
  isHit = true;
  ++PlayCounters::destructablesHit;
  // The body is freed before the event, so a wired PhysicsThrow sets its velocities on a body that
  // is no longer kinematic.
  if (!isPassive && destructableType != DestructableType::Human) FreeBody();
  PhysicsEffect.Invoke(hitDirection, force);
}

void Destructable::FreeBody() {
  Rigidbody& b = body();
  b.SetIsKinematic(false);
  b.SetUseGravity(true);
  MakeSolid();
}

void Destructable::MakeSolid() {
  if (isPassive) return;
  if (auto* box = GetComponent<BoxCollider>()) box->SetIsTrigger(false);
}

void Destructable::PhysicsThrow(Vec3 /*dir*/, float force) {
  Transform* t = transform();
  Transform* parent = t->parent();
  Transform* grandparent = parent ? parent->parent() : nullptr;
  if (grandparent) {
    // Moves the object up three levels: in root/group/prop/object the grandparent is group, so
    // root becomes the new parent. A grandparent at the top passes null.
    t->SetParent(grandparent->parent(), true);
  } else {
    // Nothing two levels up: the level root keeps it with the level.
    LevelScript* level = LevelManager::_currentLevel.get();
    t->SetParent(level ? level->transform() : nullptr, true);
  }

  // The draws go in this order: forward, world forward, world up, then the spin's x, y, z.
  const float a = Random::Range(5.0f, 10.0f);
  const float b = Random::Range(2.0f, 8.0f);
  const float c = Random::Range(-3.0f, 10.0f);
  // forceSizeRatio blends between ignoring the force (0) and scaling fully with it (1). Force 3,
  // ratio 0.5 and multiplier 2 give (1 + 2 * 0.5) * 2 = 4; force 1 gives just the multiplier.
  const float k = (1.0f + (force - 1.0f) * forceSizeRatio) * forceMultiplier;
  Rigidbody& body_ = body();
  body_.SetVelocity((t->forward() * a + Vec3::forward() * b + Vec3::up() * c) * k);
  const float sx = Random::Range(-40.0f, 40.0f);
  const float sy = Random::Range(-40.0f, 40.0f);
  const float sz = Random::Range(-40.0f, 40.0f);
  body_.SetAngularVelocity(Vec3{sx, sy, sz});
}

// This component goes with its object, so nothing may use its members after the call.
void Destructable::DestroyObject() { Scene::Current()->DestroyImmediate(gameObject()); }

void Destructable::OnTriggerEnter(Collider* other) {
  if (!other) return;
  GameObject* go = other->gameObject();
  if (go->tag() == "Optimizer") {
    if (destructableType == DestructableType::AirConditioner || destructableType == DestructableType::Human ||
        destructableType == DestructableType::Passive) {
      gameObject()->SetActive(false);
      return;
    }
  }
  if (go->tag() == "Destructable") {
    // Bypasses Hit, so neither the size window nor a growth result applies. The direction points
    // from this object to the other one.
    if (Destructable* d = go->GetComponentInParent<Destructable>())
      d->InvokePhysEvent(d->transform()->position() - transform()->position(), 2.0f);
  }
}

void Destructable::OnTriggerExit(Collider* other) {
  if (!other || other->gameObject()->tag() != "Player") return;
  // Also covers an object whose isHit was loaded as true, which InvokePhysEvent would turn away
  // before freeing it.
  if (isHit && !isPassive && destructableType != DestructableType::Human) FreeBody();
}

CR_COMPONENT(Destructable) {
  r.Method("PhysicsThrow", &Destructable::PhysicsThrow);
  r.Method("DestroyObject", &Destructable::DestroyObject);
}

}  // namespace cr
