/*
 * Checks the arguments, passes the file to ThemeFile::Sync and turns any exception into exit code
 * 2.
 */
#include "app/ThemeCommand.h"

#include <cstdio>
#include <exception>

#include "themes/ThemeFile.h"

namespace cr::app {
namespace {

constexpr const char* kUsage = "usage: cityrunner theme --sync FILE\n";

// Usage goes to stderr here, while requested help goes to stdout and returns 0.
int Fail(const std::string& message) {
  std::fprintf(stderr, "cityrunner theme: %s\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

int RunThemeCommand(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Order matters: each check makes the next index valid. "--sync a b" passes the first three and
  // is refused for "b".
  if (args.empty()) return Fail("missing --sync FILE");
  if (args[0] != "--sync") return Fail("unknown option \"" + args[0] + "\"");
  if (args.size() < 2) return Fail("--sync: missing value");
  if (args.size() > 2) return Fail("unexpected argument \"" + args[2] + "\"");
  try {
    ThemeFile::Sync(args[1]);
  } catch (const std::exception& e) {
    // The arguments were fine by now, so the usage text is left out.
    std::fprintf(stderr, "cityrunner theme: %s\n", e.what());
    return 2;
  }
  std::printf("%s: sky and fog entries rewritten\n", args[1].c_str());
  return 0;
}

}  // namespace cr::app
