#include "platform/physics/PhysicsWorld.h"

namespace cr {
PhysicsWorld::PhysicsWorld(const Project&) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::Step(float) {}
void PhysicsWorld::DispatchEvents() {}
}  // namespace cr
