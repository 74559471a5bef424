// One physics step of the player while it climbs a side wall of a building in the shipped street
// (the whole city generated around it, with the game's hittable controller): the wall rays, the
// building's damage and the velocity. Only the player's step is timed; the world then steps
// (untimed) so the player really climbs and the building really sinks: a climber that makes no
// headway lets go of the wall. The player runs down the street as it climbs and passes the
// building in about a second, so every 30 steps it is put back where it started and the building's
// body upright (untimed).

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <filesystem>
#include <memory>

#include "SceneObjects.h"

#include "camera/CamFollow.h"
#include "city/BuildingGenerator.h"
#include "city/BuildingScript.h"
#include "core/GameManager.h"
#include "core/ObjectPooler.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/data/Assets.h"
#include "platform/data/Project.h"
#include "platform/data/Template.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "player/GameControl.h"
#include "player/PlayerMovement.h"

namespace cr::bench {
namespace {

void BM_ClimbingStep(benchmark::State& state) {
  Log::printLevel = LogLevel::Warning;
  Assets::SetRoot(std::filesystem::path(CR_SOURCE_DIR) / "assets");
  auto scene = std::make_unique<Scene>(Project::Load(Assets::root() / "project.json"));
  Engine engine(*scene);
  Random::InitState(7);
  AddHittableController(Assets::root());
  scene->CreateObject("CameraRig")->AddComponent<CamFollow>();
  GameControl* control = scene->CreateObject("GameControl")->AddComponent<GameControl>();
  GameObject* pooler = scene->CreateObject("Pooler");
  pooler->SetActive(false);
  auto fx = CompileTemplate(Json{{"name", "Effect"}}, "bench effect");
  pooler->AddComponent<ObjectPooler>()->Pools = {{ObjectType::ScaleUp, fx, 2}, {ObjectType::ScaleDown, fx, 2}};
  pooler->SetActive(true);
  GameObject* ground = scene->CreateObject("Ground");
  ground->SetLayer(LayerMask::NameToLayer("Ground"));
  ground->transform()->SetPosition({0, -0.5f, 150});
  ground->AddComponent<BoxCollider>()->SetSize({400, 1, 500});
  GameObject* street = Instantiate(LoadTemplate("templates/city/Street"));
  BuildingScript* target = nullptr;
  for (BuildingGenerator* g : street->GetComponentsInChildren<BuildingGenerator>()) {
    g->GenerateBuildings();
    for (auto& lot : g->buildings) {
      auto* b = lot ? lot->GetComponent<BuildingScript>() : nullptr;
      const Vec3 at = lot ? lot->transform()->position() : Vec3::zero();
      if (!target && b && at.x > 0 && at.x < 30 && at.z > 40 && b->floorCount >= 5) target = b;
    }
  }
  if (!target) {
    state.SkipWithError("no building to climb in the street");
    return;
  }
  const Vec3 lot = target->transform()->position();
  const float wallX = lot.x - target->buildingDimensions.x * 0.5f;
  PlayerMovement* p = Instantiate(LoadTemplate("templates/Player"), {wallX - 1.5f, 6, lot.z}, Quat::identity())
                          ->GetComponent<PlayerMovement>();
  engine.RunFrames(2, 0.02f);  // every start
  p->currentSize = p->targetSize = 2.0f;  // rays 2 long: the wall is 1.5 away
  GameManager::CanPlay = true;
  control->swerveOut = 1.0f;  // into the wall
  Time::deltaTime = Time::fixedDeltaTime;
  p->currentHorizontalSpeed = 1.0f;
  if (!p->CheckWall()) {
    state.SkipWithError("the wall is out of reach");
    return;
  }
  p->Climb();
  Transform* body = target->body();
  const Vec3 rest = body->localPosition();
  const Quat restRotation = body->localRotation();
  const Vec3 start = p->transform()->position();
  Rigidbody* rb = p->GetComponent<Rigidbody>();
  using Clock = std::chrono::steady_clock;
  int steps = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    p->FixedUpdate();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    scene->physics().Step(Time::fixedDeltaTime);
    scene->physics().DispatchEvents();
    if (p->currentState != moveState::climb) {
      const Vec3 at = p->transform()->position();
      const std::string why = "the player left the wall after " + std::to_string(steps) + " steps, at (" +
                              std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.z) + ")";
      state.SkipWithError(why.c_str());
      break;
    }
    if (++steps == 30) {
      body->SetLocalPosition(rest);
      body->SetLocalRotation(restRotation);
      p->transform()->SetPosition(start);
      rb->SetVelocity(Vec3::zero());
      if (!p->CheckWall()) {
        state.SkipWithError("the wall is out of reach after a reset");
        break;
      }
      p->Climb();
      steps = 0;
    }
  }
  state.counters["buildings"] = static_cast<double>(street->GetComponentsInChildren<BuildingScript>().size());
}
BENCHMARK(BM_ClimbingStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cr::bench

BENCHMARK_MAIN();
