// One physics step of the player while it climbs a side wall of a building in the shipped street
// (the whole city generated around it): the wall rays, the building's damage and the velocity.
// Every 200 steps the building's body is put back upright (untimed) so the climb can go on for ever.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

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
  int steps = 0;
  for (auto _ : state) {
    p->FixedUpdate();
    // 200 steps tilt the body about 5 degrees and sink it 0.4: still a wall to climb.
    if (++steps == 200) {
      state.PauseTiming();
      body->SetLocalPosition(rest);
      body->SetLocalRotation(restRotation);
      p->recalculateAxes();
      steps = 0;
      state.ResumeTiming();
    }
  }
  if (p->currentState != moveState::climb) state.SkipWithError("the player left the wall");
  state.counters["buildings"] = static_cast<double>(street->GetComponentsInChildren<BuildingScript>().size());
}
BENCHMARK(BM_ClimbingStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cr::bench

BENCHMARK_MAIN();
