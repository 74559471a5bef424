#pragma once
// A hittable street object (car, truck, air-conditioner box, person, prop). A hit by something
// bigger than the kind's lower bound knocks it away: its body goes free (unless passive or a
// person) and PhysicsEffect fires once, for the wired throw, flip or fall. The hit's result is
// the player's growth: sizeAddition inside the window, 0 above it or for small kinds, -1 when a
// car or truck is too big for the player (it then stops within half a second).

#include "destructibles/DestructableType.h"
#include "platform/base/Event.h"
#include "platform/data/Reflect.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"

namespace cr {

class Collider;

class Destructable : public Component {
 public:
  bool isPassive = false;
  Ref<Rigidbody> rb;
  float sizeAddition = 0.0f;
  DestructableType destructableType = DestructableType::Car;
  Event<Vec3, float> PhysicsEffect;
  bool isHit = false;
  Vec2 minMaxSize;  // copied from the kind's record at start
  float forceMultiplier = 1.0f;
  float forceSizeRatio = 0.0f;  // 0..1

  void Reflect(FieldVisitor& v) override;
  void Validate() const override;
  // Weightless unless passive; the kind's size window.
  void Start() override;
  // The clean-up zone, and flying objects setting off others.
  void OnTriggerEnter(Collider* other) override;
  // A hit object the player leaves goes free.
  void OnTriggerExit(Collider* other) override;

  // The size test; returns the player's growth, or -1 for a crash.
  float Hit(Vec3 dir, float size);
  // Marks the object hit, frees its body and fires PhysicsEffect; once only.
  void InvokePhysEvent(Vec3 hitDirection, float force);
  // The standard throw along the object's forward, world forward and world up (dir is unused).
  void PhysicsThrow(Vec3 dir, float force);
  // Destroys the object at once.
  void DestroyObject();

 private:
  void FreeBody();
  // The box collider stops being a trigger (not for passive objects).
  void MakeSolid();
  Rigidbody& body() const;
};

}  // namespace cr
