/*
 * Keeps one process-wide table of resolvers by kind, the hooks that empty their caches, and the
 * root folder. Resolve passes the JSON to the resolver of its kind, while ReadJson joins relative
 * paths to the root. Changing the root also runs the hooks, so assets from the old folder are not
 * reused.
 */
#include "platform/data/Assets.h"

#include <map>
#include <vector>

#include "platform/data/SceneDataError.h"

namespace cr {
namespace {
struct AssetState {
  std::map<std::string, Assets::Resolver, std::less<>> kinds;
  std::vector<std::function<void()>> clears;
  std::filesystem::path root = "assets";
};
// Constructed on the first call, so a kind can register during static initialisation whatever the
// order of the source files.
AssetState& S() {
  static AssetState s;
  return s;
}
}  // namespace

// Registering a kind again replaces its resolver.
void Assets::RegisterKind(const std::string& kind, Resolver resolver) { S().kinds[kind] = std::move(resolver); }

bool Assets::HasKind(std::string_view kind) { return S().kinds.find(kind) != S().kinds.end(); }

std::shared_ptr<void> Assets::Resolve(std::string_view kind, const Json& value) {
  auto it = S().kinds.find(kind);
  if (it == S().kinds.end()) throw SceneDataError("no asset kind \"" + std::string(kind) + "\"");
  return it->second(value);
}

const std::filesystem::path& Assets::root() { return S().root; }

void Assets::SetRoot(std::filesystem::path root) {
  // Kept absolute: callers join the root to names and hand the result on, and a relative root
  // would be joined a second time by ReadJson ("assets/assets/...").
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(root, ec);
  S().root = ec ? std::move(root) : absolute.lexically_normal();
  ClearCaches();
}

void Assets::ClearCaches() {
  for (auto& c : S().clears) c();
}

void Assets::OnClear(std::function<void()> clear) { S().clears.push_back(std::move(clear)); }

Json Assets::ReadJson(const std::filesystem::path& path) {
  std::filesystem::path full = path.is_absolute() ? path : S().root / path;
  return JsonReader::ReadFile(full);
}

}  // namespace cr
