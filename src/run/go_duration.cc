/*
 * Parses a signed run of number-and-unit parts into nanoseconds. The sign is stripped first; each
 * pass of the loop then reads a whole part, an optional fraction and a unit, and adds their
 * product to an unsigned total. The sign is applied at the end. Errors quote the text as given,
 * sign included.
 */
#include "run/go_duration.h"

#include <cstdint>
#include <limits>
#include <string>

namespace ao {
namespace {

// Bounds the magnitude for both signs, so negating it cannot overflow; the int64 minimum itself is
// refused as too large.
constexpr uint64_t kMax = std::numeric_limits<int64_t>::max();

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Nanoseconds per unit, or 0 for an unknown unit.
uint64_t unitNanoseconds(std::string_view unit) {
  if (unit == "ns") return 1;
  if (unit == "us" || unit == "\u00b5s" || unit == "\u03bcs") return 1'000;
  if (unit == "ms") return 1'000'000;
  if (unit == "s") return 1'000'000'000;
  if (unit == "m") return 60 * uint64_t{1'000'000'000};
  if (unit == "h") return 3600 * uint64_t{1'000'000'000};
  return 0;
}

Error invalid(std::string_view text, std::string_view why) {
  return Error{ErrorKind::kBadData,
               "invalid duration \"" + std::string(text) + "\": " + std::string(why)};
}

}  // namespace

Result<std::chrono::nanoseconds> parseGoDuration(std::string_view text) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s == "0") return std::chrono::nanoseconds{0};
  if (s.empty()) return invalid(text, "no number");

  uint64_t total = 0;
  while (!s.empty()) {
    // Whole part; digits beyond what fits are an overflow.
    uint64_t whole = 0;
    size_t i = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
      // Checked before multiplying, so that whole * 10 + digit stays within kMax and never wraps.
      if (whole > (kMax - (s[i] - '0')) / 10) return invalid(text, "too large");
      whole = whole * 10 + (s[i] - '0');
    }
    const bool has_whole = i > 0;
    // Fraction; digits beyond nanosecond precision are dropped.
    uint64_t fraction = 0;
    uint64_t scale = 1;
    bool has_fraction = false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      for (; i < s.size() && isDigit(s[i]); ++i) {
        has_fraction = true;
        // Stops at 10^18, which keeps both fraction and scale within 64 bits; later digits are
        // still consumed.
        if (scale < 1'000'000'000'000'000'000ULL) {
          fraction = fraction * 10 + (s[i] - '0');
          scale *= 10;
        }
      }
    }
    if (!has_whole && !has_fraction) return invalid(text, "expected a number");
    // The unit runs up to the next digit or dot, so "1h30m" splits before the 3, while "1h-30m"
    // yields the unknown unit "h-".
    size_t unit_end = i;
    while (unit_end < s.size() && s[unit_end] != '.' && !isDigit(s[unit_end])) ++unit_end;
    const std::string_view unit = s.substr(i, unit_end - i);
    if (unit.empty()) return invalid(text, "missing unit");
    const uint64_t per_unit = unitNanoseconds(unit);
    if (per_unit == 0) return invalid(text, "unknown unit \"" + std::string(unit) + "\"");
    if (whole > kMax / per_unit) return invalid(text, "too large");
    uint64_t part = whole * per_unit;
    if (fraction > 0) {
      // For "1.5h", fraction 5 and scale 10 add 5 * 360'000'000'000 ns to the whole hour; anything
      // below a nanosecond is cut off.
      part += static_cast<uint64_t>(static_cast<long double>(fraction) *
                                    (static_cast<long double>(per_unit) / scale));
      if (part > kMax) return invalid(text, "too large");
    }
    if (part > kMax - total) return invalid(text, "too large");
    total += part;
    s.remove_prefix(unit_end);
  }
  const auto magnitude = static_cast<int64_t>(total);
  return std::chrono::nanoseconds{negative ? -magnitude : magnitude};
}

}  // namespace ao
