#pragma once
// Keys supplied by the deployment: an environment variable, else deploy.json in the data folder
// ({"attributionDevKey": "...", "androidAnalyticsApiKey": "..."}). Values are never logged.

#include <optional>
#include <string>

namespace cr {

class DeployKeys {
 public:
  // The key `name` from the environment variable `envVar`, else from deploy.json; none when
  // neither has it (a broken deploy.json is logged by file name and counts as absent).
  static std::optional<std::string> Find(const std::string& name, const char* envVar);
};

}  // namespace cr
