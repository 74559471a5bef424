/*
 * Converts between calendar fields and the C library's tm, leaving time zone and carry-over to
 * localtime_r and mktime.
 */
#include "platform/services/LocalDateTime.h"

#include <ctime>

#include <fmt/format.h>

namespace cr {

namespace {
// tm counts years from 1900 and months from 0.
LocalDateTime FromTm(const std::tm& t) {
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}
}  // namespace

LocalDateTime LocalDateTime::FromTime(std::chrono::system_clock::time_point t) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&tt, &local);
  return FromTm(local);
}

bool LocalDateTime::Valid() const {
  // The month must be checked first, as it indexes kDays below.
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 and 2024 are leap years, 1900 is not: centuries count only when divisible by 400.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int inMonth = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= inMonth && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

LocalDateTime LocalDateTime::Plus(int days, int hours, int minutes, int seconds) const {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day + days;
  t.tm_hour = hour + hours;
  t.tm_min = minute + minutes;
  t.tm_sec = second + seconds;
  t.tm_isdst = -1;  // whatever daylight saving holds on the target day
  // mktime rewrites out-of-range fields in place: 31 December plus one day goes in as day 32 and
  // comes out as 1 January of the next year.
  std::mktime(&t);
  return FromTm(t);
}

std::string LocalDateTime::ToString() const {
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", year, month, day, hour, minute, second);
}

}  // namespace cr
