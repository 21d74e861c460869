#include "common_utils/convert/int_all_def.h"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace common_utils::convert {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

int64_t IntOfFloat(double number, int64_t def) {
  if (std::isnan(number)) return def;
  // 2^63 is exact as a double; anything at or beyond it (or below -2^63) would not fit, and
  // converting it would be undefined, so it takes the nearest bound like a text does.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (number >= kTwoTo63) return kMax;
  if (number < -kTwoTo63) return kMin;
  return static_cast<int64_t>(number);  // truncates toward zero
}

// Strict decimal: [+-]digits, nothing else. The whole text is checked before the range, so a
// text that is not a number gives 0 however many digits it starts with.
int64_t IntOfText(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
  }
  // Accumulate as a negative number: its range reaches one further than the positive one.
  int64_t value = 0;
  for (char c : text) {
    const int digit = c - '0';
    if (value < (kMin + digit) / 10) return negative ? kMin : kMax;
    value = value * 10 - digit;
  }
  if (negative) return value;
  return value == kMin ? kMax : -value;
}

}  // namespace

int64_t IntAllDef(const nlohmann::json* value, int64_t def) {
  if (value == nullptr) return def;
  switch (value->type()) {
    case nlohmann::json::value_t::number_integer:
      return value->get<int64_t>();
    case nlohmann::json::value_t::number_float:
      return IntOfFloat(value->get<double>(), def);
    case nlohmann::json::value_t::string:
      return IntOfText(value->get_ref<const std::string&>());
    default:  // null, boolean, object, array, binary, unsigned integer, discarded
      return def;
  }
}

}  // namespace common_utils::convert
