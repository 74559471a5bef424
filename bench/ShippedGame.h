#pragma once
// The shipped scene over a store folder of its own, loaded with a seeded random stream and an engine
// at 0.02 s physics steps; no frame is run yet. Benchmarks that play the real game start from here.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/base/Random.h"
#include "platform/data/Assets.h"
#include "platform/data/SceneLoader.h"
#include "platform/data/Settings.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace cr::bench {

struct ShippedGame {
  std::filesystem::path store;
  std::unique_ptr<Scene> scene;
  std::unique_ptr<Engine> engine;
  // `tag` names the temp folder of the store.
  ShippedGame(const char* tag, uint64_t seed) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(tag) + "_XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temp folder from " + pattern);
    store = pattern;
    Settings::Open(store);
    scene = std::make_unique<Scene>(LoadProject(std::filesystem::path(CR_SOURCE_DIR) / "assets"));
    Random::InitState(seed);
    if (!LoadScene("scene.json")) throw std::runtime_error("the shipped scene did not load");
    engine = std::make_unique<Engine>(*scene);
    Time::fixedDeltaTime = 0.02f;
  }
  ~ShippedGame() {
    engine.reset();
    scene.reset();
    Settings::Close();
    std::error_code ec;
    std::filesystem::remove_all(store, ec);
  }
  ShippedGame(const ShippedGame&) = delete;
  ShippedGame& operator=(const ShippedGame&) = delete;
};

}  // namespace cr::bench
