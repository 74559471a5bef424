#pragma once
// One physics world per scene (filled in by the physics layer).

namespace cr {

class Project;

class PhysicsWorld {
 public:
  explicit PhysicsWorld(const Project& project);
  ~PhysicsWorld();
  // Moves static colliders and kinematic bodies to their transforms, steps the simulation and
  // writes dynamic bodies back.
  void Step(float dt);
  // Trigger enter/exit and collision enter of the last step, to the components.
  void DispatchEvents();
};

}  // namespace cr
