/*
 * Passes each line first to the newest live capture, then, if printing is on and the level is high
 * enough, to the sink or else stderr. Captures form a stack through their saved predecessors.
 */
#include "platform/base/Log.h"

#include <cstdio>

namespace cr {
namespace {
LogCapture* g_capture = nullptr;
// Built on first use, so logging during static start-up finds a constructed sink.
std::function<void(LogLevel, std::string_view)>& Sink() {
  static std::function<void(LogLevel, std::string_view)> sink;
  return sink;
}
}  // namespace

const char* ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

void Log::Write(LogLevel level, std::string_view text) {
  // Comes before the print filter, so a capture also gets lines too low to print.
  if (g_capture) g_capture->lines_.push_back({level, std::string(text)});
  if (!printEnabled || level < printLevel) return;
  if (Sink()) {
    Sink()(level, text);
    return;
  }
  std::fprintf(stderr, "[%s] %.*s\n", ToString(level), static_cast<int>(text.size()), text.data());
}

bool Log::Wanted(LogLevel level) { return g_capture || (printEnabled && level >= printLevel); }

void Log::SetSink(std::function<void(LogLevel, std::string_view)> sink) { Sink() = std::move(sink); }

LogCapture::LogCapture() : previous_(g_capture) { g_capture = this; }
// Captures must end in reverse order of creation, or this restores the wrong one.
LogCapture::~LogCapture() { g_capture = previous_; }

bool LogCapture::Contains(std::string_view needle, LogLevel atLeast) const {
  for (const LogLine& l : lines_)
    if (l.level >= atLeast && l.text.find(needle) != std::string::npos) return true;
  return false;
}

// Counts lines, not occurrences: a line holding the needle twice adds one.
size_t LogCapture::Count(std::string_view needle) const {
  size_t n = 0;
  for (const LogLine& l : lines_)
    if (l.text.find(needle) != std::string::npos) ++n;
  return n;
}

}  // namespace cr
