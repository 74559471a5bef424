/*
 * Open starts SDL video, creates a window with a GL context and hands back the one owner of both.
 * The order is fixed: driver hint, video start, GL attributes, window, context, then the version
 * check. The other methods act on that window, and drawing relies on the context that Open left
 * current on the calling thread.
 */
#include "platform/render/RenderSurface.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <stdexcept>

namespace cr::render {

std::unique_ptr<RenderSurface> RenderSurface::Open(Kind kind, const std::string& title, int width, int height) {
  // SDL picks its video driver while the subsystem starts, so the hint has to be set before
  // SDL_InitSubSystem.
  if (kind == Kind::Offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // On X without Wayland, probing Wayland only prints noise.
  if (kind == Kind::Window && std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw std::runtime_error(std::string("the video system cannot start: ") + SDL_GetError());
  if (kind == Kind::Window) {
    // Without a display SDL falls back to drawing nowhere: that is no window.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy" || driver.empty()) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      throw std::runtime_error("no display to open a window on");
    }
  }
  // The constructor is private, so std::make_unique cannot reach it; from here on the unique_ptr
  // owns what is created.
  std::unique_ptr<RenderSurface> s(new RenderSurface());
  s->kind_ = kind;
  // GL attributes apply to windows and contexts made after them, so they must precede
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL;
  flags |= kind == Kind::Window ? (SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI) : SDL_WINDOW_HIDDEN;
  s->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!s->window_) {
    std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("the window cannot open: " + why);
  }
  s->context_ = SDL_GL_CreateContext(s->window_);
  if (!s->context_) {
    std::string why = SDL_GetError();
    SDL_DestroyWindow(s->window_);
    s->window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("no OpenGL 3.3 core context: " + why);
  }
  SDL_GL_MakeCurrent(s->window_, s->context_);
  // epoxy reports major times ten plus minor, so 3.3 reads as 33. The query needs a current
  // context, and on a throw the destructor of s releases context and window.
  if (epoxy_gl_version() < 33) throw std::runtime_error("OpenGL 3.3 is needed, the driver offers less");
  return s;
}

// The context goes before the window it was made for, and the last call pairs with the
// SDL_InitSubSystem in Open.
RenderSurface::~RenderSurface() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// On a display scaled by 2, a window of 1280 × 720 units gives 2560 × 1440 here; viewports need
// this size.
void RenderSurface::DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }

void RenderSurface::WindowSize(int& width, int& height) const { SDL_GetWindowSize(window_, &width, &height); }

void RenderSurface::Present() { SDL_GL_SwapWindow(window_); }

// SDL returns 0 when the interval is accepted, and it applies to the current context.
bool RenderSurface::SetSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

}  // namespace cr::render
