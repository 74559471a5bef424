#pragma once
// Theme assets on disk: reading a theme file through the theme's field list, the "theme" asset
// kind that scene data names themes by, and the in-place rewrite of a file's derived sky and fog
// entries (`cityrunner theme --sync FILE`).
//
// A theme file is a JSON object of the theme's fields; newGroupColors is written as an object of
// group name → [r, g, b, a] in application order. Errors are SceneDataError naming the file and
// the field.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/data/Assets.h"
#include "themes/ThemeScriptable.h"

namespace cr {

class ThemeFile {
 public:
  // Reads a theme file (absolute, or relative to the assets folder).
  static std::shared_ptr<ThemeScriptable> Read(const std::filesystem::path& file);
  // Fills `theme` from a theme file's JSON; `where` starts every error message.
  static void FromJson(const Json& j, const std::string& where, ThemeScriptable& theme);
  // Writes the entries the gradient derives (map, gradient and its keys, fog colour) into j,
  // leaving every other member as it is.
  static void WriteDerived(const ThemeScriptable& theme, Json& j);
  // Rebuilds the derived entries of the theme file from its gradient colours and rewrites the
  // file atomically (temp file, flush, rename). The file is untouched when anything fails.
  static void Sync(const std::filesystem::path& file);
};

}  // namespace cr
