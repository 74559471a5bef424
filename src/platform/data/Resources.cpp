/*
 * Loads templates by name from the resource folder and lists the names on offer there. A failed
 * load is logged and comes back as null, while a failed listing throws, so callers must handle the
 * two differently.
 */
#include "platform/data/Resources.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/base/Log.h"
#include "platform/data/Assets.h"
#include "platform/data/SceneDataError.h"

namespace cr {

std::shared_ptr<Template> Resources::Load(std::string_view path) {
  try {
    return LoadTemplate("Resources/" + std::string(path));
  } catch (const std::exception& e) {
    Log::Error("cannot load resource \"{}\": {}", path, e.what());
    return nullptr;
  }
}

std::vector<std::string> Resources::List(std::string_view folder) {
  namespace fs = std::filesystem;
  const fs::path dir = Assets::root() / "Resources" / fs::path(folder);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw SceneDataError(dir.string() + ": folder not found");
  std::vector<std::string> names;
  // An iteration error ends the loop through ec, and the check below then throws instead of
  // returning a short list.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() == ".json" && it->is_regular_file(ec)) names.push_back(p.stem().string());
  }
  if (ec) throw SceneDataError(dir.string() + ": cannot be listed: " + ec.message());
  // The sort is by text, so "Level10" comes before "Level2".
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace cr
