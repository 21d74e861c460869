/*
 * Finds the sale record that stands for an order, by lowest or highest id, either for one order
 * number or for many through selectByKeys. The single lookups turn a form into condition text and
 * sort direction, then take the first row. The versions for many orders sort the same way, so the
 * first row under each key matches the single answer.
 */
#include "lookups/sale_record_lookups.h"

#include <string>

namespace ao {
namespace {

Select saleRecordSelect(const char* where, const char* orderBy, std::string_view orderCode,
                        bool logged) {
  return Select{.table = OrderSaleRecord::TableName(),
                .where = where,
                .params = {std::string(orderCode)},
                .orderBy = orderBy,
                .logged = logged};
}

}  // namespace

Lookup<OrderSaleRecord> saleRecordOfOrder(const MysqlDB& velmor, std::string_view orderCode,
                                          SaleRecordForm form, bool logged) {
  const char* where = "ordercode = ? ";
  const char* orderBy = "id asc";
  // The form sets two independent things: the direction of the id sort and the blank before the
  // placeholder. The blank changes the logged text but not the rows matched. With ids 5 and 9,
  // both earliest forms give 5 and both latest forms give 9.
  switch (form) {
    case SaleRecordForm::kEarliest:
      break;
    case SaleRecordForm::kLatest:
      orderBy = "id desc";
      break;
    case SaleRecordForm::kEarliestCompact:
      where = "ordercode =? ";
      break;
    case SaleRecordForm::kLatestCompact:
      where = "ordercode =? ";
      orderBy = "id desc";
      break;
  }
  return velmor.first<OrderSaleRecord>(saleRecordSelect(where, orderBy, orderCode, logged));
}

Lookup<OrderSaleRecord> firstEffectiveSaleRecord(const MysqlDB& velmor, std::string_view orderCode,
                                                 bool logged) {
  // In SQL a comparison with null is not true, so a record with a null state is left out along
  // with states 2 and -2.
  return velmor.first<OrderSaleRecord>(
      saleRecordSelect("ordercode =? AND state !=2 AND state !=-2 ", "id asc", orderCode, logged));
}

Result<KeyedRows<OrderSaleRecord>> saleRecordsOfOrders(const MysqlDB& velmor,
                                                       const std::vector<std::string>& orderCodes,
                                                       SaleRecordForm form, bool logged) {
  // Only the direction matters here, so the compact forms fall together with their plain ones.
  const bool latest = form == SaleRecordForm::kLatest || form == SaleRecordForm::kLatestCompact;
  const std::string table = OrderSaleRecord::TableName();
  return selectByKeys<OrderSaleRecord>(velmor,
                                       {.table = table,
                                        .keyColumn = "ordercode",
                                        .byId = latest ? IdOrder::kDescending : IdOrder::kAscending,
                                        .logged = logged},
                                       orderCodes);
}

Result<KeyedRows<OrderSaleRecord>> effectiveSaleRecordsOfOrders(
    const MysqlDB& velmor, const std::vector<std::string>& orderCodes, bool logged) {
  const std::string table = OrderSaleRecord::TableName();
  // Must exclude the same states as firstEffectiveSaleRecord, or the two forms will disagree on
  // which record counts.
  return selectByKeys<OrderSaleRecord>(velmor,
                                       {.table = table,
                                        .keyColumn = "ordercode",
                                        .condition = "t.state != 2 AND t.state != -2",
                                        .byId = IdOrder::kAscending,
                                        .logged = logged},
                                       orderCodes);
}

}  // namespace ao
