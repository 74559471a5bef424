/*
 * Holds ParseCommandLine to both its duties: refusing bad arguments with a message that names the
 * option, and filling the request from good ones. ErrorOf turns the thrown std::invalid_argument
 * into text, which lets one loop check a whole table of bad lines. The other tests read a full
 * request and a bare one field by field. Argument lists start with the command itself, with no
 * program name before it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace cr::app {
namespace {

// An empty result means the line was accepted. The table's messages are not empty, so a bad line
// that parses fails its check. Other exception types pass through and fail the test.
std::string ErrorOf(const std::vector<std::string>& args) {
  try {
    ParseCommandLine(args);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "";
}

struct BadLine {
  std::vector<std::string> args;
  std::string message;  // a part of the error, naming the option
};

TEST(CommandLineTest, BadArgumentsAreErrorsNamingTheOption) {
  // Messages are matched in part, so a short one leaves the rest of the wording open: "--frames 0"
  // fixes the lower bound, and only the oversized value fixes the upper one too. The --at row
  // follows from one default level of 10 frames, which makes 10 the last frame and 11 too late.
  // The play rows show that options known to sim are unknown there.
  const BadLine cases[] = {
      {{"sim", "--bogus"}, "unknown option \"--bogus\""},
      {{"sim", "--levels"}, "--levels: missing value"},
      {{"sim", "--levels", "0"}, "--levels: expected a whole number from 1"},
      {{"sim", "--levels", "two"}, "--levels: expected a whole number"},
      {{"sim", "--frames", "0"}, "--frames: expected a whole number from 1"},
      {{"sim", "--frames", "12x"}, "--frames: expected a whole number"},
      {{"sim", "--frames", "99999999999999"}, "--frames: expected a whole number from 1 to 1000000000"},
      {{"sim", "--start-level", "0"}, "--start-level: expected a whole number from 1"},
      {{"sim", "--start-level", "-2"}, "--start-level: expected a whole number"},
      {{"sim", "--seed", "-1"}, "--seed: expected a whole number"},
      {{"sim", "--bot", "--wander"}, "--bot and --wander cannot be used together"},
      {{"sim", "--idle", "--input", "a.txt"}, "--idle and --input cannot be used together"},
      {{"sim", "--input", "a.txt", "--bot"}, "--input and --bot cannot be used together"},
      {{"sim", "--bot", "--bot"}, "--bot: given twice"},
      {{"sim", "--input"}, "--input: missing value"},
      {{"sim", "--input", ""}, "--input: expected a file name"},
      {{"sim", "--record", ""}, "--record: expected a file name"},
      {{"sim", "--trace"}, "--trace: missing value"},
      // One file named twice, however it is spelled, would lose one of them.
      {{"sim", "--input", "r.txt", "--record", "r.txt"}, "--record: \"r.txt\" is the --input file"},
      {{"sim", "--input", "r.txt", "--trace", "./r.txt"}, "--trace: \"./r.txt\" is the --input file"},
      {{"sim", "--record", "out/../r.txt", "--trace", "r.txt"}, "--trace: \"r.txt\" is the --record file"},
      {{"sim", "--trace", "t.csv", "--screenshot", "t.csv"}, "--screenshot: \"t.csv\" is the --trace file"},
      {{"sim", "--at", "5"}, "--at: needs --screenshot"},
      {{"sim", "--frames", "10", "--screenshot", "s.png", "--at", "11"}, "--at: frame 11 comes after the last frame (10)"},
      {{"sim", "--background-at", "0"}, "--background-at: expected a whole number"},
      {{"sim", "--size", "10x10"}, "--size: expected WxH"},
      {{"play", "--bot"}, "unknown option \"--bot\""},
      {{"play", "--levels", "3"}, "unknown option \"--levels\""},
      {{"fly"}, "unknown command \"fly\""},
  };
  // EXPECT lets the loop go on after a failure, so one run shows all the broken rows, each with
  // its joined arguments.
  for (const BadLine& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    const std::string error = ErrorOf(c.args);
    EXPECT_NE(error.find(c.message), std::string::npos) << line << "\n  gave: \"" << error << "\"";
  }
}

TEST(CommandLineTest, ARunRequestIsReadWhole) {
  // The seed is the largest unsigned 64-bit value, which a signed or floating-point read would not
  // keep exactly. The --at value is the last frame the run can reach, so the limit itself has to
  // be accepted.
  const CommandLine cl = ParseCommandLine({"sim", "--assets", "a", "--data-dir", "d", "--seed", "18446744073709551615",
                                           "--levels", "3", "--frames", "500", "--start-level", "4", "--input", "in.txt",
                                           "--record", "out.txt", "--trace", "t.csv", "--screenshot", "s.png", "--at",
                                           "1500", "--background-at", "60", "--size", "1080x1920"});
  EXPECT_EQ(cl.command, "sim");
  EXPECT_EQ(cl.sim.assets, "a");
  EXPECT_EQ(cl.sim.dataDir, "d");
  EXPECT_EQ(cl.sim.seed, 18446744073709551615ull);
  EXPECT_EQ(cl.sim.levels, 3);
  EXPECT_EQ(cl.sim.frames, 500);
  EXPECT_EQ(cl.sim.startLevel, 4);
  // No option names the mode here: giving --input is what selects it.
  EXPECT_EQ(cl.sim.mode, SimMode::Input);
  EXPECT_EQ(cl.sim.input, "in.txt");
  EXPECT_EQ(cl.sim.record, "out.txt");
  EXPECT_EQ(cl.sim.trace, "t.csv");
  // --at counts from the run's first frame: 3 levels of 500 frames reach frame 1500.
  EXPECT_EQ(cl.sim.screenshotAt, 1500);
  EXPECT_EQ(cl.sim.backgroundAt, 60);
  EXPECT_EQ(cl.sim.width, 1080);
  EXPECT_EQ(cl.sim.height, 1920);
}

TEST(CommandLineTest, DefaultsAreOneIdleLevelOfTenMinutesFromTheStoredCounter) {
  const CommandLine cl = ParseCommandLine({"sim"});
  EXPECT_EQ(cl.sim.levels, 1);
  // Ten minutes at 60 frames a second: 600 times 60.
  EXPECT_EQ(cl.sim.frames, 36000);
  EXPECT_EQ(cl.sim.mode, SimMode::Idle);
  // Left empty, not set to a default number, so a reader of the options can tell "not given" from
  // a chosen value.
  EXPECT_FALSE(cl.sim.startLevel.has_value());
  EXPECT_FALSE(cl.sim.seed.has_value());
  EXPECT_EQ(ParseCommandLine({"sim", "--wander"}).sim.mode, SimMode::Wander);
  EXPECT_EQ(ParseCommandLine({"sim", "--bot"}).sim.mode, SimMode::Bot);
}

}  // namespace
}  // namespace cr::app
