#pragma once
// A local calendar date and time of day, as notifications are scheduled.

#include <chrono>
#include <string>

namespace cr {

struct LocalDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;

  // The local date and time of a moment.
  static LocalDateTime FromTime(std::chrono::system_clock::time_point t);
  // Whether the fields name a real local date and time (hour 0..23, day within its month).
  bool Valid() const;
  // The same fields with an offset added and carried over (days, hours, ...), local time.
  LocalDateTime Plus(int days, int hours, int minutes, int seconds) const;
  // Midnight of the same day.
  LocalDateTime Midnight() const { return {year, month, day, 0, 0, 0}; }
  // "2026-12-24T12:30:00".
  std::string ToString() const;
  bool operator==(const LocalDateTime&) const = default;
};

}  // namespace cr
