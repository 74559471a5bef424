#pragma once
// The text form of a finger recording: a header "cityrunner-input 1 WIDTH HEIGHT" naming the screen
// it was made on, then one event a line in frame order ("FRAME down X Y", "FRAME move X Y",
// "FRAME up", "FRAME background", "FRAME resume"), with "#" starting a comment. Frames count from
// the run's first frame (1); pixels count x from the left and y from the bottom of that screen.
// Reading is pure (text in, events out) so it can be fuzzed and tested without files.

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/FingerPlayer.h"

namespace cr::app {

// A malformed file; the message names the file, the line and the field.
class InputFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TimedFingerEvent {
  int64_t frame = 0;
  FingerEvent event;
};

class InputFile {
 public:
  int width = 0, height = 0;  // the screen the events were recorded on
  std::vector<TimedFingerEvent> events;

  // Reads `text`; throws InputFileError "NAME:LINE: FIELD: what is wrong" on the first fault.
  static InputFile Parse(std::string_view text, const std::string& name);

  // The header line (with its newline) for a recording on a width x height screen.
  static void WriteHeader(std::ostream& out, int width, int height);
  // One event line; pixels are written so that reading them back gives the same floats.
  static void WriteEvent(std::ostream& out, int64_t frame, const FingerEvent& event);
  // The whole file: header and events.
  std::string ToText() const;
};

}  // namespace cr::app
