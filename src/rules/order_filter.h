#pragma once
// The order's options: the JSON object of dataexport_order.filter, key by key.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/result.h"

namespace ao {

// Every number in the map is a floating-point value, whatever its digits: the filter's readers
// have always seen them so, and `filterInt` truncates accordingly (integers beyond 2^53 lose
// their last digits, far beyond any amount in fen).
using OrderFilter = nlohmann::json::object_t;  // key text -> value of any JSON type

// The keys the rules read; any other key is ignored.
inline constexpr std::string_view kOriginalAmountKey = "originalAmount";  // amount paid, fen
inline constexpr std::string_view kLevelKey = "level";                    // membership level
inline constexpr std::string_view kRecordPayTypeKey = "recordPayType";    // membership pay type

// The map of a filter text, or why the text is not a JSON object (empty text included). JSON
// null is an empty map, not a failure.
Result<OrderFilter> decodeOrderFilter(std::string_view text);

// The value under `key` as an integer by IntAllDef, with the default 0.
int64_t filterInt(const OrderFilter& filter, std::string_view key);

}  // namespace ao
