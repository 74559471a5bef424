#pragma once
// An SDL window with an OpenGL 3.3 core context: a visible, resizable, high-DPI aware window for
// play, or a hidden one on SDL's offscreen driver (EGL, no display) for screenshots and tests.

#include <memory>
#include <string>

struct SDL_Window;

namespace cr::render {

class RenderSurface {
 public:
  enum class Kind { Window, Offscreen };

  // Opens the surface and makes its context current; std::runtime_error saying why it cannot.
  static std::unique_ptr<RenderSurface> Open(Kind kind, const std::string& title, int width, int height);
  ~RenderSurface();
  RenderSurface(const RenderSurface&) = delete;
  RenderSurface& operator=(const RenderSurface&) = delete;

  Kind kind() const { return kind_; }
  SDL_Window* window() const { return window_; }
  void* glContext() const { return context_; }
  // The size in pixels of what GL draws into (larger than the window's on high-DPI screens).
  void DrawableSize(int& width, int& height) const;
  // The size in the window system's units, which mouse positions use.
  void WindowSize(int& width, int& height) const;
  // Shows the frame drawn into the default framebuffer.
  void Present();
  // 1 waits for the display's refresh on every Present, 0 does not; false when refused.
  bool SetSwapInterval(int interval);

 private:
  RenderSurface() = default;
  Kind kind_ = Kind::Window;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace cr::render
