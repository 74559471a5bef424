#pragma once
// Parsing of the cityrunner command line. Errors are std::invalid_argument with a message that
// names the option; the caller prints it with the usage and exits with code 2.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cr::app {

// Who holds the finger in a headless run.
enum class SimMode { Idle, Bot, Wander, Input };

struct SimOptions {
  std::string assets = "assets";
  std::string dataDir;             // empty: the default data folder
  std::optional<uint64_t> seed;    // none: a seed is drawn and reported on stderr
  int levels = 1;                  // levels played in a row
  int64_t frames = 36000;          // frames each level may take before it times out
  std::optional<int> startLevel;   // the level the HUD shows first; none: the stored counter's
  SimMode mode = SimMode::Idle;
  std::string input;               // `--input FILE`: the finger events to play
  std::string record;              // `--record FILE`: writes what was played
  std::string trace;               // `--trace FILE.csv`: one row per frame
  // Window and screenshot size (`--size WxH`), portrait by default; the headless screen's size.
  int width = 540, height = 960;
  // `--screenshot FILE --at FRAME|end`: the frame drawn offscreen (counted from the run's first
  // frame); screenshotAt -1 is the end of the run.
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
