// A theme file: read it; an accepted one is rewritten by the sync (`cityrunner theme --sync`),
// which must read back and be a fixed point: a second sync changes no byte.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/FuzzWorld.h"
#include "themes/ThemeFile.h"

using namespace cr;
using cr::fuzz::FuzzWorld;

namespace {

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = FuzzWorld::ScratchAssets() / "fuzz" / "theme.json";
  FuzzWorld::WriteFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
  FuzzWorld::Shared(FuzzWorld::ScratchAssets());
  if (!FuzzWorld::Expect("ThemeFile::Read", [&] { ThemeFile::Read(file); })) return 0;
  if (!FuzzWorld::Expect("ThemeFile::Sync", [&] { ThemeFile::Sync(file); }))
    FuzzWorld::Finding("ThemeFile::Sync", "a theme that reads was refused by the sync");
  const std::string once = Read(file);
  if (!FuzzWorld::Expect("ThemeFile::Read", [&] { ThemeFile::Read(file); }))
    FuzzWorld::Finding("ThemeFile::Read", "a synced theme does not read back");
  ThemeFile::Sync(file);
  if (Read(file) != once) FuzzWorld::Finding("ThemeFile::Sync", "a second sync changed the file");
  return 0;
}
