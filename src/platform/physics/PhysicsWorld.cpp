#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "platform/base/Log.h"
#include "platform/data/Project.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/Rigidbody.h"

namespace cr {
using namespace physics;

namespace {

// Pools sized for the city's busiest moment (thousands of debris contacts), so that a step or a
// query never falls back to the heap.
constexpr int kManifoldPool = 16384;
constexpr int kAlgorithmPool = 16384;
// Bodies that may enter Bullet in play on top of a level's own: floor pieces let go of, pooled
// effects. A bot's busiest level has about 560 dynamic bodies at once (its robot through the
// floors of four or five tall end buildings).
constexpr int kPlayBodies = 768;

btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar AverageBounciness(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

btDefaultCollisionConstructionInfo ConstructionInfo() {
  btDefaultCollisionConstructionInfo ci;
  ci.m_defaultMaxPersistentManifoldPoolSize = kManifoldPool;
  ci.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPool;
  return ci;
}

// The physics hooks of the scene layer: moved transforms and changed layers reach the world of
// their scene.
void OnTransformChanged(Transform& t) {
  if (Scene* scene = t.scene()) scene->physics().impl().sync.Moved(t);
}
void OnLayerChanged(GameObject& go) {
  if (Scene* scene = go.scene()) scene->physics().impl().registry.LayerChanged(go);
}

// The children of a compound body keep their own layers against what they meet.
bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
  const auto* a = static_cast<const ColliderState*>(s0->getUserPointer());
  const auto* b = static_cast<const ColliderState*>(s1->getUserPointer());
  if (!a || !b || !a->world || !b->world) return true;
  return (a->world->FilterMask(a->layer) & (1u << b->layer)) && (b->world->FilterMask(b->layer) & (1u << a->layer));
}

// The world being stepped, for the near callback.
PhysicsWorld::Impl* g_stepping = nullptr;

// Trigger pairs only need to know whether they overlap: no collision algorithm, no manifold.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if ((o0->getUserIndex2() | o1->getUserIndex2()) != 0 && g_stepping) {
    if (dispatcher.needsCollision(o0, o1)) g_stepping->contacts.TriggerPair(o0, o1);
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

PhysicsWorld::Impl::Impl(const Project& p)
    : project(p),
      config(ConstructionInfo()),
      dispatcher(&config),
      world(&dispatcher, &broadphase, &solver, &config),
      gravity(p.gravity),
      registry(*this),
      sync(*this),
      contacts(*this),
      queries(*this) {
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  dispatcher.setNearCallback(&NearCallback);
  world.setGravity(ToBt(gravity));
  world.getSolverInfo().m_numIterations = std::max(1, p.solverIterations);
  // Sleeping and static objects keep their bounds; we refresh them when we move them.
  world.setForceUpdateAllAabbs(false);
  gCalculateCombinedFrictionCallback = &AverageFriction;
  gCalculateCombinedRestitutionCallback = &AverageBounciness;
  gCompoundChildShapePairCallback = &ChildPairAllowed;
  gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
  Transform::onWatchedChange = &OnTransformChanged;
  GameObject::onLayerChanged = &OnLayerChanged;
  nodeStack.reserve(256);
  // The manifold list holds at most what the manifold pool serves.
  dispatcher.ReserveManifolds(kManifoldPool);
  // Bullet grows its ray stack on first use; grow it now, not in a query.
  for (int i = 0; i < broadphase.m_rayTestStacks.size(); ++i) broadphase.m_rayTestStacks[i].reserve(512);
  // And the stack of its tree-against-tree walks (a moved proxy's new pairs), deep in a busy city.
  for (btDbvt& set : broadphase.m_sets) set.m_stkStack.reserve(4096);
}

PhysicsWorld::Impl::~Impl() {
  // Components outlive the world only if a scene is torn down oddly; cut them loose cleanly.
  destroying = true;
  ++contacts.quietRemovals;
  registry.Clear();
}

uint32_t PhysicsWorld::Impl::FilterMask(int layer) const {
  return project.collisionMasks[static_cast<size_t>(layer)];
}

btTransform PhysicsWorld::Impl::ObjectPose(const Transform& t) {
  return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

void PhysicsWorld::Impl::Step(float dt) {
  registry.Flush();
  // The island finder keeps one entry per object: room for a quarter more than the level brought
  // in, given in the step that brought it, so objects added in play do not grow it. Memory for
  // the debris of play is set aside in the same step.
  if (const int objects = world.getNumCollisionObjects(); objects > islandRoom) {
    islandRoom = objects + objects / 4 + 256;
    world.getSimulationIslandManager()->getUnionFind().allocate(islandRoom);
    registry.ReservePlayRoom(kPlayBodies);
    world.ReserveObjects(objects + kPlayBodies, world.getNonStaticRigidBodies().size() + kPlayBodies);
    // Pairs: a busy level peaks near one and a half per object (a grown player over a pile), its
    // trigger pairs near one per object.
    pairs.Reserve(2 * (objects + kPlayBodies));
    contacts.ReserveTriggerPairs(static_cast<size_t>(objects + kPlayBodies));
  }
  sync.BeforeStep();
  contacts.BeginStep();
  g_stepping = this;
  world.stepSimulation(dt, 0);
  g_stepping = nullptr;
  registry.ProjectJoints();
  contacts.CollectPairs();
  sync.AfterStep(dt);
}

// --- the public face ---------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(const Project& project) : impl_(std::make_unique<Impl>(project)) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::Step(float dt) { impl_->Step(dt); }
void PhysicsWorld::DispatchEvents() { impl_->contacts.DispatchEvents(); }

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit, LayerMask mask,
                           QueryTriggers triggers) {
  return impl_->queries.Raycast(origin, direction, maxDistance, hit, mask, triggers);
}

int PhysicsWorld::OverlapSphere(Vec3 centre, float radius, Collider** results, int size, LayerMask mask,
                                QueryTriggers triggers) {
  return impl_->queries.OverlapSphere(centre, radius, results, size, mask, triggers);
}

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(Vec3 value) {
  if (!value.IsFinite()) {
    Log::Error("Physics.SetGravity: gravity ({}, {}, {}) is not finite; it stays ({}, {}, {})", value.x, value.y, value.z,
               impl_->gravity.x, impl_->gravity.y, impl_->gravity.z);
    return;
  }
  impl_->gravity = value;
  impl_->world.setGravity(ToBt(value));
  for (BodyState* b : impl_->registry.dynamics)
    if (b->inBullet && b->rb->useGravity()) {
      b->body->setGravity(ToBt(value));
      b->body->activate(true);
    }
}

PhysicsWorld::Stats PhysicsWorld::stats() const {
  Stats s;
  s.dynamicBodies = static_cast<int>(impl_->registry.dynamics.size());
  s.kinematicBodies = static_cast<int>(impl_->registry.kinematics.size() + impl_->registry.dormant.size());
  s.staticColliders = static_cast<int>(impl_->registry.statics.size());
  for (BodyState* b : impl_->registry.dynamics)
    if (b->inBullet && b->body->isActive()) ++s.awakeBodies;
  s.contactPairs = impl_->contacts.TouchingPairs();
  return s;
}

}  // namespace cr
