/*
 * Runs the game in a window until the player quits. Setup loads the project, opens the window,
 * settings and sound, loads the scene and then builds the renderer; a project, window, scene or
 * renderer that fails ends the run with an exit code. Each turn of the loop refreshes the screen
 * size, feeds mouse and touch events to Input, ticks the engine by the real time since the last
 * turn, then draws the scene and the overlay and presents them. In the background it handles
 * events and keeps its clock current, without ticking or drawing.
 */
#include "app/Play.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include <fmt/format.h>

#include "app/DebugLines.h"
#include "app/FingerInput.h"
#include "platform/audio/SoundDevice.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/data/Project.h"
#include "platform/data/SceneDataError.h"
#include "platform/data/SceneLoader.h"
#include "platform/data/Settings.h"
#include "platform/kinds/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/DebugOverlay.h"
#include "platform/render/FrameLimiter.h"
#include "platform/render/PixelImage.h"
#include "platform/render/RenderSurface.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace cr::app {
namespace {

// Mouse is finger 0; touches get 1, 2, ... while they are down.
class FingerIds {
 public:
  // A finger already known keeps its number for the whole touch. With 1 and 3 held, a new touch
  // gets 2.
  int Of(SDL_FingerID id) {
    auto it = ids_.find(id);
    if (it != ids_.end()) return it->second;
    // The smallest number no finger down holds.
    int n = 1;
    while (std::any_of(ids_.begin(), ids_.end(), [n](const auto& kv) { return kv.second == n; })) ++n;
    ids_.emplace(id, n);
    return n;
  }
  void Release(SDL_FingerID id) { ids_.erase(id); }

 private:
  std::map<SDL_FingerID, int> ids_;
};

}  // namespace

