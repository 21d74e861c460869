// The local zone's wall clock against localtime_r itself, in zones with and without a span of
// one offset around now, and in TZ values that only libc reads.

#include "base/local_time.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/scoped_time_zone.h"

namespace ao {
namespace {

using namespace std::chrono;
using test::ScopedTimeZone;

std::optional<LocalTime> libcLocalTime(int64_t utcSeconds) {
  const time_t t = static_cast<time_t>(utcSeconds);
  struct tm fields {};
  if (localtime_r(&t, &fields) == nullptr) return std::nullopt;
  return LocalTime{fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,  fields.tm_hour,
                   fields.tm_min,         fields.tm_sec,     fields.tm_gmtoff};
}

int64_t utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
  return (sys_days(year(y) / mo / d) + hours(h) + minutes(mi) + seconds(s))
      .time_since_epoch()
      .count();
}

// The edges that matter: Shanghai's changes of offset (1900, its last daylight saving time in
// 1991), the ends of the years the job handles, of 32-bit and of unsigned 32-bit seconds.
std::vector<int64_t> instants() {
  std::vector<int64_t> all;
  for (const int64_t edge :
       {utc(1, 1, 1), utc(1900, 12, 31, 15, 54, 17), utc(1919, 4, 12, 16), utc(1991, 4, 13, 18),
        utc(1991, 9, 14, 17), int64_t{0}, utc(2024, 4, 30, 18), int64_t{INT32_MAX},
        int64_t{UINT32_MAX}, utc(2106, 2, 7), utc(9999, 12, 31, 23, 59, 59)}) {
    for (int64_t around = -1; around <= 1; ++around) all.push_back(edge + around);
  }
  // And a sweep over four centuries that meets every hour of the day.
  for (int64_t t = utc(1850, 1, 1); t < utc(2250, 1, 1); t += 3 * 86400 + 3607) all.push_back(t);
  return all;
}

TEST(LocalTime, ShowsWhatLocaltimeShows) {
  const char* zones[] = {"Asia/Shanghai", ":Asia/Shanghai", "UTC",          "America/New_York",
                         "Europe/London", "CST-8",          "Nowhere/Zone", "",
                         nullptr};
  const std::vector<int64_t> all = instants();
  for (const char* zone : zones) {
    ScopedTimeZone scoped(zone);
    const LocalZone local = LocalZone::current();
    for (const int64_t t : all) {
      const std::optional<LocalTime> libc = libcLocalTime(t);
      ASSERT_EQ(local.timeAt(t), libc) << "TZ=\"" << (zone ? zone : "(unset)") << "\" at " << t;
      ASSERT_EQ(local.offsetAt(t), libc ? std::optional(libc->offset) : std::nullopt) << t;
    }
  }
}

TEST(LocalTime, FollowsLibcWhenTzChangesWithoutTzset) {
  ScopedTimeZone scoped("UTC");
  ASSERT_EQ(LocalZone::current().timeAt(0), libcLocalTime(0));
  setenv("TZ", "Asia/Shanghai", 1);
  for (const int64_t t : {int64_t{0}, utc(2024, 4, 30, 18)}) {
    EXPECT_EQ(LocalZone::current().timeAt(t), libcLocalTime(t)) << t;
  }
}

}  // namespace
}  // namespace ao
