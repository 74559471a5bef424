#include "platform/data/Resources.h"

#include <exception>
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

}  // namespace cr
