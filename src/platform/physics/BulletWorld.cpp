#include "platform/physics/BulletWorld.h"

namespace cr::physics {

// The list index rides in the body's third user index, which nothing else uses.
void BulletWorld::addRigidBody(btRigidBody* body, int group, int mask) {
  btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
  const int last = m_nonStaticRigidBodies.size() - 1;
  body->setUserIndex3(last >= 0 && m_nonStaticRigidBodies[last] == body ? last : -1);
}

void BulletWorld::removeRigidBody(btRigidBody* body) {
  const int i = body->getUserIndex3();
  const int last = m_nonStaticRigidBodies.size() - 1;
  if (i >= 0 && i <= last && m_nonStaticRigidBodies[i] == body) {
    m_nonStaticRigidBodies[i] = m_nonStaticRigidBodies[last];
    m_nonStaticRigidBodies[i]->setUserIndex3(i);
    m_nonStaticRigidBodies.pop_back();
  } else {
    m_nonStaticRigidBodies.remove(body);
  }
  body->setUserIndex3(-1);
  btCollisionWorld::removeCollisionObject(body);
}

void BulletWorld::StepBounds(const btCollisionObject& o, btVector3& lo, btVector3& hi) {
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  lo -= threshold;
  hi += threshold;
}

void BulletWorld::addCollisionObject(btCollisionObject* o, int group, int mask) {
  auto* bp = static_cast<btDbvtBroadphase*>(getBroadphase());
  if (!widenNext || bp->getVelocityPrediction() != 0) {
    widenNext = false;
    btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
    return;
  }
  widenNext = false;
  // Bullet's own, but with the bounds its first update would give (and the leaf that update would
  // grow to: those bounds and the tree's margin).
  o->setWorldArrayIndex(m_collisionObjects.size());
  m_collisionObjects.push_back(o);
  btVector3 lo, hi;
  StepBounds(*o, lo, hi);
  const btVector3 margin(gDbvtMargin, gDbvtMargin, gDbvtMargin);
  btBroadphaseProxy* h =
      bp->createProxy(lo - margin, hi + margin, o->getCollisionShape()->getShapeType(), o, group, mask, m_dispatcher1);
  h->m_aabbMin = lo;
  h->m_aabbMax = hi;
  o->setBroadphaseHandle(h);
}

void BulletWorld::updateAabbs() {
  // Bullet's own walk refreshes every awake object: a kinematic body or trigger left where it was
  // would be taken out of the resting tree and put back each step.
  for (int i = 0; i < m_collisionObjects.size(); ++i) {
    btCollisionObject* o = m_collisionObjects[i];
    if (o->isActive() && !o->isStaticOrKinematicObject()) updateSingleAabb(o);
  }
}

bool BulletWorld::sweeping = false;

btBroadphaseProxy* Broadphase::createProxy(const btVector3& lo, const btVector3& hi, int shapeType, void* user, int group,
                                           int mask, btDispatcher* dispatcher) {
  if (!restNext || !m_deferedcollide) {
    restNext = false;
    return btDbvtBroadphase::createProxy(lo, hi, shapeType, user, group, mask, dispatcher);
  }
  restNext = false;
  // Bullet's own, with the leaf in the resting tree and the proxy at the head of its list.
  auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16)) btDbvtProxy(lo, hi, user, group, mask);
  proxy->stage = STAGECOUNT;
  proxy->m_uniqueId = ++m_gid;
  proxy->leaf = m_sets[1].insert(btDbvtVolume::FromMM(lo, hi), proxy);
  btDbvtProxy*& head = m_stageRoots[STAGECOUNT];
  proxy->links[0] = nullptr;
  proxy->links[1] = head;
  if (head) head->links[0] = proxy;
  head = proxy;
  return proxy;
}

void BulletWorld::integrateTransforms(btScalar timeStep) {
  sweeping = true;
  btDiscreteDynamicsWorld::integrateTransforms(timeStep);
  sweeping = false;
}

void BulletWorld::createPredictiveContacts(btScalar timeStep) {
  sweeping = true;
  btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
  sweeping = false;
}

void BulletWorld::saveKinematicState(btScalar timeStep) {
  // Every body of ours joins as dynamic or kinematic, never static, so each kinematic one is in
  // this list; the statics and triggers that make up most of a level are not.
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) body->saveKinematicState(timeStep);
  }
}

}  // namespace cr::physics
