#pragma once
// One return change (dwd_f_return_change / dwd_f_account_return_change): a change that reaches
// an order after money was returned on it (a sale-record correction or a refund), beside the
// picture of the return it touches and of the order.

#include <string>

#include "records/detail_records.h"
#include "records/source_records.h"
#include "rules/order_filter.h"

namespace ao {

// What a return change takes besides its source row; an empty record where nothing was found.
struct ReturnChangeFacts {
  DataexportOrder order;
  ReturnMoneyRecord firstReturn;  // the order's return-money record with the lowest id
  OrderSaleRecord latestSale;     // refunds: the order's latest sale record
  OrderFilter filter;
  std::string paymentNumber;  // refunds: the online payment's transaction number
};

// Whether a sale-record correction came after the order's return: both times are known and the
// record was created strictly later. An absent time gives no row (and never stops the scan).
bool correctionAfterReturn(const OrderSaleRecord& sale, const ReturnMoneyRecord& firstReturn);

// A return change from a sale-record correction: its saler (unchanged), time, value and reason,
// and the return it touches.
DwdFAccountReturnChange returnChangeOfSaleRecord(const OrderSaleRecord& sale,
                                                 const ReturnChangeFacts& facts);

// A return change from a refund: the refunded amount taken negative, its time and reason type,
// the order's payment (pay time, the filter's amount, the transaction number) and the saler of
// its latest sale record.
DwdFAccountReturnChange returnChangeOfRefund(const RefundRecord& refund,
                                             const ReturnChangeFacts& facts);

}  // namespace ao
