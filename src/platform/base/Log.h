#pragma once
// The engine's log. Lines go to stderr (or a file the app chooses) and to any capture that tests
// install to read what the game wrote.

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cr {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Write(LogLevel level, std::string_view text);
  // Whether a line of this level would be printed or captured (a debug line nobody sees is not
  // even formatted).
  static bool Wanted(LogLevel level);
  template <class... A>
  static void Debug(fmt::format_string<A...> f, A&&... a) {
    if (Wanted(LogLevel::Debug)) Write(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void Info(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...)); }
  template <class... A>
  static void Warning(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...)); }
  template <class... A>
  static void Error(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...)); }

  // Lines below this level are not printed (captures still see them).
  static inline LogLevel printLevel = LogLevel::Info;
  static inline bool printEnabled = true;
  static void SetSink(std::function<void(LogLevel, std::string_view)> sink);
};

// Collects every log line while alive; for tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<LogLine>& lines() const { return lines_; }
  bool Contains(std::string_view needle, LogLevel atLeast = LogLevel::Debug) const;
  size_t Count(std::string_view needle) const;
  void Clear() { lines_.clear(); }

 private:
  friend class Log;
  std::vector<LogLine> lines_;
  LogCapture* previous_;
};

const char* ToString(LogLevel level);

}  // namespace cr
