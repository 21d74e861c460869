#pragma once
// One order detail (dwd_f_order / dwd_f_account_order) from one order of dataexport_order:
// the order's own columns, what its sale record, customer, collections and contract add, and
// the texts the rules give them.

#include "records/detail_records.h"
#include "records/source_records.h"
#include "rules/order_filter.h"
#include "rules/rule_lookups.h"

namespace ao {

// Every lookup an order detail needs, in one place: the pipeline hands in the database's,
// so that they could later be fetched a page at a time without touching the rules.
struct OrderDetailLookups {
  LookupOne<OrderSaleRecord> saleRecordOfOrder;  // the order's earliest sale record
  LookupOne<RegistrationTimeRow> enterpriseRegisterTime;
  LookupOne<DwdFUserbaseBaseinfo> userOfUserid;
  LookupOne<ReturnMoneyRecord> firstPaidReturn;
  LookupAll<ReturnMoneyRecord> returnsOfOrder;
  LookupOne<Contract> contractOfOrder;  // the first contract row the server returns

  // The named lookups on AnalysisDB, VelmorDB and VelmorSubjectDB.
  static OrderDetailLookups database();
};

// The detail of an order with an order_code, its filter already parsed. A failed lookup is
// logged as "dealAllDataAccountOrder" with "error" and leaves its columns empty, as does a
// lookup that finds nothing (silently).
DwdFAccountOrder orderDetailOf(const DataexportOrder& order, const OrderFilter& filter,
                               const OrderDetailLookups& lookups);

}  // namespace ao
