// materials.json: read the library from the input, then look up every name it holds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzWorld.h"
#include "platform/kinds/Material.h"

using namespace cr;
using cr::fuzz::FuzzWorld;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = FuzzWorld::ScratchAssets() / "fuzz" / "materials.json";
  FuzzWorld::WriteFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
  FuzzWorld::Shared(FuzzWorld::ScratchAssets());
  // A library that fails to load ends the run here, so the loop below walks names only after a
  // successful load.
  if (!FuzzWorld::Expect("MaterialLibrary::Load", [&] { MaterialLibrary::Load(file); })) return 0;
  for (const std::string& name : MaterialLibrary::Names()) {
    std::shared_ptr<Material> m = MaterialLibrary::Get(name);
    // Storing the colour just read back under the same name runs both the getter and the setter on
    // each listed material.
    m->SetColor("_Color", m->GetColor("_Color"));
  }
  return 0;
}
