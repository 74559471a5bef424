// Templates and scene files read from memory: parse, compile, instantiate, run two frames. The
// shipped assets are the root, so instances, materials and controllers they name resolve.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzWorld.h"
#include "platform/data/JsonReader.h"
#include "platform/data/Template.h"
#include "platform/data/TemplateCompiler.h"

using namespace cr;
using cr::fuzz::FuzzWorld;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Json doc;
  if (!FuzzWorld::Expect("JsonReader::Parse", [&] { doc = JsonReader::Parse(text, "fuzz.json"); })) return 0;
  {
    FuzzWorld& world = FuzzWorld::Shared();
    std::shared_ptr<Template> t;
    if (FuzzWorld::Expect("CompileTemplate", [&] { t = CompileTemplate(doc, "fuzz.json"); })) {
      FuzzWorld::Expect("Instantiate", [&] { Instantiate(t); });
      world.Frames(2);
    }
  }
  {
    // The same text as a scene file, as LoadScene reads it.
    FuzzWorld& world = FuzzWorld::Shared();
    FuzzWorld::Expect("CompileScene", [&] {
      std::shared_ptr<Template> scene = TemplateCompiler("scene.json", "scene.json").CompileScene(doc);
      Instantiate(*scene);
    });
    world.Frames(2);
  }
  return 0;
}