int RunPlay(const SimOptions& options) {
  Project project;
  try {
    project = LoadProject(options.assets);
  } catch (const SceneDataError& e) {
    std::fprintf(stderr, "cityrunner: %s\n", e.what());
    return 2;
  }
  std::unique_ptr<render::RenderSurface> surface;
  try {
    surface = render::RenderSurface::Open(render::RenderSurface::Kind::Window, "City Runner", options.width, options.height);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cityrunner: no window (%s)\n", e.what());
    return kNoWindow;
  }
  if (!Settings::Open(options.dataDir.empty() ? Settings::DefaultDataDir() : std::filesystem::path(options.dataDir)))
    std::fprintf(stderr, "cityrunner: the data folder cannot be used; stored values stay in memory\n");
  if (options.seed) Random::InitState(*options.seed);

  // Opened before the scene and closed after it, so no sound source outlives the output.
  std::unique_ptr<audio::SoundDevice> sound = audio::SoundDevice::Open();
  Scene scene(project);
  if (!LoadScene("scene.json")) {
    std::fprintf(stderr, "cityrunner: the scene did not load (errors above)\n");
    return 2;
  }
  std::unique_ptr<render::Renderer> renderer;
  // A renderer that cannot be built ends the run with the same exit code as a window that cannot
  // open.
  try {
    renderer = std::make_unique<render::Renderer>();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cityrunner: no window (%s)\n", e.what());
    return kNoWindow;
  }
  render::DebugOverlay overlay(*surface);
  Engine engine(scene);
  render::FrameLimiter limiter;
  FingerIds fingers;
  bool background = false, running = true, mouseDown = false, saveShot = false;
  // Follows the same rule as the Settings::Open call above, so screenshots go to the folder chosen
  // for stored values.
  const std::filesystem::path shotDir = options.dataDir.empty() ? Settings::DefaultDataDir() : std::filesystem::path(options.dataDir);
  auto toBackground = [&](bool paused) {
    // Minimising a window can bring both a focus-lost and a minimised event; the scene must hear
    // of the pause once.
    if (paused == background) return;
    background = paused;
    if (paused) {
      // Fingers do not stay down while the app is away.
      Input::ReleaseAll();
      mouseDown = false;
    }
    Log::Info("{}", paused ? "the game goes to the background" : "the game is back");
    scene.SendApplicationPause(paused);
  };

  using clock = std::chrono::steady_clock;
  // Taken right before the loop, so the time spent loading does not end up in the first tick.
  auto last = clock::now();
  render::DebugInfo info;
  while (running) {
    // Read again every turn, so a resized window takes effect on the next frame.
    int ww = 0, wh = 0, dw = 0, dh = 0;
    surface->WindowSize(ww, wh);
    surface->DrawableSize(dw, dh);
    // The game's screen is the drawable; events below are placed on it.
    Screen::width = dw;
    Screen::height = dh;
    auto pixel = [&](float x, float y) { return WindowToGamePixel(x, y, ww, wh); };
    SDL_Event e;
    // In the background nothing runs: wait for the window to come back.
    bool got = background ? SDL_WaitEventTimeout(&e, 100) != 0 : SDL_PollEvent(&e) != 0;
    for (; got; got = SDL_PollEvent(&e) != 0) {
      // An event the overlay claims goes no further, so it causes no touch or key action in the
      // game.
      if (overlay.ProcessEvent(e)) continue;
      switch (e.type) {
        case SDL_QUIT:
          running = false;
          break;
        case SDL_KEYDOWN:
          if (e.key.keysym.sym == SDLK_ESCAPE) running = false;
          // Key repeats are ignored, or holding F1 would make the overlay flicker on and off.
          if (e.key.keysym.sym == SDLK_F1 && !e.key.repeat) overlay.SetVisible(!overlay.visible());
          if (e.key.keysym.sym == SDLK_F12 && !e.key.repeat) saveShot = true;
          if (!e.key.repeat) sound->HandleKey(e.key.keysym.sym);
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) toBackground(true);
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED) toBackground(false);
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          // Touches arrive as fingers below; SDL's copies of them as mouse clicks are skipped.
          if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID || background) break;
          // Remembered so that mouse motion counts as a finger moving only while the left button
          // is held.
          mouseDown = e.type == SDL_MOUSEBUTTONDOWN;
          FeedFinger(0, mouseDown ? TouchPhase::Down : TouchPhase::Up,
                     pixel(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
          break;
        case SDL_MOUSEMOTION:
          if (mouseDown && e.motion.which != SDL_TOUCH_MOUSEID)
            FeedFinger(0, TouchPhase::Move, pixel(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          if (background) break;
          // SDL gives touch positions as fractions of the window, so they are multiplied by the
          // drawable's size directly: 0.5 on a 1080 wide drawable is 540.
          Vec2 p = Input::FromWindow(e.tfinger.x * static_cast<float>(dw), e.tfinger.y * static_cast<float>(dh));
          int id = fingers.Of(e.tfinger.fingerId);
          TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Down
                             : e.type == SDL_FINGERUP ? TouchPhase::Up
                                                      : TouchPhase::Move;
          FeedFinger(id, phase, p);
          // Released only after the Up is queued, which still needs the number; from then on a new
          // touch may take it.
          if (phase == TouchPhase::Up) fingers.Release(e.tfinger.fingerId);
          break;
        }
        default:
          break;
      }
    }
    // Quitting leaves before another tick or draw.
    if (!running) break;
    auto now = clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    // Updated before the background check, so time spent away does not build up. The first tick
    // after coming back covers about the last wait, some 0.1 s at most, and not the whole absence.
    last = now;
    if (background) continue;

    engine.Tick(dt);

    limiter.Apply(*surface);
    // Framebuffer 0 is the window's own, so the scene is drawn there whatever was bound before.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    info.stats = renderer->Render(scene, dw, dh);
    info.frameMilliseconds = dt * 1000.0f;
    info.fixedSteps = engine.fixedStepsLastFrame();
    info.bodiesAwake = scene.physics().stats().awakeBodies;
    // info is reused from frame to frame; without this the lines would pile up.
    info.lines.clear();
    if (overlay.visible()) AddGameDebugLines(scene, options.seed, info.lines);
    overlay.Draw(info);
    // Done after the overlay is drawn and before Present, since the back buffer's content is
    // undefined once it has been swapped. The overlay, when visible, is in the picture.
    if (saveShot) {
      // F12: what the window shows, as a PNG in the data folder.
      saveShot = false;
      std::string file = (shotDir / fmt::format("screenshot-{}.png", Time::frameCount)).string();
      glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      if (render::PixelImage::ReadFramebuffer(dw, dh).SavePng(file)) std::printf("cityrunner: screenshot %s\n", file.c_str());
      else std::fprintf(stderr, "cityrunner: the screenshot cannot be written to %s\n", file.c_str());
      std::fflush(stdout);
    }
    surface->Present();
    limiter.Wait();
  }
  return 0;
}

}  // namespace cr::app
