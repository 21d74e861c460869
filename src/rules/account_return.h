#pragma once
// One return (dwd_f_return / dwd_f_account_return): a payment collected against an order, with
// its channel, receiving company and the check of that company against the signing one, beside a
// flat picture of the order and its salesperson.

#include <string>

#include "base/instant.h"
#include "records/detail_records.h"
#include "records/source_records.h"
#include "rules/order_filter.h"

namespace ao {

// What a return takes besides its source row; an empty record where nothing was found.
struct ReturnFacts {
  DataexportOrder order;         // the collection's order (for a paid order: the order itself)
  OrderSaleRecord earliestSale;  // the order's earliest sale record, whatever its state
  OrderFilter filter;
  OptInstant saleTime;        // saleTimeFallback: the order's sale_time or the effective record's
  std::string paymentNumber;  // an online payment's transaction number
};

// A return from a return-money record in force: its time, amount, channel, bank and who entered
// it; the receiving company by its bank.
DwdFAccountReturn returnOfReturnMoneyRecord(const ReturnMoneyRecord& record,
                                            const ReturnFacts& facts);

// A return from an order paid online (facts.order is the order): its pay time, the filter's
// amount, the pay way, the channel's transaction number; always received by the Velmor company.
DwdFAccountReturn returnOfPaidOrder(const ReturnFacts& facts);

}  // namespace ao
