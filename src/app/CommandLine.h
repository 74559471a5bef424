#pragma once
// Parsing of the cityrunner command line. Errors are std::invalid_argument with a message that
// names the option; the caller prints it with the usage and exits with code 2.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cr::app {

struct SimOptions {
  std::string assets = "assets";
  std::string dataDir;             // empty: the default data folder
  std::optional<uint64_t> seed;    // none: an unseeded run
  int64_t frames = 600;
  // Window and screenshot size (`--size WxH`), portrait by default; the headless screen's size.
  int width = 540, height = 960;
  // `--screenshot FILE --at FRAME|end`: the frame drawn offscreen; screenshotAt -1 is the end.
  std::string screenshot;
  int64_t screenshotAt = -1;
  std::optional<int64_t> backgroundAt;  // the frame at which the app goes to the background
};

struct LevelsOptions {
  std::string assets = "assets";
  bool check = false;
};

struct CommandLine {
  std::string command;  // "sim", "play", "levels" or "help"
  SimOptions sim;       // play uses assets, data dir, seed and size
  LevelsOptions levels;
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);
const char* Usage();

}  // namespace cr::app
