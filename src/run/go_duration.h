#pragma once
// Durations written as in "@every 1h30m": a sequence of decimal numbers, each with an
// optional fraction and a unit (ns, us, µs, ms, s, m, h), with an optional sign; "0" alone
// is zero.

#include <chrono>
#include <string_view>

#include "base/result.h"

namespace ao {

Result<std::chrono::nanoseconds> parseGoDuration(std::string_view text);

}  // namespace ao
