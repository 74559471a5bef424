// The punched robot flying at 56 m/s into a street of 60 buildings (thirty a side, six floors, their
// faces 5 m from the middle of the road) on the shipped scene: the frames of its flight (median, worst), the share of them spent in physics,
// and the same bodies in bare Bullet. Every 30 frames the engine's Bullet world is copied into a
// plain btDiscreteDynamicsWorld (the same shapes, masses, poses, velocities, flags, filters and
// solver settings; no triggers, joints or game code) and stepped 6 times there; its median step
// stands beside the engine's own next 6 steps. Wall-clock times: the two take turns in one run, so
// a busy machine weighs on both alike.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "city/BuildingScript.h"
#include "ShippedGame.h"
#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "finale/Robot.h"
#include "player/GameControl.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/data/SceneLoader.h"
#include "platform/data/Settings.h"
#include "platform/data/Template.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace cr::bench {
namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The same bodies in a plain Bullet world. Shapes are shared with the engine's (Bullet allows it).
struct BareWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  int bodies = 0, statics = 0;

  explicit BareWorld(btDiscreteDynamicsWorld& from) {
    world.setGravity(from.getGravity());
    world.getSolverInfo() = from.getSolverInfo();
    world.getDispatchInfo().m_useContinuous = from.getDispatchInfo().m_useContinuous;
    const btCollisionObjectArray& all = from.getCollisionObjectArray();
    for (int i = 0; i < all.size(); ++i) {
      const btCollisionObject* o = all[i];
      if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) continue;  // a trigger
      const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
      const int group = proxy->m_collisionFilterGroup, mask = proxy->m_collisionFilterMask;
      if (const btRigidBody* rb = btRigidBody::upcast(o)) {
        const btScalar mass = rb->getInvMass() > 0 ? 1 / rb->getInvMass() : 0;
        btVector3 inertia(0, 0, 0);
        if (mass > 0) rb->getCollisionShape()->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, const_cast<btCollisionShape*>(rb->getCollisionShape()),
                                                   inertia);
        auto b = std::make_unique<btRigidBody>(ci);
        b->setWorldTransform(rb->getWorldTransform());
        b->setInterpolationWorldTransform(rb->getWorldTransform());
        b->setCollisionFlags(rb->getCollisionFlags());
        b->setFlags(rb->getFlags());
        b->setLinearVelocity(rb->getLinearVelocity());
        b->setAngularVelocity(rb->getAngularVelocity());
        b->setDamping(rb->getLinearDamping(), rb->getAngularDamping());
        b->setAngularFactor(rb->getAngularFactor());
        b->setFriction(rb->getFriction());
        b->setRestitution(rb->getRestitution());
        b->setCcdMotionThreshold(rb->getCcdMotionThreshold());
        b->setCcdSweptSphereRadius(rb->getCcdSweptSphereRadius());
        world.addRigidBody(b.get(), group, mask);
        b->setGravity(rb->getGravity());
        b->forceActivationState(rb->getActivationState());
        b->setDeactivationTime(rb->getDeactivationTime());
        objects.push_back(std::move(b));
        ++bodies;
      } else {
        auto s = std::make_unique<btCollisionObject>();
        s->setCollisionShape(const_cast<btCollisionShape*>(o->getCollisionShape()));
        s->setWorldTransform(o->getWorldTransform());
        s->setCollisionFlags(o->getCollisionFlags());
        s->setFriction(o->getFriction());
        s->setRestitution(o->getRestitution());
        world.addCollisionObject(s.get(), group, mask);
        s->forceActivationState(o->getActivationState());
        objects.push_back(std::move(s));
        ++statics;
      }
    }
  }
  ~BareWorld() {
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
};

// The shipped scene with its first level in play; the level's robot is the one punched.
struct Game : ShippedGame {
  Game() : ShippedGame("cr_robot_flight", 7) {
    engine->measureStages = true;  // physics time per frame
    Time::timeScale = 1.0f;
    engine->RunFrames(3);
  }
};

