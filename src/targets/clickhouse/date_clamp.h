#pragma once
// The range of times the ClickHouse tables are given: a DateTime column holds 1970 to early
// 2106, and the sale, return, refund and contract times outside a round range are bad source data
// that the reports rather see as empty than as a wrapped date.

#include "base/instant.h"

namespace ao {

// The time unchanged when it lies within 1970-01-01 00:00:00 UTC .. 2105-12-31 23:59:59 UTC,
// both bounds included; absent otherwise (and when absent).
OptInstant validateAndFormatDate(const OptInstant& time);

}  // namespace ao
