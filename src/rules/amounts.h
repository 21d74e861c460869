#pragma once
// The derived amounts of an order, in fen.

#include <cstdint>

#include "common_utils/log/log.h"
#include "records/source_records.h"
#include "rules/order_filter.h"
#include "rules/rule_lookups.h"

namespace ao {

// Backstage order (is_backstage_order not 0): pay_money. Online order: the filter's
// originalAmount once paid (order_status 1), else order_money.
int64_t contractMoneyAmount(const DataexportOrder& order, const OrderFilter& filter);

// contractMoney − commission − procedures_money; may be negative.
int64_t receivableAmount(int64_t contractMoney, const DataexportOrder& order);

// Online order (0): the filter's originalAmount, whatever the order's status. Backstage order
// (1): the sum of return_money over every collection of the order, in any state, looked up by
// `returnsOfOrder` with the order's order_code; a failed lookup is logged under `message` with
// the field "error" and counts as no collection. Any other is_backstage_order: 0, and nothing is
// looked up.
int64_t totalReceivedAmount(const DataexportOrder& order, const OrderFilter& filter,
                            const LookupAll<ReturnMoneyRecord>& returnsOfOrder,
                            const common_utils::log::Message& message);

}  // namespace ao
