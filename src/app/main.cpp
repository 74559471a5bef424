// cityrunner: the game's command line. `sim` runs the game headless at a fixed 1/60 s frame and
// prints a one-line JSON summary; `play` opens the game's window; `levels --check` and `theme
// --sync` are authoring tools; bad arguments or files exit with code 2.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/LevelsCommand.h"
#include "app/Play.h"
#include "app/Sim.h"
#include "app/ThemeCommand.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "theme") return cr::app::RunThemeCommand({args.begin() + 1, args.end()});
  cr::app::CommandLine cl;
  try {
    cl = cr::app::ParseCommandLine(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cityrunner: %s\n%s", e.what(), cr::app::Usage());
    return 2;
  }
  if (cl.command == "help") {
    std::fputs(cr::app::Usage(), stdout);
    return 0;
  }
  if (cl.command == "play") return cr::app::RunPlay(cl.sim);
  if (cl.command == "levels") return cr::app::RunLevelsCheck(cl.levels);
  return cr::app::RunSim(cl.sim);
}
