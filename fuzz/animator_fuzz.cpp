// Animator controllers: parse one, run it on an object while every parameter is set, then play
// every state. Timing loops (zero-length states, exit times, self transitions) must end.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzWorld.h"
#include "platform/data/JsonReader.h"
#include "platform/kinds/Animator.h"

using namespace cr;
using cr::fuzz::FuzzWorld;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::shared_ptr<AnimatorController> controller;
  // A SceneDataError ends the input here, before any scene is touched; other standard exceptions
  // abort inside Expect.
  if (!FuzzWorld::Expect("AnimatorController::FromJson", [&] {
        controller = AnimatorController::FromJson(JsonReader::Parse(text, "animators/Fuzz.json"), "Fuzz",
                                                  "animators/Fuzz.json");
      }))
    return 0;
  FuzzWorld& world = FuzzWorld::Shared();
  GameObject* go = world.scene().CreateObject("Animated");
  // The controller is assigned before the batch ends, so the component is not left without one
  // when EndBatch runs.
  world.scene().BeginBatch();
  Animator* animator = go->AddComponent<Animator>();
  animator->controller = controller;
  world.scene().EndBatch();
  world.Frames(2);
  // No frame runs between these calls, so the next one sees all the parameters set together.
  for (const AnimatorController::Parameter& p : controller->parameters()) {
    switch (p.type) {
      case AnimatorParameterType::Trigger: animator->SetTrigger(p.name); break;
      case AnimatorParameterType::Int: animator->SetInteger(p.name, 1); break;
      case AnimatorParameterType::Float: animator->SetFloat(p.name, 1.0f); break;
      case AnimatorParameterType::Bool: animator->SetBool(p.name, true); break;
    }
  }
  world.Frames(20);
  // Play reaches states that no transition leads to. A controller with 5 states runs 2 + 20 + 5 ×
  // 2 = 32 frames in all, so the work grows with the state count.
  for (const AnimatorController::State& s : controller->states()) {
    animator->Play(s.name);
    world.Frames(2);
  }
  return 0;
}
