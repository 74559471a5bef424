#include "platform/services/DeployKeys.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/base/Log.h"
#include "platform/data/JsonReader.h"
#include "platform/services/EventLog.h"

namespace cr {

std::optional<std::string> DeployKeys::Find(const std::string& name, const char* envVar) {
  if (const char* value = std::getenv(envVar); value && *value) return std::string(value);
  const std::filesystem::path dir = EventLog::DataFolder();
  if (dir.empty()) return std::nullopt;
  const std::filesystem::path file = dir / "deploy.json";
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  try {
    // The one reader: a key given twice is refused rather than one of its values picked.
    const Json doc = JsonReader::ReadFile(file);
    if (!doc.is_object()) throw std::runtime_error("expected an object");
    auto it = doc.find(name);
    if (it == doc.end()) return std::nullopt;
    if (!it->is_string()) throw std::runtime_error(name + ": expected a string");
    return it->get<std::string>();
  } catch (const std::exception& e) {
    // The message names the place and the fault, never the content: the parser's own words
    // quote what it read.
    std::string why = e.what();
    if (why.starts_with(file.string() + ": ")) why.erase(0, file.string().size() + 2);
    if (why.starts_with("not valid JSON")) why = "not valid JSON";
    Log::Error("{}: cannot read the deployment keys ({})", file.string(), why);
    return std::nullopt;
  }
}

}  // namespace cr
