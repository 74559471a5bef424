// Data assets as files that name each other (cut at lines "@@" into fuzz/a.json, fuzz/b.json,
// ...): load fuzz/a as any type, then as the fuzzing type FzAsset.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzWorld.h"
#include "fuzz/FzAsset.h"
#include "platform/data/DataAsset.h"

using namespace cr;
using cr::fuzz::FuzzWorld;
using cr::fuzz::FzAsset;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWorld::WriteParts(data, size);
  FuzzWorld::Shared(FuzzWorld::ScratchAssets());
  FuzzWorld::Expect("DataAsset::Load", [&] { DataAsset::Load("fuzz/a"); });
  FuzzWorld::Expect("DataAsset::Load<FzAsset>", [&] { DataAsset::Load<FzAsset>("fuzz/b"); });
  return 0;
}
