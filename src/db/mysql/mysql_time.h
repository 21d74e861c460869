#pragma once
// MySQL DATETIME values carry no zone: they are wall-clock times of the process's local
// zone (TZ), read and written as such.

#include <string>

#include "base/instant.h"
#include "base/local_time.h"

namespace ao {

// The fields of a DATETIME value as the server holds them.
struct WallClock {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
};

// What a zero date (0000-00-00 00:00:00) reads as: 0001-01-01 00:00:00 UTC.
Instant zeroDateInstant();

// The instant of a local wall-clock time. A date with a zero year, month or day is the
// zero date and gives zeroDateInstant(), whatever its time fields say.
Instant instantFromLocalWallClock(const WallClock& wall,
                                  const LocalZone& zone = LocalZone::current());

// The local wall-clock time of an instant; zeroDateInstant() gives the zero date again, so
// that a value read from a row is written back unchanged.
WallClock localWallClockOf(Instant instant, const LocalZone& zone = LocalZone::current());

// "YYYY-MM-DD hh:mm:ss", with ".ffffff" when the microseconds are not zero.
std::string formatWallClock(const WallClock& wall);

}  // namespace ao
