/*
 * Opens an offscreen surface, draws the scene once into a target of the options' size, then reads
 * the pixels back and saves them as a PNG.
 */
#include "app/Screenshot.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "platform/render/OffscreenTarget.h"
#include "platform/render/RenderSurface.h"
#include "platform/render/Renderer.h"

namespace cr::app {

bool TakeScreenshot(const Scene& scene, const SimOptions& options) {
  try {
    auto surface = render::RenderSurface::Open(render::RenderSurface::Kind::Offscreen, "City Runner", options.width,
                                               options.height);
    // The renderer and target are declared after the surface, so they are destroyed before it on
    // every way out, exceptions included.
    render::Renderer renderer;
    render::OffscreenTarget target(options.width, options.height);
    target.Bind();
    renderer.Render(scene, options.width, options.height);
    if (!target.Read().SavePng(options.screenshot)) {
      std::fprintf(stderr, "cityrunner: the screenshot cannot be written to %s\n", options.screenshot.c_str());
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    // Ending the exception here keeps a failed shot from unwinding through the caller's hook and
    // stopping the run.
    std::fprintf(stderr, "cityrunner: no screenshot: %s\n", e.what());
    return false;
  }
}

}  // namespace cr::app
