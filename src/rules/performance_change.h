#pragma once
// One performance change (dwd_f_performance_change / dwd_f_account_order_change): the change
// itself (from a sale record or a refund) beside a flat picture of its order as the run reads it.

#include <vector>

#include "base/instant.h"
#include "records/detail_records.h"
#include "records/source_records.h"
#include "rules/order_filter.h"

namespace ao {

// What a change takes from its order; an empty record where nothing was found.
struct PerformanceChangeFacts {
  DataexportOrder order;
  DwdFAccountOrder orderDetail;  // the stored order detail; only its order_status is read
  Contract contract;             // the order's first contract by id
  OptInstant userRegtime;
  OrderFilter filter;
  std::vector<ReturnMoneyRecord> collections;  // a backstage order's return-money records
};

// A change from a sale record of state 1 or -1: its own saler, time, value and reason, and the
// order columns (order status in the completed form).
DwdFAccountOrderChange changeOfSaleRecord(const OrderSaleRecord& sale,
                                          const PerformanceChangeFacts& facts);

// A change from a refund: the refunded amount taken negative, the refund's time and reason, the
// saler of the order's latest sale record, and the order columns (order status in the paid
// form).
DwdFAccountOrderChange changeOfRefund(const RefundRecord& refund, const OrderSaleRecord& latestSale,
                                      const PerformanceChangeFacts& facts);

}  // namespace ao
