#pragma once
// The start-up line's clock text: "2024-05-01 02:00:00.123456789 +0800 CST".

#include <date/tz.h>

#include <chrono>
#include <string>

namespace ao {

// `time` in `zone`: date, time, the fraction of the second to the nanosecond with its trailing
// zeros dropped (and no point when it is zero), the offset as +hhmm and the zone's abbreviation.
std::string localTimeText(std::chrono::sys_time<std::chrono::nanoseconds> time,
                          const date::time_zone& zone);

}  // namespace ao
