#include "platform/data/Resources.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/base/Log.h"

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
  const fs::path dir = Assets::root() / "Resources" / fs::path(std::string(folder));
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw std::runtime_error("folder not found: " + dir.string());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  if (ec) throw std::runtime_error("cannot list " + dir.string() + ": " + ec.message());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace cr
