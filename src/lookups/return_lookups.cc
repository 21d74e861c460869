#include "lookups/return_lookups.h"

#include <string>

#include "db/init_mysql.h"

namespace ao {
namespace {

Select returnSelect(const char* where, const char* orderBy, std::string_view orderCode,
                    bool logged) {
  return Select{.table = ReturnMoneyRecord::TableName(),
                .where = where,
                .params = {std::string(orderCode)},
                .orderBy = orderBy,
                .logged = logged};
}

}  // namespace

Lookup<ReturnMoneyRecord> firstPaidReturn(std::string_view orderCode, bool logged) {
  return AnalysisDB.First<ReturnMoneyRecord>(
      returnSelect("order_code = ? AND state = 1", "return_time asc, id asc", orderCode, logged));
}

Result<std::vector<ReturnMoneyRecord>> returnsOfOrder(std::string_view orderCode, bool logged) {
  return AnalysisDB.Find<ReturnMoneyRecord>(returnSelect("order_code = ? ", "", orderCode, logged));
}

Lookup<ReturnMoneyRecord> returnOfOrder(std::string_view orderCode, bool logged) {
  return AnalysisDB.First<ReturnMoneyRecord>(
      returnSelect("order_code =? ", "id asc", orderCode, logged));
}

}  // namespace ao
