#pragma once
// The one reader of JSON files for scene data, assets, the project and the settings store. Keys
// keep their written order, and a key written twice in one object is an error (the loaders would
// otherwise silently keep one of the two values).

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace cr {

using Json = nlohmann::ordered_json;

class JsonReader {
 public:
  // Deeper arrays and objects are refused: printing or copying a value recurses once per level.
  static constexpr int kMaxNesting = 512;
  // Larger files are refused before they are read into memory.
  static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

  // Parses `text`; SceneDataError "source: not valid JSON: ...",
  // "source: duplicate key "k" in components[0].fields" or "source: nested deeper than 512 levels".
  static Json Parse(std::string_view text, const std::string& source);
  // Reads and parses a whole file; the file's path is the source in messages.
  static Json ReadFile(const std::filesystem::path& file);
};

}  // namespace cr
