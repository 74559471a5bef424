// The settings file: whatever the file holds, opening it either takes every value or moves the
// file aside untouched; a store that was taken writes a file that reads back the same, and a
// value set afterwards survives a reopen.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz/FuzzWorld.h"
#include "platform/data/Settings.h"

using namespace cr;
using cr::fuzz::FuzzWorld;
namespace fs = std::filesystem;

namespace {

const fs::path& Dir() {
  static const fs::path dir = [] {
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "cr_fuzz_settings_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) FuzzWorld::Finding("settings folder", "mkdtemp failed");
    return fs::path(pattern);
  }();
  return dir;
}

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWorld::ShippedAssets();  // quiets the log
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(Dir())) fs::remove(e.path(), ec);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fs::path file = Dir() / "settings.json";
  FuzzWorld::WriteFile(file, bytes);

  if (!Settings::Open(Dir())) FuzzWorld::Finding("Settings::Open", "a usable folder was refused");
  if (fs::exists(Dir() / "settings.json.bad")) {
    if (fs::exists(file)) FuzzWorld::Finding("Settings::Open", "a damaged file was moved aside and is still there");
    if (Read(Dir() / "settings.json.bad") != bytes) FuzzWorld::Finding("Settings::Open", "the damaged file was changed");
  } else {
    // Taken: what it writes back reads back the same.
    if (!Settings::Save()) FuzzWorld::Finding("Settings::Save", "cannot write a taken store");
    const std::string written = Read(file);
    Settings::Close();
    if (!Settings::Open(Dir()) || fs::exists(Dir() / "settings.json.bad"))
      FuzzWorld::Finding("Settings::Open", "a file the store wrote is refused");
    Settings::Save();
    if (Read(file) != written) FuzzWorld::Finding("Settings::Save", "a reopened store writes other values");
  }
  const int before = Settings::GetInt("Level", -1);
  Settings::SetInt("Level", before == 7 ? 8 : 7);
  Settings::Close();
  Settings::Open(Dir());
  if (Settings::GetInt("Level", -1) != (before == 7 ? 8 : 7)) FuzzWorld::Finding("Settings", "a set value was lost");
  Settings::Close();
  return 0;
}
