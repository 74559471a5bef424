/*
 * Owns the Dear ImGui context and its SDL2 and OpenGL 3 backends from constructor to destructor.
 * Events enter through ProcessEvent, and each Draw runs one whole ImGui frame even while hidden.
 * Visibility decides whether the panel is built and rendered, and whether mouse events can be
 * claimed.
 */
#include "platform/render/DebugOverlay.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <filesystem>

#include "platform/render/RenderSurface.h"

namespace cr::render {

DebugOverlay::DebugOverlay(RenderSurface& surface) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Without an ini file ImGui keeps no window layout between runs, so the panel starts at the
  // position given in Draw.
  io.IniFilename = nullptr;
  const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // ImGui asserts on a font file it can't open; with no font added it falls back to its built-in
  // one.
  if (std::filesystem::exists(font)) io.Fonts->AddFontFromFileTTF(font, 15.0f, nullptr, io.Fonts->GetGlyphRangesDefault());
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(surface.window(), surface.glContext());
  ImGui_ImplOpenGL3_Init("#version 330");
}

DebugOverlay::~DebugOverlay() {
  // The backends keep their data in the context, so they shut down before it is destroyed.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

bool DebugOverlay::ProcessEvent(const SDL_Event& event) {
  ImGui_ImplSDL2_ProcessEvent(&event);
  if (!visible_) return false;
  bool mouse = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEMOTION;
  return mouse && ImGui::GetIO().WantCaptureMouse;
}

void DebugOverlay::Draw(const DebugInfo& info) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  if (visible_) {
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.7f);
    ImGui::Begin("Debug (F1)", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    // A frame of 20 ms reads as 50 fps; a zero frame time prints 0 instead of dividing by zero.
    ImGui::Text("frame %.2f ms (%.0f fps)", info.frameMilliseconds,
                info.frameMilliseconds > 0.0f ? 1000.0f / info.frameMilliseconds : 0.0f);
    ImGui::Text("fixed steps %d   bodies awake %d", info.fixedSteps, info.bodiesAwake);
    ImGui::Text("draw calls %d (scene %d, shadow %d)", info.stats.drawCalls, info.stats.sceneDrawCalls,
                info.stats.shadowDrawCalls);
    ImGui::Text("objects %d   particles %d", info.stats.drawnObjects, info.stats.particles);
    for (const auto& [label, value] : info.lines) ImGui::Text("%s: %s", label.c_str(), value.c_str());
    ImGui::End();
  }
  ImGui::Render();
  if (visible_) ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace cr::render
