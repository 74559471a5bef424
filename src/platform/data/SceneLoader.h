#pragma once
// Loading the project settings and the main scene from the assets folder.

#include <filesystem>
#include <string>

#include "platform/data/Assets.h"
#include "platform/data/Project.h"

namespace cr {

// Reads <assetsRoot>/project.json and makes assetsRoot the root of every asset path. Throws
// SceneDataError when the project file is missing or bad (the root is then left as it was).
Project LoadProject(const std::filesystem::path& assetsRoot);

// Creates the objects of a scene file (an array of root nodes, or one node) in the current scene,
// at their stored placement, and wakes them together. On bad data logs why, leaves nothing of the
// file in the scene and returns false. `file` is under the assets root unless absolute.
bool LoadScene(const std::filesystem::path& file = "scene.json");
// The same for scene JSON held in memory; `source` names it in messages.
bool LoadSceneJson(const Json& doc, const std::string& source);

}  // namespace cr
