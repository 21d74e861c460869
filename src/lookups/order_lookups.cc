/*
 * Finds the rows stored for order numbers in three tables of the analysis database: the orders,
 * the order details and the contracts. Each table can be asked in two ways: for one number, giving
 * its row with the lowest id or nullopt, or for a list of numbers in one joined statement, giving
 * the rows by number. Nothing is kept between calls, and a database error comes back in the
 * result.
 */
#include "lookups/order_lookups.h"

#include <string>
#include <utility>
#include <vector>

namespace ao {

Lookup<DataexportOrder> orderOfCode(const MysqlDB& analysis, std::string_view orderCode,
                                    bool logged) {
  return analysis.first<DataexportOrder>(Select{.table = DataexportOrder::TableName(),
                                                .where = "order_code =? ",
                                                .params = {std::string(orderCode)},
                                                .orderBy = "id asc",
                                                .logged = logged});
}

// The caller names the table, since the order details of a run may be in another table than the
// usual one.
Lookup<DwdFAccountOrder> orderDetailOfCode(const MysqlDB& analysis, const std::string& table,
                                           std::string_view orderCode, bool logged) {
  return analysis.first<DwdFAccountOrder>(Select{.table = table,
                                                 .where = "order_code =? ",
                                                 .params = {std::string(orderCode)},
                                                 .orderBy = "id asc",
                                                 .logged = logged});
}

Lookup<Contract> contractOfOrder(const MysqlDB& analysis, std::string_view orderCode, bool logged) {
  // The spacing of the condition differs from the two lookups above; it changes the logged text,
  // not the rows matched.
  return analysis.first<Contract>(Select{.table = Contract::TableName(),
                                         .where = "order_code = ? ",
                                         .params = {std::string(orderCode)},
                                         .orderBy = "id asc",
                                         .logged = logged});
}

// An empty list gives an empty map without a statement. Codes should be distinct: for {"A", "A"} a
// stored row joins at places 0 and 1, and both copies are pushed under "A".
Result<KeyedRows<DataexportOrder>> ordersOfCodes(const MysqlDB& analysis,
                                                 const std::vector<std::string>& orderCodes,
                                                 bool logged) {
  // KeyedSelect holds only a view of the name, so the string must live until the call returns.
  const std::string table = DataexportOrder::TableName();
  return selectByKeys<DataexportOrder>(
      analysis,
      {.table = table, .keyColumn = "order_code", .byId = IdOrder::kAscending, .logged = logged},
      orderCodes);
}

Result<KeyedRows<DwdFAccountOrder>> orderDetailsOfCodes(const MysqlDB& analysis,
                                                        const std::string& table,
                                                        const std::vector<std::string>& orderCodes,
                                                        bool logged) {
  // Of the stored order detail only its order status is read.
  static constexpr std::string_view kColumns[] = {"id", "order_code", "order_status"};
  // Fields outside kColumns stay empty in these records, so a caller that needs another one must
  // have it added there first. Rows are filed under the code as asked, even where the stored
  // spelling differs.
  return selectByKeys<DwdFAccountOrder>(analysis,
                                        {.table = table,
                                         .keyColumn = "order_code",
                                         .byId = IdOrder::kAscending,
                                         .columns = kColumns,
                                         .logged = logged},
                                        orderCodes);
}

Result<KeyedRows<Contract>> contractsOfOrders(const MysqlDB& analysis,
                                              const std::vector<std::string>& orderCodes,
                                              bool logged) {
  const std::string table = Contract::TableName();
  // A row shows the contract's status, code and time only.
  static constexpr std::string_view kColumns[] = {"id", "order_code", "contract_status",
                                                  "contract_code", "contract_time"};
  // A contract missing from the map had no matching row; an entry is made only when a row is read.
  return selectByKeys<Contract>(analysis,
                                {.table = table,
                                 .keyColumn = "order_code",
                                 .byId = IdOrder::kAscending,
                                 .columns = kColumns,
                                 .logged = logged},
                                orderCodes);
}

}  // namespace ao
