/*
 * Reads an order's return-money records in two forms: by one order number, or by many at once
 * through selectByKeys. The single lookups share one Select builder and differ in condition and
 * sort. Each lookup has a counterpart for many orders that must keep its filter and row order, so
 * that a caller may switch forms and still get the same first row. Nothing is kept between calls.
 */
#include "lookups/return_lookups.h"

#include <string>

namespace ao {
namespace {

// The order number travels as a bound parameter, copied into a string the Select owns, so the
// caller's view need not outlive the statement. The condition must hold exactly one placeholder.
Select returnSelect(const char* where, const char* orderBy, std::string_view orderCode,
                    bool logged) {
  return Select{.table = ReturnMoneyRecord::TableName(),
                .where = where,
                .params = {std::string(orderCode)},
                .orderBy = orderBy,
                .logged = logged};
}

}  // namespace

Lookup<ReturnMoneyRecord> firstPaidReturn(const MysqlDB& analysis, std::string_view orderCode,
                                          bool logged) {
  // The id breaks ties: of two collected rows with equal return_time and ids 7 and 9, row 7 is the
  // answer.
  return analysis.first<ReturnMoneyRecord>(
      returnSelect("order_code = ? AND state = 1", "return_time asc, id asc", orderCode, logged));
}

Result<std::vector<ReturnMoneyRecord>> returnsOfOrder(const MysqlDB& analysis,
                                                      std::string_view orderCode, bool logged) {
  return analysis.find<ReturnMoneyRecord>(returnSelect("order_code = ? ", "", orderCode, logged));
}

Lookup<ReturnMoneyRecord> returnOfOrder(const MysqlDB& analysis, std::string_view orderCode,
                                        bool logged) {
  return analysis.first<ReturnMoneyRecord>(
      returnSelect("order_code =? ", "id asc", orderCode, logged));
}

// State and sort repeat those of firstPaidReturn; change both together, or the two forms will pick
// different rows.
Result<KeyedRows<ReturnMoneyRecord>> firstPaidReturnsOfOrders(
    const MysqlDB& analysis, const std::vector<std::string>& orderCodes, bool logged) {
  const std::string table = ReturnMoneyRecord::TableName();
  return selectByKeys<ReturnMoneyRecord>(analysis,
                                         {.table = table,
                                          .keyColumn = "order_code",
                                          .condition = "t.state = 1",
                                          .orderBy = "t.return_time asc, t.id asc",
                                          .logged = logged},
                                         orderCodes);
}

Result<KeyedRows<ReturnMoneyRecord>> returnsOfOrders(const MysqlDB& analysis,
                                                     const std::vector<std::string>& orderCodes,
                                                     bool logged) {
  const std::string table = ReturnMoneyRecord::TableName();
  return selectByKeys<ReturnMoneyRecord>(
      analysis, {.table = table, .keyColumn = "order_code", .logged = logged}, orderCodes);
}

// No state filter here: a row of another state may come first, as in returnOfOrder.
Result<KeyedRows<ReturnMoneyRecord>> firstReturnsOfOrders(
    const MysqlDB& analysis, const std::vector<std::string>& orderCodes, bool logged) {
  const std::string table = ReturnMoneyRecord::TableName();
  return selectByKeys<ReturnMoneyRecord>(
      analysis,
      {.table = table, .keyColumn = "order_code", .byId = IdOrder::kAscending, .logged = logged},
      orderCodes);
}

}  // namespace ao
