#pragma once
// What every fuzz target shares: the shipped assets and project, a fresh scene per input, files
// written from the input into a private assets folder, and the rule that a loader may refuse bad
// data only with a SceneDataError (anything else is a finding and stops the run).

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/Project.h"
#include "platform/data/SceneDataError.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"

namespace cr::fuzz {

class FuzzWorld {
 public:
  // A scene of `project` over the assets folder `root`, caches cleared, so every input starts
  // from the files alone.
  explicit FuzzWorld(const std::filesystem::path& root = ShippedAssets(), const Project& project = ShippedProject());
  ~FuzzWorld();

  // One scene kept for the whole run and emptied for each input: making a scene sets up a
  // physics world, which costs far more than most inputs. Its root becomes `root`, caches cleared.
  static FuzzWorld& Shared(const std::filesystem::path& root = ShippedAssets());

  Scene& scene() { return *scene_; }
  void Frames(int n) { engine_->RunFrames(n, 1.0f / 60.0f); }

  // The repository's assets folder and its project, read once per process.
  static const std::filesystem::path& ShippedAssets();
  static const Project& ShippedProject();
  // A folder of this process holding a link to every entry of the shipped assets and an empty
  // "fuzz/" folder for files made from the input.
  static const std::filesystem::path& ScratchAssets();
  // Splits the input at lines "@@" into at most `max` parts and writes them as fuzz/a.json,
  // fuzz/b.json, ... under ScratchAssets (older ones removed); returns the number written.
  static size_t WriteParts(const uint8_t* data, size_t size, size_t max = 4);
  // Writes bytes to a file, whole.
  static void WriteFile(const std::filesystem::path& file, std::string_view bytes);

  // Runs `f`; a SceneDataError is the expected refusal, any other exception aborts the run.
  template <class F>
  static bool Expect(const char* what, F&& f) {
    try {
      f();
      return true;
    } catch (const SceneDataError&) {
      return false;
    } catch (const std::exception& e) {
      Finding(what, e.what());
    }
  }
  [[noreturn]] static void Finding(const char* what, const char* message);

 private:
  // Destroys every object.
  void Clear();

  std::unique_ptr<Scene> scene_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace cr::fuzz
