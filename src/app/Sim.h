#pragma once
// The headless runner: loads the assets, ticks the game at 1/60 s, prints a summary.

#include "app/CommandLine.h"

namespace cr::app {

// Returns the process exit code: 0 after a run, 2 when the assets cannot be loaded, 1 when the
// screenshot asked for cannot be taken.
int RunSim(const SimOptions& options);

}  // namespace cr::app