void BM_RobotThroughSixtyBuildings(benchmark::State& state) {
  Log::printLevel = LogLevel::Error;
  for (auto _ : state) {
    state.PauseTiming();
    Game game;
    LevelScript& level = *LevelManager::_currentLevel.get();
    Robot& robot = *level.enemyRobot.get();
    const Vec3 at = robot.transform()->position();
    auto building = LoadTemplate("templates/city/Building");
    int floors = 0;
    std::vector<BuildingScript*> buildings;
    // Both sides of the road, their faces 5 m from its middle: the robot's arms reach them.
    for (int row = 0; row < 30; ++row)
      for (int side = -1; side <= 1; side += 2) {
        GameObject* go = Instantiate(building, at + Vec3{25.0f * static_cast<float>(side), 0, 20.0f + 22.0f * static_cast<float>(row)},
                                     Quat::identity(), level.transform());
        auto* b = go->GetComponent<BuildingScript>();
        b->SetBuilding(6, 40, 20, false, 0);
        buildings.push_back(b);
        floors += 6;
      }
    game.engine->RunFrames(3);
    btDiscreteDynamicsWorld& bullet = game.scene->physics().impl().world;
    // The strongest punch, and the speed it reaches in the game's own finale (about 56 m/s) from the
    // start, so that the flight lasts through many buildings.
    robot.AddForceForDuration(GameControl::I()->minMaxMiniGameForce.y);
    game.engine->Tick(1.0f / 60.0f);
    for (Rigidbody* part : robot.puppet->GetBodies()) part->SetVelocity({0, 3, 56});
    state.ResumeTiming();

    std::vector<double> frames, physics, engineSteps, bareSteps;
    int bareBodies = 0, bareStatics = 0, checkpoints = 0;
    const int kFrames = 6 * 60;
    for (int f = 0; f < kFrames; ++f) {
      if (f % 30 == 10) {
        // Bare Bullet from this very state, then the engine's own next steps.
        state.PauseTiming();
        {
          BareWorld bare(bullet);
          bareBodies = std::max(bareBodies, bare.bodies);
          bareStatics = std::max(bareStatics, bare.statics);
          std::vector<double> steps;
          for (int s = 0; s < 6; ++s) {
            const auto t0 = Clock::now();
            bare.world.stepSimulation(0.02f, 0);
            steps.push_back(Ms(t0, Clock::now()));
          }
          bareSteps.push_back(Median(steps));
          ++checkpoints;
        }
        state.ResumeTiming();
        std::vector<double> steps;
        while (static_cast<int>(steps.size()) < 6 && f < kFrames) {
          const auto t0 = Clock::now();
          game.engine->Tick(1.0f / 60.0f);
          frames.push_back(Ms(t0, Clock::now()));
          physics.push_back(game.engine->physicsSecondsLastFrame() * 1e3);
          if (game.engine->fixedStepsLastFrame() > 0) steps.push_back(physics.back());
          ++f;
        }
        engineSteps.push_back(Median(steps));
        --f;
        continue;
      }
      const auto t0 = Clock::now();
      game.engine->Tick(1.0f / 60.0f);
      frames.push_back(Ms(t0, Clock::now()));
      physics.push_back(game.engine->physicsSecondsLastFrame() * 1e3);
    }
    int destroyed = 0;
    for (BuildingScript* b : buildings) destroyed += b->isDestroyed ? 1 : 0;
    double frameSum = 0, physicsSum = 0;
    for (double v : frames) frameSum += v;
    for (double v : physics) physicsSum += v;
    state.counters["buildings_smashed"] = destroyed;
    state.counters["floors"] = floors;
    state.counters["frame_median_ms"] = Median(frames);
    state.counters["frame_worst_ms"] = *std::max_element(frames.begin(), frames.end());
    state.counters["physics_share"] = physicsSum / frameSum;
    state.counters["engine_step_ms"] = Median(engineSteps);
    state.counters["bare_step_ms"] = Median(bareSteps);
    state.counters["engine_over_bare"] = Median(engineSteps) / std::max(1e-9, Median(bareSteps));
    state.counters["bare_bodies"] = bareBodies;
    state.counters["bare_statics"] = bareStatics;
    state.counters["checkpoints"] = checkpoints;
    state.PauseTiming();
    LevelManager::_currentLevel = {};
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RobotThroughSixtyBuildings)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cr::bench

BENCHMARK_MAIN();
