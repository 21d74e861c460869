#include "db/mysql/mysql_time.h"

#include <chrono>
#include <cstdio>

namespace ao {
namespace {

using std::chrono::days;
using std::chrono::microseconds;
using std::chrono::seconds;

}  // namespace

Instant zeroDateInstant() { return Instant(std::chrono::sys_days(std::chrono::year(1) / 1 / 1)); }

Instant instantFromLocalWallClock(const WallClock& wall, const LocalZone& zone) {
  if (wall.year == 0 || wall.month == 0 || wall.day == 0) return zeroDateInstant();
  const std::chrono::sys_days date(std::chrono::year(wall.year) /
                                   std::chrono::month(static_cast<unsigned>(wall.month)) /
                                   std::chrono::day(static_cast<unsigned>(wall.day)));
  // The wall-clock time read as if it were UTC, then moved by the zone's offset. The offset
  // is taken a second time at the first guess so that times near a change of offset land
  // on the offset in force at the result.
  const int64_t asUtc =
      date.time_since_epoch().count() * 86400 + wall.hour * 3600 + wall.minute * 60 + wall.second;
  const int64_t guess = asUtc - zone.offsetAt(asUtc).value_or(0);
  const int64_t utc = asUtc - zone.offsetAt(guess).value_or(0);
  return Instant(seconds(utc)) + microseconds(wall.microsecond);
}

WallClock localWallClockOf(Instant instant, const LocalZone& zone) {
  if (instant == zeroDateInstant()) return WallClock{};
  const auto whole = std::chrono::floor<seconds>(instant);
  // Where the conversion fails, the fields of a zeroed struct tm, as they always were.
  const LocalTime local =
      zone.timeAt(whole.time_since_epoch().count()).value_or(LocalTime{.year = 1900, .month = 1});
  return WallClock{
      .year = local.year,
      .month = local.month,
      .day = local.day,
      .hour = local.hour,
      .minute = local.minute,
      .second = local.second,
      .microsecond = static_cast<int>((instant - whole).count()),
  };
}

std::string formatWallClock(const WallClock& wall) {
  char text[48];
  int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", wall.year, wall.month,
                        wall.day, wall.hour, wall.minute, wall.second);
  if (wall.microsecond != 0) {
    n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ".%06d", wall.microsecond);
  }
  return std::string(text, static_cast<size_t>(n));
}

}  // namespace ao
