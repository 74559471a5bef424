#pragma once
// Bullet's discrete world with a constant-time body removal: it remembers where each moving body
// sits in its list instead of searching the list (switching one body off was linear in the world).
// It also tells the pair filter when a query comes from a continuous-collision sweep, and looks
// for kinematic bodies among the moving bodies only, not among every static and trigger; nor does
// its step refresh the bounds of what it does not move (a level's awake kinematic floors).
// Its dispatcher keeps room for its manifold list.

#include <btBulletDynamicsCommon.h>

namespace cr::physics {

class BulletWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  using btDiscreteDynamicsWorld::addRigidBody;
  void addRigidBody(btRigidBody* body, int group, int mask) override;
  void removeRigidBody(btRigidBody* body) override;

  // Room in the world's object lists for this many objects, moving bodies among them.
  void ReserveObjects(int objects, int moving) {
    m_collisionObjects.reserve(objects);
    m_nonStaticRigidBodies.reserve(moving);
  }

  // Set, the next object added comes in with the bounds and the tree leaf that its first bounds
  // update would give it, which then finds them unchanged (no leaf taken out and put back).
  void addCollisionObject(btCollisionObject* o, int group, int mask) override;
  // The step's bounds update, of what Bullet moves: awake dynamic bodies. Kinematic bodies and
  // triggers move only when we move them, and get their bounds then.
  void updateAabbs() override;
  bool widenNext = false;
  // The bounds a bounds update gives an object that is not a moving dynamic body: its shape's,
  // widened by the contact threshold.
  static void StepBounds(const btCollisionObject& o, btVector3& lo, btVector3& hi);

  // True while Bullet sweeps fast bodies for continuous collision (the pair filter asks then too).
  static bool sweeping;

 protected:
  void integrateTransforms(btScalar timeStep) override;
  void createPredictiveContacts(btScalar timeStep) override;
  void saveKinematicState(btScalar timeStep) override;
};

// Bullet's broadphase; asked to, it puts the next object straight into its resting tree (a new
// level's statics, which Bullet's staging would move there after a few steps unmoved), instead
// of into the moving tree to be taken out again at once.
class Broadphase final : public btDbvtBroadphase {
 public:
  using btDbvtBroadphase::btDbvtBroadphase;
  btBroadphaseProxy* createProxy(const btVector3& lo, const btVector3& hi, int shapeType, void* user, int group, int mask,
                                 btDispatcher* dispatcher) override;
  bool restNext = false;  // honoured while pair queries are deferred (a batch finds the pairs)
};

// Bullet's dispatcher with room in its list of manifolds, which otherwise doubles in a step.
class Dispatcher final : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  void ReserveManifolds(int manifolds) { m_manifoldsPtr.reserve(manifolds); }
};

}  // namespace cr::physics
