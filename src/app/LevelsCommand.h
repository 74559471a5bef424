#pragma once
// `cityrunner levels --check`: the level catalogue's names against the templates on disk.

#include "app/CommandLine.h"

namespace cr::app {

// Lists the level and bonus templates, logs each catalogued name without one; 0 when clean,
// 1 when any is missing, 2 when the assets cannot be read.
int RunLevelsCheck(const LevelsOptions& options);

}  // namespace cr::app
