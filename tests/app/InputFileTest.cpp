/*
 * Tests the text format of recorded finger input in both directions. Parse must turn a header and
 * event lines into an InputFile, or throw an InputFileError that names the file, line and field at
 * fault. ToText must write events that Parse reads back unchanged, down to the exact float. The
 * malformed cases form a table run through ErrorOf; the other two tests compare parsed events one
 * by one.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/InputFile.h"

namespace cr::app {
namespace {

// The name passed to Parse is the one expected at the front of each message. Text that parses
// gives an empty string, which matches no row.
std::string ErrorOf(const std::string& text) {
  try {
    InputFile::Parse(text, "run.txt");
  } catch (const InputFileError& e) {
    return e.what();
  }
  return "";
}

struct BadFile {
  const char* what;
  std::string text;
  std::string message;  // the whole message: file, line, field and fault
};

TEST(InputFileTest, AMalformedFileNamesTheLineAndTheField) {
  const std::string h = "cityrunner-input 1 540 960\n";
  const BadFile cases[] = {
      {"empty file", "", "run.txt:1: header: missing: the file has no \"cityrunner-input 1 WIDTH HEIGHT\" line"},
      {"only comments", "# nothing\n\n", "run.txt:2: header: missing"},
      {"events before a header", "3 down 1 2\n", "run.txt:1: header: expected \"cityrunner-input 1 WIDTH HEIGHT\", got \"3\""},
      {"unknown version", "cityrunner-input 2 540 960\n", "run.txt:1: version: version 2 is not known (1 is)"},
      {"header without a height", "# made by hand\ncityrunner-input 1 540\n", "run.txt:2: height: missing number"},
      {"header with a zero width", "cityrunner-input 1 0 960\n", "run.txt:1: width: 0 is outside 1..65536"},
      {"header with more words", "cityrunner-input 1 540 960 portrait\n", "run.txt:1: end: unexpected \"portrait\""},
      {"unknown word", h + "3 down 1 2\n5 tap 3 4\n", "run.txt:3: word: unknown word \"tap\" (expected down, move, up, background or resume)"},
      {"missing word", h + "7\n", "run.txt:2: word: missing"},
      {"missing y", h + "3 down 10\n", "run.txt:2: y: missing number"},
      {"missing x", h + "3 move\n", "run.txt:2: x: missing number"},
      {"x not a number", h + "3 down left 5\n", "run.txt:2: x: expected a number, got \"left\""},
      {"y not finite", h + "3 down 5 nan\n", "run.txt:2: y: expected a number, got \"nan\""},
      {"x off the screen", h + "3 down 541 5\n", "run.txt:2: x: 541 is off the 540 pixel screen"},
      {"y below the screen", h + "3 down 5 -1\n", "run.txt:2: y: -1 is off the 960 pixel screen"},
      {"frame not a number", h + "three up\n", "run.txt:2: frame: expected a whole number, got \"three\""},
      {"frame zero", h + "0 up\n", "run.txt:2: frame: 0 is outside 1.."},
      {"frame too large", h + "99999999999999999999 up\n", "run.txt:2: frame: expected a whole number"},
      {"frames going backwards", h + "5 down 1 1\n# lift\n6 up\n4 down 2 2\n",
       "run.txt:5: frame: frame 4 comes before frame 6 of line 4"},
      {"words after an up", h + "5 up 3 4\n", "run.txt:2: end: unexpected \"3\""},
      {"words after a move", h + "5 move 3 4 5\n", "run.txt:2: end: unexpected \"5\""},
  };
  for (const BadFile& c : cases) {
    const std::string error = ErrorOf(c.text);
    EXPECT_EQ(error.substr(0, c.message.size()), c.message) << c.what << "\n  gave: \"" << error << "\"";
  }
}

TEST(InputFileTest, EventsCommentsAndBlankLinesAreRead) {
  // Mixes what the reader must tolerate: comments before the header and after values, a blank
  // line, a Windows line ending, a leading tab and double spaces. Frame 3 appears twice, because
  // frames may repeat but not go back.
  const InputFile f = InputFile::Parse(
      "# a recording\n"
      "cityrunner-input 1 1080 1920   # a tall phone\n"
      "\n"
      "3 down 540 300.25\r\n"
      "3 up\n"
      "\t4  move 0 1920\n"
      "9 background\n"
      "10 resume # back\n",
      "run.txt");
  EXPECT_EQ(f.width, 1080);
  EXPECT_EQ(f.height, 1920);
  // An assertion rather than an expectation, since the lines below index into events and would
  // read past the end of a shorter list.
  ASSERT_EQ(f.events.size(), 5u);
  EXPECT_EQ(f.events[0].frame, 3);
  EXPECT_EQ(f.events[0].event.kind, FingerEvent::Kind::Down);
  EXPECT_EQ(f.events[0].event.pixel.x, 540.0f);
  // 300.25 has an exact binary form, so comparing with == is sound.
  EXPECT_EQ(f.events[0].event.pixel.y, 300.25f);
  EXPECT_EQ(f.events[1].event.kind, FingerEvent::Kind::Up);
  EXPECT_EQ(f.events[2].frame, 4);
  EXPECT_EQ(f.events[2].event.kind, FingerEvent::Kind::Move);
  EXPECT_EQ(f.events[2].event.pixel.y, 1920.0f);  // the screen's edge is on it
  EXPECT_EQ(f.events[3].event.kind, FingerEvent::Kind::Background);
  EXPECT_EQ(f.events[4].frame, 10);
  EXPECT_EQ(f.events[4].event.kind, FingerEvent::Kind::Resume);
}

TEST(InputFileTest, WrittenEventsReadBackToTheSameFloats) {
  InputFile f;
  f.width = 540;
  f.height = 960;
  // Values with no short decimal form: a writer that rounds would change the replay.
  const float xs[] = {1.0f / 3.0f, 269.99998f, 0.1f, 539.0001f};
  int64_t frame = 1;
  for (float x : xs) {
    // Each touch goes down and up within one frame, and the next comes two frames later: frames 1,
    // 3, 5 and 7, with the background event on 9. Taking y as 960 - x keeps it on the screen and
    // gives it awkward digits as well.
    f.events.push_back({frame, {FingerEvent::Kind::Down, {x, 960.0f - x}}});
    f.events.push_back({frame, {FingerEvent::Kind::Up, {}}});
    frame += 2;
  }
  f.events.push_back({frame, {FingerEvent::Kind::Background, {}}});
  const InputFile back = InputFile::Parse(f.ToText(), "written");
  EXPECT_EQ(back.width, 540);
  EXPECT_EQ(back.height, 960);
  ASSERT_EQ(back.events.size(), f.events.size());
  for (size_t i = 0; i < f.events.size(); ++i) {
    EXPECT_EQ(back.events[i].frame, f.events[i].frame) << i;
    EXPECT_EQ(back.events[i].event.kind, f.events[i].event.kind) << i;
    // Only Down events were given a position here, so only theirs are compared.
    if (f.events[i].event.kind == FingerEvent::Kind::Down) {
      // Exact equality on purpose: a tolerance would hide the rounding this test looks for.
      EXPECT_EQ(back.events[i].event.pixel.x, f.events[i].event.pixel.x) << i;
      EXPECT_EQ(back.events[i].event.pixel.y, f.events[i].event.pixel.y) << i;
    }
  }
}

}  // namespace
}  // namespace cr::app
