// deploy.json in the data folder: whatever it holds, a key is found only when the file is a clean
// JSON object giving that key as a string, a refusal is one error line naming the file, and no
// line ever repeats the file's content (the keys are secrets).

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/FuzzWorld.h"
#include "platform/base/Log.h"
#include "platform/data/JsonReader.h"
#include "platform/data/Settings.h"
#include "platform/services/DeployKeys.h"

using namespace cr;
using cr::fuzz::FuzzWorld;
namespace fs = std::filesystem;

namespace {

const fs::path& Dir() {
  static const fs::path dir = [] {
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "cr_fuzz_deploy_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) FuzzWorld::Finding("deploy folder", "mkdtemp failed");
    ::unsetenv("CR_FUZZ_NO_SUCH_KEY");
    return fs::path(pattern);
  }();
  return dir;
}

// What the one JSON reader makes of the bytes: the document, or none when it refuses them.
std::optional<Json> Reference(std::string_view bytes) {
  try {
    return JsonReader::Parse(bytes, "deploy.json");
  } catch (const SceneDataError&) {
    return std::nullopt;
  }
}

// Whether `line` holds a run of 6 or more bytes of `bytes` that is not one of our own words.
bool Repeats(const std::string& line, std::string_view bytes, const std::string& allowed) {
  constexpr size_t kRun = 6;
  for (size_t i = 0; i + kRun <= bytes.size(); ++i) {
    const std::string_view run = bytes.substr(i, kRun);
    if (line.find(run) != std::string::npos && allowed.find(run) == std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWorld::ShippedAssets();  // quiets the log
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fs::path file = Dir() / "deploy.json";
  FuzzWorld::WriteFile(file, bytes);
  if (!Settings::Open(Dir())) FuzzWorld::Finding("Settings::Open", "a usable folder was refused");
  const std::optional<Json> doc = Reference(bytes);

  for (const std::string name : {"attributionDevKey", "androidAnalyticsApiKey"}) {
    LogCapture log;
    std::optional<std::string> found;
    try {
      found = DeployKeys::Find(name, "CR_FUZZ_NO_SUCH_KEY");
    } catch (const std::exception& e) {
      FuzzWorld::Finding("DeployKeys::Find threw", e.what());
    }
    const bool clean = doc && doc->is_object();
    const bool given = clean && doc->contains(name) && (*doc)[name].is_string();
    if (found && !given) FuzzWorld::Finding("DeployKeys::Find", "a key was taken from a file the reader refuses");
    if (given && found != (*doc)[name].get<std::string>())
      FuzzWorld::Finding("DeployKeys::Find", "a key given as a string was not returned as written");
    const bool refused = !clean || (doc->contains(name) && !given);
    if (refused && log.lines().size() != 1) FuzzWorld::Finding("DeployKeys::Find", "a refusal is not one log line");
    if (!refused && !log.lines().empty()) FuzzWorld::Finding("DeployKeys::Find", "a usable file was complained about");
    // Our own words: every line the reader can write, whole.
    const std::string reasons[] = {"not valid JSON", "expected an object", name + ": expected a string",
                                   "duplicate key \"", "nested deeper than 512 levels", "cannot be read"};
    std::string allowed;
    for (const std::string& why : reasons)
      allowed += file.string() + ": cannot read the deployment keys (" + why + ")\n";
    for (const LogLine& l : log.lines()) {
      if (!l.text.starts_with(file.string() + ": "))
        FuzzWorld::Finding("DeployKeys::Find", "the log line does not name the file");
      // A key given twice is named: a key's name, not its value.
      const std::string told = l.text.substr(0, l.text.find("(duplicate key \""));
      if (Repeats(told, bytes, allowed)) FuzzWorld::Finding("DeployKeys::Find", "the log repeats the file's content");
    }
  }
  Settings::Close();
  return 0;
}
