/*
 * Turns a built line into one record at the end of the service's file. Both Append overloads meet
 * in the JsonLine one, which finds the path, adds the time and writes. The Json overload builds in
 * the same line_ buffer that line() hands out, so it discards a line still being built there. The
 * file is opened and closed for each record, so no descriptor is held between calls.
 */
#include "platform/services/EventLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fstream>

#include "platform/base/Log.h"
#include "platform/data/Settings.h"

namespace cr {

const char* ToString(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start: return "Start";
    case ProgressionStatus::Complete: return "Complete";
    case ProgressionStatus::Fail: return "Fail";
  }
  return "?";
}

// A key given twice keeps its last value, since each assignment overwrites the earlier one.
Json ToJson(const EventParams& parameters) {
  Json out = Json::object();
  for (const auto& [key, value] : parameters) out[key] = value;
  return out;
}

std::filesystem::path EventLog::DataFolder() {
  if (!Settings::isOpen()) return {};
  return Settings::file().parent_path();
}

namespace {
void FormatLocalTime(char (&text)[32]) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0) text[0] = '\0';
}
}  // namespace

std::string EventLog::LocalTimeNow() {
  char text[32];
  FormatLocalTime(text);
  return text;
}

std::filesystem::path EventLog::file() const {
  std::filesystem::path dir = DataFolder();
  if (dir.empty()) return {};
  return dir / "analytics" / (service_ + ".jsonl");
}

// Append mode creates a missing file but leaves existing content alone, so the probe adds no line.
bool EventLog::Writable() const {
  const std::filesystem::path f = file();
  if (f.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(f.parent_path(), ec);
  std::ofstream out(f, std::ios::app);
  return static_cast<bool>(out);
}

// Anything but an object adds no fields, so the record then holds only the time.
bool EventLog::Append(Json line) {
  JsonLine& out = this->line();
  if (line.is_object()) out.Fields(line);
  return Append(out);
}

// Returns false so that callers can return it directly. warned_ is not cleared again, so each
// EventLog logs one failure at most.
bool EventLog::Fail(const char* file) {
  if (!warned_) Log::Error("cannot write analytics events to {}", file);
  warned_ = true;
  return false;
}

bool EventLog::Append(JsonLine& line) {
  if (!Settings::isOpen()) return false;
  // The path is found again only when the data folder changed.
  if (Settings::file().native() != pathFor_ || path_.empty()) {
    const std::filesystem::path f = file();
    if (f.empty()) return false;
    pathFor_ = Settings::file().native();
    path_ = f.native();
  }
  char time[32];
  FormatLocalTime(time);
  // The time goes in last, and overflow is tested after it because these bytes too may be the ones
  // that do not fit.
  line.Str("time", time);
  if (line.overflowed()) return Fail(path_.c_str());
  int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  // The folder is created only when the open reports it missing, which spares the usual call that
  // work.
  if (fd < 0 && errno == ENOENT) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  }
  if (fd < 0) return Fail(path_.c_str());
  // The size before the write is what a partial line is cut back to.
  struct stat st {};
  const bool sized = ::fstat(fd, &st) == 0;
  const std::string_view text = line.text();
  char newline = '\n';
  // iovec wants a non-const pointer although writev only reads from it. The newline is a second
  // part, so text and line break go out in one call without being joined first.
  iovec parts[2] = {{const_cast<char*>(text.data()), text.size()}, {&newline, 1}};
  const ssize_t want = static_cast<ssize_t>(text.size() + 1);
  ssize_t wrote = ::writev(fd, parts, 2);
  if (wrote != want) {
    // A line cut short (a full disk) would run into the next one and spoil it too: take it back.
    if (sized && wrote > 0 && ::ftruncate(fd, st.st_size) != 0) wrote = -1;
    ::close(fd);
    return Fail(path_.c_str());
  }
  ::close(fd);
  return true;
}

}  // namespace cr
