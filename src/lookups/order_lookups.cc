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

Lookup<DwdFAccountOrder> orderDetailOfCode(const MysqlDB& analysis, MysqlTableSet tables,
                                           std::string_view orderCode, bool logged) {
  return analysis.first<DwdFAccountOrder>(Select{.table = DwdFAccountOrder::TableName(tables),
                                                 .where = "order_code =? ",
                                                 .params = {std::string(orderCode)},
                                                 .orderBy = "id asc",
                                                 .logged = logged});
}

Lookup<Contract> contractOfOrder(const MysqlDB& analysis, std::string_view orderCode, bool logged) {
  return analysis.first<Contract>(Select{.table = Contract::TableName(),
                                         .where = "order_code = ? ",
                                         .params = {std::string(orderCode)},
                                         .orderBy = "id asc",
                                         .logged = logged});
}

Result<KeyedRows<DataexportOrder>> ordersOfCodes(const MysqlDB& analysis,
                                                 const std::vector<std::string>& orderCodes,
                                                 bool logged) {
  const std::string table = DataexportOrder::TableName();
  return selectByKeys<DataexportOrder>(
      analysis,
      {.table = table, .keyColumn = "order_code", .orderBy = "t.id asc", .logged = logged},
      orderCodes);
}

Result<KeyedRows<DwdFAccountOrder>> orderDetailsOfCodes(const MysqlDB& analysis,
                                                        MysqlTableSet tables,
                                                        const std::vector<std::string>& orderCodes,
                                                        bool logged) {
  const std::string table = DwdFAccountOrder::TableName(tables);
  return selectByKeys<DwdFAccountOrder>(
      analysis,
      {.table = table, .keyColumn = "order_code", .orderBy = "t.id asc", .logged = logged},
      orderCodes);
}

Result<KeyedRows<Contract>> contractsOfOrders(const MysqlDB& analysis,
                                              const std::vector<std::string>& orderCodes,
                                              bool logged) {
  const std::string table = Contract::TableName();
  return selectByKeys<Contract>(
      analysis,
      {.table = table, .keyColumn = "order_code", .orderBy = "t.id asc", .logged = logged},
      orderCodes);
}

}  // namespace ao
