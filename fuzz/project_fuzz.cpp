// project.json: parse it; when accepted, run the shipped scene under it for a few frames
// (layers, collision rows, step length and gravity all reach the physics world).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzWorld.h"
#include "platform/data/SceneLoader.h"

using namespace cr;
using cr::fuzz::FuzzWorld;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Project project;
  if (!FuzzWorld::Expect("Project::FromJsonText", [&] { project = Project::FromJsonText(text, "project.json"); }))
    return 0;
  FuzzWorld world(FuzzWorld::ShippedAssets(), project);
  LoadScene("scene.json");
  world.Frames(3);
  return 0;
}
