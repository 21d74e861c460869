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

Lookup<Contract> contractOfOrder(const MysqlDB& analysis, std::string_view orderCode,
                                 ContractChoice choice, bool logged) {
  Select select{.table = Contract::TableName(),
                .where = "order_code = ? ",
                .params = {std::string(orderCode)},
                .logged = logged};
  if (choice == ContractChoice::kFirstById) {
    select.orderBy = "id asc";
    return analysis.first<Contract>(std::move(select));
  }
  Result<std::vector<Contract>> rows = analysis.find<Contract>(select);
  if (!rows.ok()) return rows.failure();
  if (rows->empty()) return std::optional<Contract>();
  return std::optional<Contract>(std::move(rows->front()));
}

}  // namespace ao
