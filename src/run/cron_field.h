#pragma once
// One field of a six-field schedule ("*/15", "1-5", "MON,WED", "?") as the set of values
// it admits.

#include <bitset>
#include <span>
#include <string_view>

#include "base/result.h"

namespace ao {

// What a field admits: its name for error texts, its range and, for month and day of week,
// the three-letter names of its values starting at `min`.
struct CronFieldKind {
  std::string_view name;
  int min;
  int max;
  std::span<const std::string_view> names;
};

extern const CronFieldKind kSecondField;
extern const CronFieldKind kMinuteField;
extern const CronFieldKind kHourField;
extern const CronFieldKind kDayOfMonthField;
extern const CronFieldKind kMonthField;
extern const CronFieldKind kDayOfWeekField;

struct CronField {
  std::bitset<64> values;  // bit v set: the value v matches
  bool any = false;        // written as "*" or "?" (day of month / day of week rule)
};

// Parses a comma-separated list of "*", "?", "v", "a-b", each optionally followed by "/step".
// A step on a single value runs from it to the field's maximum. Names match in any case.
Result<CronField> parseCronField(std::string_view text, const CronFieldKind& kind);

}  // namespace ao
