#pragma once
// The derived amounts of an order, in fen.

#include <cstdint>
#include <vector>

#include "records/source_records.h"
#include "rules/order_filter.h"

namespace ao {

// Backstage order (is_backstage_order not 0): pay_money. Online order: the filter's
// originalAmount once paid (order_status 1), else order_money.
int64_t contractMoneyAmount(const DataexportOrder& order, const OrderFilter& filter);

// contractMoney − commission − procedures_money; may be negative.
int64_t receivableAmount(int64_t contractMoney, const DataexportOrder& order);

// The change a refund makes: 0 − refund_money (a refund of 500 fen gives −500, a negative
// refund a positive change), stopping at the bound rather than overflowing.
int64_t refundChange(int64_t refundMoney);

// Whether receivableAmount or totalReceivedAmount of the order stopped at a 64-bit bound: the
// row keeps the bound, and the pipeline says so, as it does for other data it cannot take as
// it is.
bool orderAmountsSaturate(const DataexportOrder& order, const OrderFilter& filter,
                          const std::vector<ReturnMoneyRecord>& collections);

// Whether refundChange stopped at the bound (a refund_money of the 64-bit minimum).
bool refundChangeSaturates(int64_t refundMoney);

// Whether totalReceivedAmount reads the order's collections: only a backstage order's.
bool totalCountsCollections(const DataexportOrder& order);

// Online order (0): the filter's originalAmount, whatever the order's status. Backstage order
// (1): the sum of return_money over `collections`, every return-money record of the order in
// any state (none: 0). Any other is_backstage_order: 0.
int64_t totalReceivedAmount(const DataexportOrder& order, const OrderFilter& filter,
                            const std::vector<ReturnMoneyRecord>& collections);

}  // namespace ao
