#pragma once
// One Bullet world per scene. Components register themselves (Rigidbody, the colliders, the ragdoll
// puppet); the engine calls Step and DispatchEvents once per fixed step.

#include <memory>

#include "platform/base/Math.h"
#include "platform/data/Project.h"

namespace cr {

class Collider;
struct RaycastHit;
enum class QueryTriggers;

class PhysicsWorld {
 public:
  // Gravity and solver iterations come from the project.
  explicit PhysicsWorld(const Project& project);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Moves static colliders and kinematic bodies to their transforms, steps the simulation exactly
  // dt seconds (one Bullet step, no interpolation) and writes dynamic bodies back.
  void Step(float dt);
  // Trigger enter/exit and collision enter of the last step, to the components.
  void DispatchEvents();

  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit, LayerMask mask,
               QueryTriggers triggers);
  int OverlapSphere(Vec3 centre, float radius, Collider** results, int size, LayerMask mask,
                    QueryTriggers triggers);

  Vec3 gravity() const;
  void SetGravity(Vec3 value);

  // Counts for tests and benchmarks.
  struct Stats {
    int dynamicBodies = 0;
    int kinematicBodies = 0;
    int staticColliders = 0;
    int awakeBodies = 0;
    int contactPairs = 0;  // touching collider pairs after the last step, triggers included
  };
  Stats stats() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace cr
