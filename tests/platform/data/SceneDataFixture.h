#pragma once
// A scene whose assets root is a fresh temporary folder: tests write the template files they need.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "SceneFixture.h"
#include "platform/data/Assets.h"
#include "platform/data/SceneDataError.h"
#include "platform/data/Template.h"

namespace cr::test {

class SceneDataFixture : public SceneFixture {
 protected:
  SceneDataFixture() : SceneDataFixture(MakeProject()) {}
  // A scene with the given layers and tags, for data that names the game's own.
  explicit SceneDataFixture(Project project) : SceneFixture(std::move(project)) {
    static int serial = 0;
    previousRoot_ = Assets::root();
    root_ = std::filesystem::temp_directory_path() /
            ("cr_scenedata_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    std::filesystem::create_directories(root_);
    Assets::SetRoot(root_);
  }
  ~SceneDataFixture() override {
    Assets::SetRoot(previousRoot_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // Writes `text` to a file under the assets root (folders made as needed).
  void Write(const std::string& relative, const std::string& text) {
    std::filesystem::path p = root_ / relative;
    std::filesystem::create_directories(p.parent_path());
    // A new file rather than one cut to nothing: this file system pushes a rewritten file to the
    // disk when it is closed, which made tests that rewrite a file hundreds of times wait on it.
    std::error_code ec;
    std::filesystem::remove(p, ec);
    std::ofstream(p, std::ios::binary) << text;
  }
  // The file name as messages show it.
  std::string File(const std::string& relative) const { return (root_ / relative).string(); }

  // The message of the SceneDataError that loading `path` throws ("" when it loads).
  std::string LoadError(const std::string& path) {
    try {
      LoadTemplate(path);
    } catch (const SceneDataError& e) {
      return e.what();
    }
    return "";
  }

  std::filesystem::path root_;
  std::filesystem::path previousRoot_;
};

}  // namespace cr::test
