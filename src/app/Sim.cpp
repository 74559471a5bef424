#include "app/Sim.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/SceneDataError.h"
#include "platform/Settings.h"
#include "platform/Time.h"
#include "platform/scenedata/SceneLoader.h"

namespace cr::app {

namespace {
constexpr float kFrame = 1.0f / 60.0f;
}

int RunSim(const SimOptions& options) {
  Project project;
  try {
    project = LoadProject(options.assets);
  } catch (const SceneDataError& e) {
    std::fprintf(stderr, "cityrunner: %s\n", e.what());
    return 2;
  }
  if (!Settings::Open(options.dataDir.empty() ? Settings::DefaultDataDir() : std::filesystem::path(options.dataDir))) {
    std::fprintf(stderr, "cityrunner: the data folder cannot be used; stored values stay in memory\n");
  }
  if (options.seed) Random::InitState(*options.seed);

  Scene scene(project);
  // Load errors are logged by the loader; the run cannot go on without its scene.
  size_t errorsBefore = 0;
  bool loaded = false;
  {
    LogCapture capture;
    loaded = LoadScene("scene.json");
    if (!loaded) {
      for (const LogLine& l : capture.lines())
        if (l.level == LogLevel::Error) ++errorsBefore;
    }
  }
  if (!loaded) {
    std::fprintf(stderr, "cityrunner: the scene did not load (%zu error%s above)\n", errorsBefore,
                 errorsBefore == 1 ? "" : "s");
    return 2;
  }

  Engine engine(scene);
  int64_t fixedSteps = 0;
  for (int64_t i = 0; i < options.frames; ++i) {
    engine.Tick(kFrame);
    fixedSteps += engine.fixedStepsLastFrame();
  }

  nlohmann::ordered_json summary;
  summary["frames"] = Time::frameCount;
  summary["fixedSteps"] = fixedSteps;
  summary["time"] = Time::time;
  summary["objects"] = scene.objectCount();
  summary["seed"] = options.seed ? nlohmann::ordered_json(*options.seed) : nlohmann::ordered_json(nullptr);
  std::printf("%s\n", summary.dump().c_str());
  return 0;
}

}  // namespace cr::app
