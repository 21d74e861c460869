#include "rules/order_filter.h"

#include <exception>
#include <string>
#include <utility>

#include "common_utils/convert/int_all_def.h"

namespace ao {
namespace {

using nlohmann::json;

// Holds every number as a double, as a reader that knows only one kind of number would: the
// integer digits are rounded to the nearest double exactly as a decimal-to-float reading does.
bool numbersAsFloats(int /*depth*/, json::parse_event_t event, json& parsed) {
  if (event == json::parse_event_t::value &&
      (parsed.is_number_integer() || parsed.is_number_unsigned())) {
    parsed = parsed.get<double>();
  }
  return true;
}

}  // namespace

Result<OrderFilter> decodeOrderFilter(std::string_view text) {
  try {
    json parsed = json::parse(text, numbersAsFloats);
    if (parsed.is_null()) return OrderFilter{};
    if (!parsed.is_object()) {
      return Error{ErrorKind::kBadData,
                   std::string("filter is not a JSON object: ") + parsed.type_name()};
    }
    return std::move(parsed.get_ref<OrderFilter&>());
  } catch (const std::exception& e) {
    return Error{ErrorKind::kBadData, e.what()};
  }
}

int64_t filterInt(const OrderFilter& filter, std::string_view key) {
  auto found = filter.find(key);
  return common_utils::convert::IntAllDef(found == filter.end() ? nullptr : &found->second, 0);
}

}  // namespace ao
