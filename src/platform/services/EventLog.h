#pragma once
// The local backends' record: one JSON line per call, appended to analytics/<service>.jsonl in the
// data folder (the settings store's folder). Without a data folder nothing is written.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/Assets.h"
#include "platform/services/JsonLine.h"

namespace cr {

// Parameters of an analytics event, in the order they were added.
using EventParams = std::vector<std::pair<std::string, std::string>>;

// Status of a progression event.
enum class ProgressionStatus { Start, Complete, Fail };
const char* ToString(ProgressionStatus status);

// The usage-analytics service's start-up configuration.
struct UsageStartConfig {
  bool crashReporting = false;
  bool logging = false;
  std::string logLevel;
  bool messaging = false;
  bool allPerformanceMetrics = false;
};

// Parameters as a JSON object, in their order.
Json ToJson(const EventParams& parameters);

class EventLog {
 public:
  // The data folder in use (the settings store's), or empty while the store is memory-only.
  static std::filesystem::path DataFolder();
  // The current local date and time, "2026-12-23T18:05:00".
  static std::string LocalTimeNow();

  explicit EventLog(std::string service) : service_(std::move(service)) {}
  // analytics/<service>.jsonl in the data folder; empty without one.
  std::filesystem::path file() const;
  // Whether lines can be written now (a data folder exists and the file opens).
  bool Writable() const;
  // Appends `line` with the local time added; false (logged once) when it cannot be written.
  bool Append(Json line);
  // The same for a line built in `line()`: no heap allocation once the data folder's file has been
  // written to (a level event during play).
  bool Append(JsonLine& line);
  // Storage for the next line, emptied.
  JsonLine& line() {
    line_.Clear();
    return line_;
  }

 private:
  bool Fail(const char* file);

  std::string service_;
  bool warned_ = false;
  // The file of the data folder last written to, and the settings file it was found from.
  std::string path_, pathFor_;
  JsonLine line_;
};

}  // namespace cr
