#pragma once
// One order detail (dwd_f_order / dwd_f_account_order) from one order of dataexport_order: the
// order's own columns, what its sale record, customer, collections and contract add, and the
// texts the rules give them.

#include <vector>

#include "base/instant.h"
#include "records/detail_records.h"
#include "records/source_records.h"
#include "rules/order_filter.h"

namespace ao {

// What an order detail takes besides the order; an empty record where nothing was found.
struct OrderDetailFacts {
  OrderFilter filter;
  OrderSaleRecord earliestSale;  // the order's earliest sale record
  OptInstant userRegtime;
  OptInstant firstPaidReturnTime;              // a backstage order's first collection in force
  std::vector<ReturnMoneyRecord> collections;  // a backstage order's return-money records
  Contract contract;                           // the first contract row the server returned
};

// The detail of an order with an order_code.
DwdFAccountOrder orderDetailOf(const DataexportOrder& order, const OrderDetailFacts& facts);

}  // namespace ao
