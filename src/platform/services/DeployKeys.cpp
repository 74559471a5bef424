#include "platform/services/DeployKeys.h"

#include <cstdlib>
#include <fstream>

#include "platform/base/Log.h"
#include "platform/data/Assets.h"
#include "platform/services/EventLog.h"

namespace cr {

std::optional<std::string> DeployKeys::Find(const std::string& name, const char* envVar) {
  if (const char* value = std::getenv(envVar); value && *value) return std::string(value);
  const std::filesystem::path dir = EventLog::DataFolder();
  if (dir.empty()) return std::nullopt;
  const std::filesystem::path file = dir / "deploy.json";
  std::ifstream in(file);
  if (!in) return std::nullopt;
  try {
    Json doc = Json::parse(in);
    if (!doc.is_object()) throw std::runtime_error("expected an object");
    auto it = doc.find(name);
    if (it == doc.end()) return std::nullopt;
    if (!it->is_string()) throw std::runtime_error(name + ": expected a string");
    return it->get<std::string>();
  } catch (const std::exception& e) {
    // The message names the place, never the content.
    Log::Error("{}: cannot read the deployment keys ({})", file.string(),
               dynamic_cast<const Json::parse_error*>(&e) ? "not valid JSON" : e.what());
    return std::nullopt;
  }
}

}  // namespace cr
