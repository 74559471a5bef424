#pragma once
// The one reader of JSON files for scene data, assets, the project and the settings store. Keys
// keep their written order, and a key written twice in one object is an error (the loaders would
// otherwise silently keep one of the two values).

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace cr {

using Json = nlohmann::ordered_json;

class JsonReader {
 public:
  // Parses `text`; SceneDataError "source: not valid JSON: ..." or
  // "source: duplicate key "k" in components[0].fields".
  static Json Parse(std::string_view text, const std::string& source);
  // Reads and parses a whole file; the file's path is the source in messages.
  static Json ReadFile(const std::filesystem::path& file);
};

}  // namespace cr
