/*
 * Converts between the text of a finger recording and its list of timed events. Parse walks the
 * text line by line, cuts comments, splits the rest into words and uses a LineReader to check
 * them, throwing on the first fault. The header has to come before any event, because its width
 * and height bound the positions that follow. Writing goes through WriteHeader and WriteEvent,
 * which a caller can use one event at a time, or through ToText for a complete recording.
 */
#include "app/InputFile.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <sstream>

namespace cr::app {
namespace {

// Whole numbers up to this are exact as floats, so Pixel's comparison against a side loses
// nothing.
constexpr int kMaxSide = 65536;

// Splits a line (comment already cut) into words separated by spaces or tabs.
std::vector<std::string_view> Words(std::string_view line) {
  // The words are views into the caller's text and hold only while that text lives.
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    // Trailing blanks leave i and j both at the end, which must not add an empty word.
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// Made anew for each line with words; it keeps a reference to the name, so the name must outlive
// it.
class LineReader {
 public:
  LineReader(const std::string& name, size_t line) : name_(name), line_(line) {}

  [[noreturn]] void Fail(std::string_view field, const std::string& what) const {
    throw InputFileError(fmt::format("{}:{}: {}: {}", name_, line_, field, what));
  }

  template <class T>
  T Whole(const std::vector<std::string_view>& w, size_t i, std::string_view field, T min, T max) const {
    if (i >= w.size()) Fail(field, "missing number");
    T v{};
    auto [end, ec] = std::from_chars(w[i].data(), w[i].data() + w[i].size(), v);
    // from_chars stops at the first character it cannot use, so the end check is what rejects
    // "12x".
    if (ec != std::errc() || end != w[i].data() + w[i].size())
      Fail(field, fmt::format("expected a whole number, got \"{}\"", w[i]));
    if (v < min || v > max) Fail(field, fmt::format("{} is outside {}..{}", v, min, max));
    return v;
  }

  float Pixel(const std::vector<std::string_view>& w, size_t i, std::string_view field, int side) const {
    if (i >= w.size()) Fail(field, "missing number");
    float v = 0.0f;
    auto [end, ec] = std::from_chars(w[i].data(), w[i].data() + w[i].size(), v);
    // from_chars also accepts "inf" and "nan", hence the finite check.
    if (ec != std::errc() || end != w[i].data() + w[i].size() || !std::isfinite(v))
      Fail(field, fmt::format("expected a number, got \"{}\"", w[i]));
    // The far edge is allowed: on a side of 720, 720 passes and 720.5 fails.
    if (v < 0.0f || v > static_cast<float>(side))
      Fail(field, fmt::format("{} is off the {} pixel screen", w[i], side));
    return v;
  }

  void NoMore(const std::vector<std::string_view>& w, size_t count) const {
    if (w.size() > count) Fail("end", fmt::format("unexpected \"{}\"", w[count]));
  }

 private:
  const std::string& name_;
  size_t line_;
};

const char* Word(FingerEvent::Kind kind) {
  switch (kind) {
    case FingerEvent::Kind::Down: return "down";
    case FingerEvent::Kind::Move: return "move";
    case FingerEvent::Kind::Up: return "up";
    case FingerEvent::Kind::Background: return "background";
    case FingerEvent::Kind::Resume: return "resume";
  }
  return "?";
}

}  // namespace

InputFile InputFile::Parse(std::string_view text, const std::string& name) {
  InputFile file;
  bool haveHeader = false;
  size_t lineNo = 0;
  int64_t lastFrame = 0;
  size_t lastFrameLine = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    // For a last line without a newline this goes past the end of the text, which ends the loop.
    pos = eol + 1;
    ++lineNo;
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> w = Words(line);
    // Blank and comment lines are skipped after being counted, so line numbers in messages match
    // the file.
    if (w.empty()) continue;
    LineReader r(name, lineNo);
    if (!haveHeader) {
      if (w[0] != "cityrunner-input")
        r.Fail("header", fmt::format("expected \"cityrunner-input 1 WIDTH HEIGHT\", got \"{}\"", w[0]));
      // The wide range lets version 2 reach the message below instead of a range error.
      if (r.Whole<int>(w, 1, "version", 0, 1 << 30) != 1)
        r.Fail("version", fmt::format("version {} is not known (1 is)", w[1]));
      file.width = r.Whole<int>(w, 2, "width", 1, kMaxSide);
      file.height = r.Whole<int>(w, 3, "height", 1, kMaxSide);
      r.NoMore(w, 4);
      haveHeader = true;
      continue;
    }
    TimedFingerEvent e;
    e.frame = r.Whole<int64_t>(w, 0, "frame", 1, std::numeric_limits<int64_t>::max());
    // Equal frames pass, since one frame can hold several events, such as a down and an up.
    if (e.frame < lastFrame)
      r.Fail("frame", fmt::format("frame {} comes before frame {} of line {}", e.frame, lastFrame, lastFrameLine));
    if (w.size() < 2) r.Fail("word", "missing (down, move, up, background or resume)");
    const std::string_view word = w[1];
    size_t count = 2;
    if (word == "down" || word == "move") {
      e.event.kind = word == "down" ? FingerEvent::Kind::Down : FingerEvent::Kind::Move;
      e.event.pixel = {r.Pixel(w, 2, "x", file.width), r.Pixel(w, 3, "y", file.height)};
      count = 4;
    } else if (word == "up") {
      e.event.kind = FingerEvent::Kind::Up;
    } else if (word == "background") {
      e.event.kind = FingerEvent::Kind::Background;
    } else if (word == "resume") {
      e.event.kind = FingerEvent::Kind::Resume;
    } else {
      r.Fail("word", fmt::format("unknown word \"{}\" (expected down, move, up, background or resume)", word));
    }
    // Rejects leftovers: "5 up 10 20" fails on "10", as only down and move take a position.
    r.NoMore(w, count);
    lastFrame = e.frame;
    lastFrameLine = lineNo;
    file.events.push_back(e);
  }
  if (!haveHeader)
    LineReader(name, lineNo == 0 ? 1 : lineNo).Fail("header", "missing: the file has no \"cityrunner-input 1 WIDTH HEIGHT\" line");
  return file;
}

void InputFile::WriteHeader(std::ostream& out, int width, int height) {
  out << fmt::format("cityrunner-input 1 {} {}\n", width, height);
  out << "# frame word [x y]: x from the left, y from the bottom, in pixels of that screen\n";
}

void InputFile::WriteEvent(std::ostream& out, int64_t frame, const FingerEvent& event) {
  const bool placed = event.kind == FingerEvent::Kind::Down || event.kind == FingerEvent::Kind::Move;
  // fmt's shortest form reads back as the same float.
  if (placed)
    out << fmt::format("{} {} {} {}\n", frame, Word(event.kind), event.pixel.x, event.pixel.y);
  else
    out << fmt::format("{} {}\n", frame, Word(event.kind));
}

std::string InputFile::ToText() const {
  std::ostringstream out;
  WriteHeader(out, width, height);
  for (const TimedFingerEvent& e : events) WriteEvent(out, e.frame, e.event);
  return out.str();
}

}  // namespace cr::app
