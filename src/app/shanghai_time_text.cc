/*
 * Formats a time point in a given zone by formatting its whole second and splicing the fraction in
 * ahead of the offset.
 */
#include "app/shanghai_time_text.h"

#include <cstdint>

namespace ao {

std::string localTimeText(std::chrono::sys_time<std::chrono::nanoseconds> time,
                          const date::time_zone& zone) {
  using std::chrono::seconds;
  // Rounds down before 1970 too, so the remainder is never negative.
  const auto second = std::chrono::floor<seconds>(time);
  const date::zoned_time<seconds> local(&zone, second);
  std::string text = date::format("%F %T", local);

  int64_t nanos = (time - second).count();
  if (nanos != 0) {
    // Filled from the right, keeping leading zeros: 50000000 ns gives "050000000", trimmed to
    // "05".
    std::string digits(9, '0');
    for (int i = 8; i >= 0; --i, nanos /= 10) digits[i] = static_cast<char>('0' + nanos % 10);
    digits.erase(digits.find_last_not_of('0') + 1);
    text += "." + digits;
  }
  return text + date::format(" %z %Z", local);
}

}  // namespace ao
