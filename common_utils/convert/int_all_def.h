#pragma once
// Lenient conversion of a parsed JSON value to an integer, for option maps whose values were
// written by many hands over the years: numbers, numbers as texts, and sometimes nothing.

#include <cstdint>
#include <nlohmann/json.hpp>

namespace common_utils::convert {

// The value as a 64-bit integer:
//   absent (nullptr) or null      -> `def`
//   signed integer                -> the value
//   floating-point number         -> truncated toward zero; beyond the 64-bit range the nearest
//                                    bound, NaN `def`
//   text                          -> read as a decimal integer with an optional leading "+" or
//                                    "-"; any other character, an empty text or surrounding
//                                    blanks give 0 (not `def`); beyond the range the nearest bound
//   anything else (true/false, object, array, binary, unsigned integer) -> `def`
// Never throws.
int64_t IntAllDef(const nlohmann::json* value, int64_t def);

inline int64_t IntAllDef(const nlohmann::json& value, int64_t def) {
  return IntAllDef(&value, def);
}

}  // namespace common_utils::convert
