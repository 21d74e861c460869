#pragma once
// Every lookup the pipelines make, each declared once (lookup_spec.h). The single statements'
// texts are those the statement log has always shown; where two lookups differ only in that
// spelling (the sale records), each pipeline keeps its own.

#include <string_view>

#include "lookups/lookup_spec.h"
#include "records/detail_records.h"
#include "records/source_records.h"

namespace ao {
namespace named_lookups_detail {

// Of the stored order detail only its order status is read; of the contract its status, code and
// time; of the user its registration time.
inline constexpr std::string_view kOrderDetailColumns[] = {"id", "order_code", "order_status"};
inline constexpr std::string_view kContractColumns[] = {"id", "order_code", "contract_status",
                                                        "contract_code", "contract_time"};
inline constexpr std::string_view kUserColumns[] = {"id", "userid", "l_registedate"};

// The rows in force among all of a table's: sale records neither pending (2) nor voided (-2),
// collections of state 1. Marked on the load of all the rows, which the lookups of only those
// rows read.
inline constexpr std::string_view kSaleRecordSubsets[] = {"t.state != 2 AND t.state != -2"};
inline constexpr std::string_view kReturnSubsets[] = {"t.state = 1"};

inline bool earliestReturnFirst(const ReturnMoneyRecord& a, const ReturnMoneyRecord& b) {
  // As "ORDER BY return_time asc, id asc": a NULL time first.
  if (a.ReturnTime != b.ReturnTime) return a.ReturnTime < b.ReturnTime;
  return a.ID < b.ID;
}

}  // namespace named_lookups_detail

// The dataexport_order row with the order number (lowest id).
inline constexpr LookupSpec<DataexportOrder> kOrderOfCode{.name = "dataexport_order.order_code",
                                                          .table = "dataexport_order",
                                                          .keyColumn = "order_code",
                                                          .where = "order_code =? ",
                                                          .orderBy = "id asc"};

// The order detail already stored for the order number (lowest id), in the run's order-detail
// table (dwd_f_account_order, its "_test" namesake or the staging table of this run).
inline constexpr LookupSpec<DwdFAccountOrder> kOrderDetailOfCode{
    .name = "order_detail.order_code",
    .keyColumn = "order_code",
    .columns = named_lookups_detail::kOrderDetailColumns,
    .where = "order_code =? ",
    .orderBy = "id asc"};

// The order's contract with the lowest id.
inline constexpr LookupSpec<Contract> kContractOfOrder{
    .name = "contract.order_code",
    .table = "contract",
    .keyColumn = "order_code",
    .columns = named_lookups_detail::kContractColumns,
    .where = "order_code = ? ",
    .orderBy = "id asc"};

// The order's earliest or latest sale record, whatever its state; "tight SQL" is the spelling of
// the returns and return changes' single statement ("ordercode =? "): the same lookup, whose
// logged statement differs only in its spacing. The four share one run-wide load, so they differ
// only in their order and their single statement's text.
constexpr LookupSpec<OrderSaleRecord> saleRecordOfOrder(RowOrder<OrderSaleRecord> order,
                                                        std::string_view where,
                                                        std::string_view orderBy) {
  return {.name = "order_sale_record.ordercode",
          .db = SourceDb::kVelmor,
          .table = "order_sale_record",
          .keyColumn = "ordercode",
          .order = order,
          .where = where,
          .orderBy = orderBy,
          .subsets = named_lookups_detail::kSaleRecordSubsets};
}
inline constexpr LookupSpec<OrderSaleRecord> kEarliestSaleRecord =
    saleRecordOfOrder(lowestIdFirst<OrderSaleRecord>, "ordercode = ? ", "id asc");
inline constexpr LookupSpec<OrderSaleRecord> kLatestSaleRecord =
    saleRecordOfOrder(highestIdFirst<OrderSaleRecord>, "ordercode = ? ", "id desc");
inline constexpr LookupSpec<OrderSaleRecord> kEarliestSaleRecordTightSql =
    saleRecordOfOrder(lowestIdFirst<OrderSaleRecord>, "ordercode =? ", "id asc");
inline constexpr LookupSpec<OrderSaleRecord> kLatestSaleRecordTightSql =
    saleRecordOfOrder(highestIdFirst<OrderSaleRecord>, "ordercode =? ", "id desc");

// The order's earliest sale record that is neither pending (2) nor voided (-2).
inline constexpr LookupSpec<OrderSaleRecord> kFirstEffectiveSaleRecord{
    .name = "order_sale_record.ordercode effective",
    .db = SourceDb::kVelmor,
    .table = "order_sale_record",
    .keyColumn = "ordercode",
    .condition = named_lookups_detail::kSaleRecordSubsets[0],
    .where = "ordercode =? AND state !=2 AND state !=-2 ",
    .orderBy = "id asc",
    .within = &kEarliestSaleRecord,
    .subset = 0};

// The dwd_f_userbase_baseinfo row of the user id (lowest id).
inline constexpr LookupSpec<DwdFUserbaseBaseinfo> kUserOfUserid{
    .name = "dwd_f_userbase_baseinfo.userid",
    .db = SourceDb::kVelmorSubject,
    .table = "dwd_f_userbase_baseinfo",
    .keyColumn = "userid",
    .columns = named_lookups_detail::kUserColumns,
    .where = "userid = ? ",
    .orderBy = "id asc"};

// The order's return-money records, whatever their state; the two share one run-wide load.
constexpr LookupSpec<ReturnMoneyRecord> returnsOfOrder(std::string_view where,
                                                       std::string_view orderBy) {
  return {.name = "return_money_record.order_code",
          .table = "return_money_record",
          .keyColumn = "order_code",
          .where = where,
          .orderBy = orderBy,
          .subsets = named_lookups_detail::kReturnSubsets};
}
// Every one of them, and the one with the lowest id.
inline constexpr LookupSpec<ReturnMoneyRecord> kReturnsOfOrder =
    returnsOfOrder("order_code = ? ", "");
inline constexpr LookupSpec<ReturnMoneyRecord> kReturnOfOrder =
    returnsOfOrder("order_code =? ", "id asc");

// The order's first collection in force (state 1): the earliest return time, then lowest id.
inline constexpr LookupSpec<ReturnMoneyRecord> kFirstPaidReturn{
    .name = "return_money_record.order_code paid",
    .table = "return_money_record",
    .keyColumn = "order_code",
    .condition = named_lookups_detail::kReturnSubsets[0],
    .order = named_lookups_detail::earliestReturnFirst,
    .where = "order_code = ? AND state = 1",
    .orderBy = "return_time asc, id asc",
    .within = &kReturnsOfOrder,
    .subset = 0};

// A lookup read from another's load keeps exactly the rows that load marks for it.
template <class Record>
constexpr bool readsItsSubset(const LookupSpec<Record>& spec) {
  return spec.within->table == spec.table && spec.within->keyColumn == spec.keyColumn &&
         spec.within->db == spec.db && spec.within->condition.empty() &&
         spec.within->columns.data() == spec.columns.data() &&
         spec.within->subsets[spec.subset] == spec.condition;
}
static_assert(readsItsSubset(kFirstEffectiveSaleRecord));
static_assert(readsItsSubset(kFirstPaidReturn));

// The weixin_pay and ali_pay rows with the merchant trade number (lowest id).
inline constexpr LookupSpec<WeixinPay> kWeixinPayOfTradeNo{.name = "weixin_pay.out_trade_no",
                                                           .table = "weixin_pay",
                                                           .keyColumn = "out_trade_no",
                                                           .where = "out_trade_no = ? ",
                                                           .orderBy = "id asc"};
inline constexpr LookupSpec<AliPay> kAliPayOfTradeNo{.name = "ali_pay.out_trade_no",
                                                     .table = "ali_pay",
                                                     .keyColumn = "out_trade_no",
                                                     .where = "out_trade_no = ? ",
                                                     .orderBy = "id asc"};

}  // namespace ao
