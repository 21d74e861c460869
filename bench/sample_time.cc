/*
 * Writes an instant as Beijing wall-clock text, in a compact or a punctuated form.
 */
#include "bench/sample_time.h"

#include <cstdio>

namespace ao {

std::string sampleTimeText(Instant at, bool compact) {
  using namespace std::chrono;
  // The shift comes before the cut into days, so the date is Beijing's as well: 20:00 UTC on 1
  // March gives 04:00 on 2 March.
  const auto beijing = floor<seconds>(at) + hours(8);
  const auto day = floor<days>(beijing);
  const year_month_day date(day);
  const hh_mm_ss<seconds> time(beijing - day);
  char text[32];
  std::snprintf(text, sizeof text,
                compact ? "%04d%02u%02u%02ld%02ld%02lld" : "%04d-%02u-%02u %02ld:%02ld:%02lld",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<long>(time.hours().count()),
                static_cast<long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
  return text;
}

}  // namespace ao
