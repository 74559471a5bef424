#pragma once
// Shared assets named from scene data (materials, physic materials, sound clips, animator
// controllers, templates). Each kind registers a resolver that turns the field's JSON (usually
// a name string) into the shared asset; resolvers cache, so a name means one object everywhere.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/data/JsonReader.h"

namespace cr {

class Assets {
 public:
  // Throws SceneDataError (or std::invalid_argument) saying what is wrong with `value`.
  using Resolver = std::function<std::shared_ptr<void>(const Json& value)>;

  static void RegisterKind(const std::string& kind, Resolver resolver);
  static bool HasKind(std::string_view kind);
  static std::shared_ptr<void> Resolve(std::string_view kind, const Json& value);

  // The assets folder (holds project.json, scene.json, Resources/, templates/, ...); SetRoot
  // keeps it as an absolute path.
  static const std::filesystem::path& root();
  static void SetRoot(std::filesystem::path root);
  // Drops every cached asset of every kind (a new root, or a test that starts clean).
  static void ClearCaches();
  // Resolvers with caches register how to drop them.
  static void OnClear(std::function<void()> clear);

  // Reads a JSON file under the root (JsonReader); SceneDataError naming the file on failure.
  static Json ReadJson(const std::filesystem::path& relativeOrAbsolute);
};

}  // namespace cr
