#pragma once
// `cityrunner theme --sync FILE`: rewrites a theme file's derived sky and fog entries from its
// gradient colours, in place and atomically. Bad arguments or a bad file exit with code 2.

#include <string>
#include <vector>

namespace cr::app {

// Runs the command on the arguments after "theme"; returns the exit code.
int RunThemeCommand(const std::vector<std::string>& args);

}  // namespace cr::app
