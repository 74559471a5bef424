#pragma once
// The debug overlay (Dear ImGui), toggled by its owner (F1 in the window): frame time, fixed
// steps, bodies awake, draw calls, and the lines the program adds (level, seed, player state).

#include <string>
#include <utility>
#include <vector>

#include "platform/render/Renderer.h"

union SDL_Event;

namespace cr::render {

class RenderSurface;

struct DebugInfo {
  float frameMilliseconds = 0.0f;
  int fixedSteps = 0;  // in the last frame
  int bodiesAwake = 0;
  FrameStats stats;
  std::vector<std::pair<std::string, std::string>> lines;  // label, value
};

class DebugOverlay {
 public:
  explicit DebugOverlay(RenderSurface& surface);
  ~DebugOverlay();
  DebugOverlay(const DebugOverlay&) = delete;
  DebugOverlay& operator=(const DebugOverlay&) = delete;

  bool visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  // Hands an event to the overlay; true when the overlay takes the mouse for itself.
  bool ProcessEvent(const SDL_Event& event);
  // Draws into the bound framebuffer when visible.
  void Draw(const DebugInfo& info);

 private:
  bool visible_ = false;
};

}  // namespace cr::render
