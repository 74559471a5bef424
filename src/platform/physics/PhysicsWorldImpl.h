#pragma once
// The Bullet side of the physics layer; included only by the physics sources. The world owns the
// Bullet objects and four parts: the body registry, the transform sync, the contact events and the
// queries.

#include <btBulletDynamicsCommon.h>

#include "platform/base/Math.h"
#include "platform/physics/BodyRegistry.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/ContactEvents.h"
#include "platform/physics/PairCache.h"
#include "platform/physics/PairFilter.h"
#include "platform/physics/PhysicsQueries.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PreparedSolver.h"
#include "platform/physics/TransformSync.h"

namespace cr {

class Project;
class Transform;

struct PhysicsWorld::Impl {
  explicit Impl(const Project& project);
  ~Impl();

  void Step(float dt);
  // Pose of the body's object (position and rotation, no scale).
  static btTransform ObjectPose(const Transform& t);
  // Bullet mask for a layer: the project's collision row.
  uint32_t FilterMask(int layer) const;

  const Project& project;
  physics::PairFilter filter;  // before the world: the broadphase calls it
  btDefaultCollisionConfiguration config;
  physics::Dispatcher dispatcher;
  physics::PairCache pairs;  // before the broadphase, which uses it
  physics::Broadphase broadphase{&pairs};
  physics::PreparedSolver solver;
  physics::BulletWorld world;
  Vec3 gravity;
  bool destroying = false;
  btAlignedObjectArray<const btDbvtNode*> nodeStack;  // for tree walks that must not allocate
  int islandRoom = 0;  // objects the island finder has room for

  physics::BodyRegistry registry;
  physics::TransformSync sync;
  physics::ContactEvents contacts;
  physics::PhysicsQueries queries;
};

}  // namespace cr
