/*
 * Runs PlayLevels and turns the result into an exit code. JSON goes to stdout and messages to
 * stderr, so the output can be piped. The screenshot hook sets two flags during the run, which are
 * read after it returns.
 */
#include "app/Sim.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "app/PlayLevels.h"
#include "app/Screenshot.h"

namespace cr::app {

int RunSim(const SimOptions& options) {
  bool shotTaken = false, shotFailed = false;
  SimHooks hooks;
  if (!options.screenshot.empty()) {
    auto shoot = [&](const Scene& scene) {
      shotTaken = true;
      shotFailed = !TakeScreenshot(scene, options);
    };
    // A frame of 0 or less means the end of the run. The hook keeps its own copy of shoot, which
    // goes out of scope before the run starts.
    if (options.screenshotAt > 0)
      hooks.afterFrame = [&, shoot](const Scene& scene, int64_t frame) {
        if (frame == options.screenshotAt) shoot(scene);
      };
    else
      hooks.atEnd = shoot;
  }
  // For the soak: one line per level with the memory figures, which the JSON line leaves out.
  if (const char* memory = std::getenv("CITYRUNNER_MEMORY"); memory && *memory && std::string(memory) != "0")
    hooks.levelEnded = [](const LevelReport& r) {
      std::fprintf(stderr,
                   "cityrunner: memory level %d %s: heap %lld after load, %lld at end; resident %lld kB at end; "
                   "bullet pool %lld free; %lld objects after load\n",
                   r.level, r.templateName.c_str(), static_cast<long long>(r.memoryAfterLoad.heapBytes),
                   static_cast<long long>(r.memoryAtEnd.heapBytes), static_cast<long long>(r.memoryAtEnd.residentKb),
                   static_cast<long long>(r.memoryAtEnd.bulletPooledBytes), static_cast<long long>(r.objectsAfterLoad));
    };
  try {
    PlayLevels(options, &std::cout, hooks);
  } catch (const SimSetupError& e) {
    std::fprintf(stderr, "cityrunner: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    // Reports of levels finished before the failure are already on stdout.
    std::fprintf(stderr, "cityrunner: the run stopped: %s\n", e.what());
    return 1;
  }
  // Asking for frame 900 of a run that ends at 600 lands here.
  if (!options.screenshot.empty() && !shotTaken) {
    std::fprintf(stderr, "cityrunner: the run ended before frame %lld; no screenshot was taken\n",
                 static_cast<long long>(options.screenshotAt));
    return 1;
  }
  return shotFailed ? 1 : 0;
}

}  // namespace cr::app
