#include "lookups/order_lookups.h"

#include <string>
#include <utility>
#include <vector>

#include "db/init_mysql.h"

namespace ao {

Lookup<DataexportOrder> orderOfCode(std::string_view orderCode, bool logged) {
  return AnalysisDB.First<DataexportOrder>(Select{.table = DataexportOrder::TableName(),
                                                  .where = "order_code =? ",
                                                  .params = {std::string(orderCode)},
                                                  .orderBy = "id asc",
                                                  .logged = logged});
}

Lookup<DwdFAccountOrder> orderDetailOfCode(std::string_view orderCode, bool logged) {
  return AnalysisDB.First<DwdFAccountOrder>(Select{.table = DwdFAccountOrder::TableName(),
                                                   .where = "order_code =? ",
                                                   .params = {std::string(orderCode)},
                                                   .orderBy = "id asc",
                                                   .logged = logged});
}

Lookup<Contract> contractOfOrder(std::string_view orderCode, ContractChoice choice, bool logged) {
  Select select{.table = Contract::TableName(),
                .where = "order_code = ? ",
                .params = {std::string(orderCode)},
                .logged = logged};
  if (choice == ContractChoice::kFirstById) {
    select.orderBy = "id asc";
    return AnalysisDB.First<Contract>(std::move(select));
  }
  Result<std::vector<Contract>> rows = AnalysisDB.Find<Contract>(select);
  if (!rows.ok()) return Error{rows.error()};
  if (rows->empty()) return std::optional<Contract>();
  return std::optional<Contract>(std::move(rows->front()));
}

}  // namespace ao
