#include "platform/services/EventLog.h"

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

Json ToJson(const EventParams& parameters) {
  Json out = Json::object();
  for (const auto& [key, value] : parameters) out[key] = value;
  return out;
}

std::filesystem::path EventLog::DataFolder() {
  if (!Settings::isOpen()) return {};
  return Settings::file().parent_path();
}

std::string EventLog::LocalTimeNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

std::filesystem::path EventLog::file() const {
  std::filesystem::path dir = DataFolder();
  if (dir.empty()) return {};
  return dir / "analytics" / (service_ + ".jsonl");
}

bool EventLog::Writable() const {
  const std::filesystem::path f = file();
  if (f.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(f.parent_path(), ec);
  std::ofstream out(f, std::ios::app);
  return static_cast<bool>(out);
}

bool EventLog::Append(Json line) {
  const std::filesystem::path f = file();
  if (f.empty()) return false;
  line["time"] = LocalTimeNow();
  std::error_code ec;
  std::filesystem::create_directories(f.parent_path(), ec);
  const std::uintmax_t before = std::filesystem::file_size(f, ec);
  const bool existed = !ec;
  std::ofstream out(f, std::ios::app);
  out << line.dump() << '\n';
  out.flush();
  if (!out) {
    out.close();
    // A line cut short (a full disk) would run into the next one and spoil it too: take it back.
    if (existed) std::filesystem::resize_file(f, before, ec);
    if (!warned_) Log::Error("cannot write analytics events to {}", f.string());
    warned_ = true;
    return false;
  }
  return true;
}

}  // namespace cr
