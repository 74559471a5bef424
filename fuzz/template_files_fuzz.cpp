// Templates as files that name each other: the input is cut at lines "@@" into fuzz/a.json,
// fuzz/b.json, ... beside the shipped assets, so instances, overrides across files, cycles and
// missing files are all reachable. Loads fuzz/a, instantiates it and runs two frames.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzWorld.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"

using namespace cr;
using cr::fuzz::FuzzWorld;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWorld::WriteParts(data, size);
  FuzzWorld& world = FuzzWorld::Shared(FuzzWorld::ScratchAssets());
  std::shared_ptr<Template> t;
  if (FuzzWorld::Expect("LoadTemplate", [&] { t = LoadTemplate("fuzz/a"); })) {
    FuzzWorld::Expect("Instantiate", [&] { Instantiate(t); });
    world.Frames(2);
  }
  // A second file after the first: the cache must hold nothing half-made.
  FuzzWorld::Expect("LoadTemplate", [&] { t = LoadTemplate("fuzz/b"); });
  return 0;
}
