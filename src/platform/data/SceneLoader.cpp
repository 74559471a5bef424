/*
 * Compiles scene JSON into a template and builds it straight into the current scene, turning
 * exceptions into a logged message and a false result. The file and in-memory entry points share
 * one path and differ only in where the JSON comes from.
 */
#include "platform/data/SceneLoader.h"

#include <exception>

#include "platform/base/Log.h"
#include "platform/scene/Scene.h"
#include "platform/data/SceneDataError.h"
#include "platform/data/Builder.h"
#include "platform/data/TemplateCompiler.h"

namespace cr {
namespace {
void Load(const Json& doc, const std::string& file) {
  std::shared_ptr<Template> scene = TemplateCompiler(file, file).CompileScene(doc);
  scenedata::Builder b(*Scene::Current(), *scene);
  scenedata::Build(b, *Scene::Current(), {});
}
}  // namespace

Project LoadProject(const std::filesystem::path& assetsRoot) {
  Project p = Project::Load(assetsRoot / "project.json");
  Assets::SetRoot(assetsRoot);
  return p;
}

bool LoadSceneJson(const Json& doc, const std::string& source) {
  try {
    Load(doc, source);
    return true;
  } catch (const std::exception& e) {
    Log::Error("cannot load scene: {}", e.what());
    return false;
  }
}

bool LoadScene(const std::filesystem::path& file) {
  // The full path only names the file in messages; ReadJson gets the path as it was passed in.
  std::filesystem::path full = file.is_absolute() ? file : Assets::root() / file;
  try {
    Load(Assets::ReadJson(file), full.string());
    return true;
  } catch (const std::exception& e) {
    Log::Error("cannot load scene: {}", e.what());
    return false;
  }
}

}  // namespace cr
