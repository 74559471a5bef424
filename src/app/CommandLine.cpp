/*
 * Turns the argument list into a CommandLine, throwing std::invalid_argument at the first fault it
 * meets. The first word picks the command: "levels" has its own small parser, while "sim" and
 * "play" share one loop that fills cl.sim from left to right. Rules that span several options wait
 * until that loop has seen them all. The disk is consulted only to tell whether two file names
 * lead to the same file.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>
#include <stdexcept>

namespace cr::app {
namespace {

// The number must fill the whole text: "12x" stops at the x and fails, as do "" and "+5". A value
// too large for T fails through ec instead of wrapping, and for an unsigned T "-1" is refused
// because from_chars takes a minus sign only for signed types.
template <class T>
T ParseNumber(const std::string& option, const std::string& text, T min, T max = std::numeric_limits<T>::max()) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    // A max left at the type's limit counts as no upper bound, so only the minimum is reported.
    std::string range = max == std::numeric_limits<T>::max() ? "of at least " + std::to_string(min)
                                                              : "from " + std::to_string(min) + " to " + std::to_string(max);
    throw std::invalid_argument(option + ": expected a whole number " + range + ", got \"" + text + "\"");
  }
  return value;
}

// Bounds that keep frame arithmetic (levels x frames) far from overflowing.
constexpr int64_t kMaxFrames = 1'000'000'000;
constexpr int kMaxLevels = 100'000;

// "540x960": each side 64..8192 pixels.
void ParseSize(const std::string& text, int& width, int& height) {
  size_t x = text.find('x');
  auto side = [&](const std::string& part) {
    int v = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    if (ec != std::errc() || end != part.data() + part.size() || part.empty() || v < 64 || v > 8192)
      throw std::invalid_argument("--size: expected WxH with sides of 64 to 8192 pixels, got \"" + text + "\"");
    return v;
  };
  // Without an "x", npos + 1 wraps to 0 and both substr calls below would return the whole text,
  // so "540" would pass as 540x540. An empty part always throws.
  if (x == std::string::npos) side("");
  width = side(text.substr(0, x));
  height = side(text.substr(x + 1));
}

// Two names for one file: "run.txt", "./run.txt" and a link to it are the same file.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ea, eb;
  // weakly_canonical follows links in the part of the path that exists and accepts a missing rest,
  // since an output may not have been created yet. When either name cannot be resolved, the two
  // are compared as text with "." and ".." folded.
  const std::filesystem::path pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a), ea);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b), eb);
  if (ea || eb) return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
  return pa == pb;
}

// The run reads its input before it writes anything, but writes each output as it goes: an output
// named like the input, or two outputs named alike, would lose one of them.
void RefuseSharedFiles(const SimOptions& o) {
  // The order decides the message: the later entry is the one refused, so "--record a --trace a"
  // complains about --trace.
  const std::pair<const char*, const std::string*> files[] = {
      {"--input", &o.input}, {"--record", &o.record}, {"--trace", &o.trace}, {"--screenshot", &o.screenshot}};
  for (size_t j = 1; j < std::size(files); ++j)
    for (size_t i = 0; i < j; ++i)
      if (!files[i].second->empty() && !files[j].second->empty() && SameFile(*files[i].second, *files[j].second))
        throw std::invalid_argument(std::string(files[j].first) + ": \"" + *files[j].second + "\" is the " +
                                    files[i].first + " file; it would be overwritten");
}

CommandLine ParseLevels(const std::vector<std::string>& args) {
  CommandLine cl;
  cl.command = "levels";
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--check") {
      cl.levels.check = true;
    } else if (a == "--assets") {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + ": missing value");
      cl.levels.assets = args[++i];
    } else {
      throw std::invalid_argument("unknown option \"" + a + "\"");
    }
  }
  if (!cl.levels.check) throw std::invalid_argument("levels: --check is the only action");
  return cl;
}

}  // namespace

const char* Usage() {
  return "usage: cityrunner sim [--assets DIR] [--data-dir DIR] [--seed N] [--levels K] [--frames N]\n"
         "                      [--start-level N] [--bot | --idle | --wander | --input FILE]\n"
         "                      [--record FILE] [--trace FILE.csv] [--background-at FRAME]\n"
         "                      [--screenshot FILE.png [--at FRAME|end]] [--size WxH]\n"
         "       cityrunner play [--assets DIR] [--data-dir DIR] [--seed N] [--size WxH]\n"
         "       cityrunner levels --check [--assets DIR]\n"
         "       cityrunner theme --sync FILE\n"
         "       cityrunner --help\n";
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  if (args.empty()) throw std::invalid_argument("missing command");
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    cl.command = "help";
    return cl;
  }
  if (args[0] == "levels") return ParseLevels(args);
  if (args[0] != "sim" && args[0] != "play") throw std::invalid_argument("unknown command \"" + args[0] + "\"");
  cl.command = args[0];
  const bool sim = cl.command == "sim";
  bool atGiven = false;
  std::string modeOption;  // the option that chose the mode, for the clash message
  // The clash test uses modeOption, not cl.sim.mode, because the mode already defaults to Idle and
  // an explicit --idle would look like no choice.
  auto setMode = [&](const std::string& option, SimMode mode) {
    if (!modeOption.empty() && modeOption != option)
      throw std::invalid_argument(modeOption + " and " + option + " cannot be used together: one player holds the finger");
    if (modeOption == option) throw std::invalid_argument(option + ": given twice");
    modeOption = option;
    cl.sim.mode = mode;
  };
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Steps i past the value so the loop does not read it as an option; a keeps naming the option.
    // The next word is taken whatever it looks like: "--record --bot" records to a file called
    // "--bot".
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + ": missing value");
      return args[++i];
    };
    auto fileName = [&]() -> const std::string& {
      const std::string& v = value();
      // Later checks read an empty name as an option that was not given.
      if (v.empty()) throw std::invalid_argument(a + ": expected a file name");
      return v;
    };
    if (a == "--assets") {
      cl.sim.assets = value();
    } else if (a == "--data-dir") {
      cl.sim.dataDir = value();
    } else if (a == "--seed") {
      cl.sim.seed = ParseNumber<uint64_t>(a, value(), 0);
    } else if (a == "--size") {
      ParseSize(value(), cl.sim.width, cl.sim.height);
    } else if (!sim && a != "--help" && a != "-h") {
      // Branch order matters: options tested above this one serve both commands, those below only
      // sim.
      throw std::invalid_argument("unknown option \"" + a + "\"");
    } else if (a == "--frames") {
      cl.sim.frames = ParseNumber<int64_t>(a, value(), 1, kMaxFrames);
    } else if (a == "--levels") {
      cl.sim.levels = ParseNumber<int>(a, value(), 1, kMaxLevels);
    } else if (a == "--start-level") {
      cl.sim.startLevel = ParseNumber<int>(a, value(), 1, kMaxLevels);
    } else if (a == "--bot") {
      setMode(a, SimMode::Bot);
    } else if (a == "--idle") {
      setMode(a, SimMode::Idle);
    } else if (a == "--wander") {
      setMode(a, SimMode::Wander);
    } else if (a == "--input") {
      setMode(a, SimMode::Input);
      cl.sim.input = fileName();
    } else if (a == "--record") {
      cl.sim.record = fileName();
    } else if (a == "--trace") {
      cl.sim.trace = fileName();
    } else if (a == "--screenshot") {
      cl.sim.screenshot = fileName();
    } else if (a == "--at") {
      const std::string& at = value();
      // The run's real length is unknown until --frames and --levels are read, so this bound is
      // just the largest possible one.
      cl.sim.screenshotAt = at == "end" ? -1 : ParseNumber<int64_t>(a, at, 1, kMaxFrames * kMaxLevels);
      atGiven = true;
    } else if (a == "--background-at") {
      cl.sim.backgroundAt = ParseNumber<int64_t>(a, value(), 1, kMaxFrames * kMaxLevels);
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on, so a bad option after --help still throws.
      cl.command = "help";
    } else {
      throw std::invalid_argument("unknown option \"" + a + "\"");
    }
  }
  if (atGiven && cl.sim.screenshot.empty()) throw std::invalid_argument("--at: needs --screenshot FILE.png");
  // With the default 36000 frames, "--at 50000" is refused for one level but fits "--levels 2",
  // which gives 72000. The -1 for "end" always passes.
  const int64_t lastFrame = cl.sim.frames * cl.sim.levels;
  if (cl.sim.screenshotAt > lastFrame)
    throw std::invalid_argument("--at: frame " + std::to_string(cl.sim.screenshotAt) + " comes after the last frame (" +
                                std::to_string(lastFrame) + ")");
  RefuseSharedFiles(cl.sim);
  return cl;
}

}  // namespace cr::app
