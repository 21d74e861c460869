#pragma once
// JSON value texts for log lines: strings escaped so that no value can break a line or the
// object, numbers in plain decimal notation.

#include <string>
#include <string_view>

namespace common_utils::log {

// Appends `text` as a quoted JSON string. Quotes, backslashes and control characters are
// escaped; valid UTF-8 (Chinese included) is copied as it is; every byte that is not part of
// a valid UTF-8 sequence becomes \ufffd, so the line stays valid UTF-8.
void AppendJSONString(std::string& out, std::string_view text);

// Appends `value` in its shortest decimal form that reads back to the same double, never with
// an exponent (0.00001, 1000000000000000000000). NaN and the infinities have no JSON number,
// so they are written as the strings "NaN", "+Inf" and "-Inf".
void AppendJSONFloat(std::string& out, double value);

}  // namespace common_utils::log
