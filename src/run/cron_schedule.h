#pragma once
// A cron schedule: six fields, seconds first ("0 30 2 * * *"), or a descriptor ("@daily",
// "@every 1h30m"), optionally prefixed with "TZ=<zone> " or "CRON_TZ=<zone> ".

#include <bitset>
#include <chrono>
#include <string>
#include <string_view>

#include "base/result.h"
#include "date/tz.h"

namespace ao {

class CronSchedule {
 public:
  // What next() answers when no run falls within the search window (e.g. "0 0 0 30 2 *").
  static constexpr std::chrono::sys_seconds kNever = std::chrono::sys_seconds::max();

  // Fields are evaluated in `default_zone` unless the text names its own zone. "@every"
  // runs at every_start + k * interval (k >= 1); the interval is whole seconds, rounded down,
  // and at least one second.
  static Result<CronSchedule> parse(std::string_view spec, const date::time_zone* default_zone,
                                    std::chrono::sys_seconds every_start);

  // The first run strictly after `after`, or kNever. Local times that a daylight-saving
  // change skips do not run; a local time that occurs twice runs at its first occurrence.
  std::chrono::sys_seconds next(std::chrono::sys_seconds after) const;

  // The same schedule with "@every" counted from `start` (no effect on field schedules).
  CronSchedule withEveryStart(std::chrono::sys_seconds start) const;

  const date::time_zone* zone() const { return zone_; }

  // "YYYY-MM-DD hh:mm:ss" of `at` in the schedule's zone.
  std::string localText(std::chrono::sys_seconds at) const;

 private:
  CronSchedule() = default;
  bool dayMatches(date::year_month_day ymd, date::weekday wd) const;
  std::chrono::sys_seconds nextByFields(std::chrono::sys_seconds after) const;

  const date::time_zone* zone_ = nullptr;
  std::bitset<64> seconds_, minutes_, hours_, days_of_month_, months_, days_of_week_;
  bool any_day_of_month_ = false;
  bool any_day_of_week_ = false;
  std::chrono::seconds every_{0};  // non-zero for "@every"
  std::chrono::sys_seconds every_start_{};
};

}  // namespace ao
