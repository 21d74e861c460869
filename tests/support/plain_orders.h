#pragma once
// Orders with nothing related to them, for tests that care about how a run goes rather than
// what it derives: `count` orders "<prefix>1001", ..., each paid and changed on 2024-03-01.

#include <string>
#include <string_view>

namespace ao::test {

inline std::string plainOrdersInsert(std::string_view prefix, int count) {
  std::string sql =
      "INSERT INTO dataexport_order (id, order_code, order_status, is_backstage_order, "
      "pay_time, autoUpdate) VALUES ";
  for (int i = 1; i <= count; ++i) {
    sql += (i > 1 ? "," : "") + std::string("(") + std::to_string(i) + ",'" + std::string(prefix) +
           std::to_string(1000 + i) + "',1,0,'2024-03-01 10:00:00','2024-03-01 10:00:00')";
  }
  return sql;
}

}  // namespace ao::test
