#pragma once
// Scenes for the physics tests: boxes, spheres and bodies built in a line of C++, and a component
// that writes down every contact callback its object receives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneFixture.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace cr::test {

// Writes "Enter:Other", "Exit:Other", "Hit:Other" for the callbacks it receives.
class ContactLog final : public Component {
 public:
  std::vector<std::string> events;
  std::vector<Collision> hits;
  void OnTriggerEnter(Collider* other) override { events.push_back("Enter:" + other->name()); }
  void OnTriggerExit(Collider* other) override { events.push_back("Exit:" + other->name()); }
  void OnCollisionEnter(const Collision& c) override {
    events.push_back("Hit:" + c.collider->name());
    hits.push_back(c);
  }
};

class PhysicsFixture : public SceneFixture {
 protected:
  using SceneFixture::SceneFixture;
  GameObject* Box(const char* name, Vec3 pos, Vec3 size = {1, 1, 1}, Transform* parent = nullptr) {
    GameObject* go = Create(name, parent);
    go->transform()->SetPosition(pos);
    go->AddComponent<BoxCollider>()->SetSize(size);
    return go;
  }
  GameObject* Ball(const char* name, Vec3 pos, float radius = 0.5f) {
    GameObject* go = Create(name);
    go->transform()->SetPosition(pos);
    go->AddComponent<SphereCollider>()->SetRadius(radius);
    return go;
  }
  static Rigidbody* Body(GameObject* go, float mass = 1.0f, bool kinematic = false) {
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetMass(mass);
    rb->SetIsKinematic(kinematic);
    return rb;
  }
  static ContactLog* Log(GameObject* go) { return go->AddComponent<ContactLog>(); }
  // A wide static floor whose top face is at y = 0.
  GameObject* Ground(const char* name = "Ground") { return Box(name, {0, -0.5f, 0}, {100, 1, 100}); }
  // One physics step of Time::fixedDeltaTime, with its events, outside the frame loop.
  void Step() {
    scene().physics().Step(Time::fixedDeltaTime);
    scene().physics().DispatchEvents();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  PhysicsWorld& world() { return scene().physics(); }
  // Frames of 1/60 s until one of them ran a physics step (not every frame does at 0.02 s steps).
  void TickStep() {
    do Tick();
    while (engine_.fixedStepsLastFrame() == 0);
  }
};

}  // namespace cr::test
