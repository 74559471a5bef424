// An input file (`--input`): refused only with an InputFileError naming the file and a line the
// text has; an accepted one keeps its frames in order and on the screen, and writing it back
// reads back as the same events, the written text being a fixed point.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/InputFile.h"
#include "fuzz/FuzzWorld.h"

using namespace cr;
using namespace cr::app;
using cr::fuzz::FuzzWorld;

namespace {

bool Same(const InputFile& a, const InputFile& b) {
  if (a.width != b.width || a.height != b.height || a.events.size() != b.events.size()) return false;
  for (size_t i = 0; i < a.events.size(); ++i) {
    const TimedFingerEvent &x = a.events[i], &y = b.events[i];
    // Bit for bit: the recording promises the same floats back.
    if (x.frame != y.frame || x.event.kind != y.event.kind || x.event.pixel.x != y.event.pixel.x ||
        x.event.pixel.y != y.event.pixel.y)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  InputFile file;
  try {
    file = InputFile::Parse(text, "run.txt");
  } catch (const InputFileError& e) {
    const std::string message = e.what();
    if (!message.starts_with("run.txt:")) FuzzWorld::Finding("InputFile::Parse", "the error does not name the file");
    const size_t line = std::strtoul(message.c_str() + 8, nullptr, 10);
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (line < 1 || line > lines) FuzzWorld::Finding("InputFile::Parse", "the error names a line the file does not have");
    return 0;
  } catch (const std::exception& e) {
    FuzzWorld::Finding("InputFile::Parse threw", e.what());
  }

  int64_t last = 1;
  for (const TimedFingerEvent& e : file.events) {
    if (e.frame < last) FuzzWorld::Finding("InputFile::Parse", "frames out of order or before the first");
    last = e.frame;
    const Vec2 p = e.event.pixel;
    if (!(p.x >= 0.0f && p.x <= static_cast<float>(file.width) && p.y >= 0.0f && p.y <= static_cast<float>(file.height)))
      FuzzWorld::Finding("InputFile::Parse", "a pixel off the screen was taken");
  }
  const std::string written = file.ToText();
  InputFile again;
  try {
    again = InputFile::Parse(written, "written.txt");
  } catch (const std::exception& e) {
    FuzzWorld::Finding("InputFile::ToText wrote a file that is refused", e.what());
  }
  if (!Same(file, again)) FuzzWorld::Finding("InputFile::ToText", "the written file reads back as other events");
  if (again.ToText() != written) FuzzWorld::Finding("InputFile::ToText", "writing the file back changes it");
  return 0;
}
