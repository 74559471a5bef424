#include "app/Sim.h"

#include <cstdio>
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/scene/Engine.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/scene/Scene.h"
#include "platform/data/SceneDataError.h"
#include "platform/data/Settings.h"
#include "platform/time/Time.h"
#include "platform/data/SceneLoader.h"
#include "platform/kinds/Input.h"
#include "platform/kinds/Ui.h"
#include "platform/kinds/UiLayout.h"
#include "core/GameManager.h"
#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "ui/UIManager.h"

#include "app/Screenshot.h"

namespace cr::app {

namespace {
constexpr float kFrame = 1.0f / 60.0f;

// FNV-1a over every object's name, activation and world placement, in creation order: two runs
// that end with the same digest ended in the same state.
uint64_t Digest(const Scene& scene) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, size_t n) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  for (const GameObject* go : scene.objects()) {
    if (!go || go->invalidated()) continue;
    mix(go->name().data(), go->name().size());
    bool active = go->activeInHierarchy();
    mix(&active, sizeof active);
    Vec3 p = go->transform()->position();
    Quat q = go->transform()->rotation();
    mix(&p, sizeof p);
    mix(&q, sizeof q);
  }
  return h;
}

bool Showing(const Ref<GameObject>& screen) { return screen && screen->activeInHierarchy(); }

// "before-game", "in-game", "win" or "fail", from the play flag and the screen shown.
std::string State() {
  if (GameManager::CanPlay) return "in-game";
  if (UIManager* ui = UIManager::Instance()) {
    if (Showing(ui->_winUI)) return "win";
    if (Showing(ui->_failUI)) return "fail";
  }
  return "before-game";
}

// The first active, clickable control on the before-game screen, once it shows.
ScreenControl* StartControl() {
  UIManager* ui = UIManager::Instance();
  if (!ui || !Showing(ui->_beforeGame)) return nullptr;
  for (ScreenControl* c : ui->_beforeGame->GetComponentsInChildren<ScreenControl>())
    if (c->interactable && c->enabled()) return c;
  return nullptr;
}

// The middle of a control on the screen, where a player's finger lands on it.
Vec2 CentrePixel(const Widget& w) {
  const PixelRect r = UiLayout::ScreenRectOf(w);
  return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}
}  // namespace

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
  // The headless screen has the run's size, so widgets, presses and screenshots agree.
  Screen::width = options.width;
  Screen::height = options.height;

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
  bool shotFailed = false;
  // The player's finger taps the start control once the before-game screen shows; the engine
  // hands the press to the control in its input stage.
  bool pressed = false;
  for (int64_t i = 0; i < options.frames; ++i) {
    const int64_t frame = i + 1;
    if (options.backgroundAt && frame == *options.backgroundAt) scene.SendApplicationPause(true);
    if (options.backgroundAt && frame == *options.backgroundAt + 1) scene.SendApplicationPause(false);
    if (!pressed) {
      if (ScreenControl* start = StartControl()) {
        Input::Tap(CentrePixel(*start));
        pressed = true;
      }
    }
    engine.Tick(kFrame);
    fixedSteps += engine.fixedStepsLastFrame();
    if (!options.screenshot.empty() && options.screenshotAt == i + 1) shotFailed = !TakeScreenshot(scene, options);
  }
  if (!options.screenshot.empty() && options.screenshotAt < 0) shotFailed = !TakeScreenshot(scene, options);

  nlohmann::ordered_json summary;
  summary["frames"] = Time::frameCount;
  summary["fixedSteps"] = fixedSteps;
  summary["time"] = Time::time;
  summary["objects"] = scene.objectCount();
  summary["digest"] = fmt::format("{:016x}", Digest(scene));
  summary["seed"] = options.seed ? nlohmann::ordered_json(*options.seed) : nlohmann::ordered_json(nullptr);
  summary["level"] = LevelManager::LevelCount + 1;
  LevelScript* level = LevelManager::_currentLevel.get();
  summary["template"] = level ? nlohmann::ordered_json(level->gameObject()->name()) : nlohmann::ordered_json(nullptr);
  summary["state"] = State();
  std::printf("%s\n", summary.dump().c_str());
  return shotFailed ? 1 : 0;
}

}  // namespace cr::app
