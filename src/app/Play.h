#pragma once
// The desktop game: a window, the game ticked at real frame time, drawn every frame.

#include "app/CommandLine.h"

namespace cr::app {

// Exit code of the process that ends with the window.
constexpr int kNoWindow = 3;

// Returns 0 when the player quits, 2 when the assets cannot be loaded, kNoWindow when no window
// can open (the reason is printed in one line).
int RunPlay(const SimOptions& options);

}  // namespace cr::app
