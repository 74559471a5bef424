// The pull step with 50 people being pulled towards a moving player: time per frame update and
// heap allocations once warm.

#include <benchmark/benchmark.h>

#include "AllocCounter.h"
#include "platform/data/Project.h"
#include "platform/kinds/Animator.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "player/HumanController.h"
#include "player/PullObjectsInRadius.h"

namespace {

using namespace cr;

// The indices are the layer numbers used below: people start on 7, which the mask 1u << 7 selects,
// and the puller finds layer 9 through its name "Pulled".
Project MakeProject() {
  Project p;
  p.layers[7] = "Pullable";
  p.layers[9] = "Pulled";
  return p;
}

void BM_PullStep50(benchmark::State& state) {
  Scene scene(MakeProject());
  GameObject* player = scene.CreateObject("Player");
  auto* body = player->AddComponent<Rigidbody>();
  body->SetUseGravity(false);
  body->SetVelocity({0, 0, 12});
  auto* puller = player->AddComponent<PullObjectsInRadius>();
  puller->centerTransform = player->transform();
  puller->centerRb = body;
  puller->velChangeCurve = AnimationCurve::Linear(0, 0, 1, 1);
  puller->hitLayerMask = LayerMask{1u << 7};
  puller->pulledLayerName = "Pulled";
  puller->OnEnable();
  std::vector<GameObject*> people;
  for (int i = 0; i < 50; ++i) {
    GameObject* go = scene.CreateObject("Person");
    go->SetLayer(7);
    // A grid of ten columns and five rows, 3 apart: x runs from -15 to 12 and z from 5 to 17.
    // Person 49 stands at (12, 0, 17).
    go->transform()->SetPosition({static_cast<float>(i % 10) * 3.0f - 15.0f, 0, static_cast<float>(i / 10) * 3.0f + 5.0f});
    auto* rb = go->AddComponent<Rigidbody>();
    go->AddComponent<SphereCollider>()->SetIsTrigger(true);
    auto* anim = go->AddComponent<Animator>();
    auto* h = go->AddComponent<HumanController>();
    h->anim = anim;
    h->rb = rb;
    people.push_back(go);
  }
  // Fills pulledTransforms before timing starts. A count other than 50 would measure a different
  // load, so it fails the run instead of giving a figure.
  puller->ScanObjects();
  if (puller->pulledTransforms.size() != 50) state.SkipWithError("scan did not find 50 people");
  Time::deltaTime = 1e-6f;  // keep them out at their distances for the whole run
  // One untimed step, so that first-use allocations stay out of the count.
  puller->Update();
  long long allocs = 0;
  for (auto _ : state) {
    // Opened anew in each iteration and read straight after Update, so only that call's
    // allocations are added.
    cr::bench::AllocScope scope;
    puller->Update();
    allocs += scope.count();
  }
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PullStep50);

}  // namespace

BENCHMARK_MAIN();
