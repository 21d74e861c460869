#pragma once
// What was sold: the membership products, their level (the data spec text) and payment type.

#include <string>
#include <string_view>

#include "records/source_records.h"
#include "rules/order_filter.h"

namespace ao {

// The three membership products, compared as whole texts: a trailing blank is another product.
bool isMemberProduct(std::string_view productType);

// A membership product's level from the filter ("level" 1..7); an unknown level gives an empty
// text, never the order's data_spec. Any other product: its data_spec unchanged.
std::string dataSpecText(const DataexportOrder& order, const OrderFilter& filter);

// A membership product: the filter's "recordPayType", counted from 1. Any other product: the
// order's vip_type, counted from 0. Unknown codes give an empty text.
std::string vipTypeText(const DataexportOrder& order, const OrderFilter& filter);

}  // namespace ao
