#pragma once
// Screenshots of the headless run: the scene drawn offscreen (SDL's offscreen driver, EGL on
// Mesa) at the options' size and written as a PNG.

#include <string>

#include "app/CommandLine.h"

namespace cr {
class Scene;
}

namespace cr::app {

// Draws the scene now into options.screenshot; false, with the reason on stderr, when it fails.
bool TakeScreenshot(const Scene& scene, const SimOptions& options);

}  // namespace cr::app
