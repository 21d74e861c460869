#pragma once
// Time values of the records: an instant with microsecond precision (MySQL DATETIME holds
// microseconds; a 64-bit count of them reaches year 1, which a zero date reads as).

#include <chrono>
#include <optional>

namespace ao {

using Instant = std::chrono::sys_time<std::chrono::microseconds>;
using OptInstant = std::optional<Instant>;

}  // namespace ao
