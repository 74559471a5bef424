/*
 * Gives each test its own Scene and an Engine that steps it by a chosen number of frames or
 * seconds, at 1/60 s a frame unless told otherwise.
 */
#pragma once
// A headless scene with its engine, for tests: build objects in C++, then Tick or RunSeconds.

#include <gtest/gtest.h>

#include <memory>

#include "platform/scene/Engine.h"
#include "platform/data/Project.h"
#include "platform/base/Random.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace cr::test {

class SceneFixture : public ::testing::Test {
 protected:
  SceneFixture() : SceneFixture(MakeProject()) {}
  explicit SceneFixture(Project project) : scene_(std::make_unique<Scene>(std::move(project))), engine_(*scene_) {
    // A fixed seed gives every test the same random sequence, whatever ran before it.
    Random::InitState(1234);
  }

  static Project MakeProject() {
    Project p;
    // Layers are set by index, so the names must stay at these slots.
    p.layers[6] = "Ground";
    p.layers[7] = "Pullable";
    p.layers[8] = "Breakable";
    for (const char* t : {"Destructable", "Wall", "BrokenWall", "Optimizer", "Robot"}) p.tags.emplace_back(t);
    return p;
  }

  Scene& scene() { return *scene_; }
  GameObject* Create(const char* name, Transform* parent = nullptr) { return scene_->CreateObject(name, parent); }
  void Tick(int frames = 1, float dt = 1.0f / 60.0f) { engine_.RunFrames(frames, dt); }
  void RunSeconds(float s, float dt = 1.0f / 60.0f) { engine_.RunSeconds(s, dt); }

  // Declared before engine_, which is built from *scene_ and must be destroyed before it.
  std::unique_ptr<Scene> scene_;
  Engine engine_;
};

}  // namespace cr::test
