#pragma once
// `cityrunner sim`: plays levels headless (PlayLevels), one JSON line per level on stdout.

#include "app/CommandLine.h"

namespace cr::app {

// Returns the process exit code: 0 after a run, 2 when the run cannot start (assets, scene,
// input, record or trace file), 1 when the screenshot asked for cannot be taken or the run fails.
int RunSim(const SimOptions& options);

}  // namespace cr::app
