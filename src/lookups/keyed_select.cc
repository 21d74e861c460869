#include "lookups/keyed_select.h"

namespace ao {

std::string keysTable(std::size_t keyCount) {
  // A bare placeholder would make the derived table a CHAR column, which drops the key's blanks
  // at the end; CONCAT keeps them, and keeps the key coercible, so that the column's own
  // collation decides the comparison, as it does in `column = ?`.
  std::string sql = "(SELECT 0 AS lookup_index, CONCAT(?, '') AS lookup_key";
  for (std::size_t i = 1; i < keyCount; ++i)
    sql += " UNION ALL SELECT " + std::to_string(i) + ", CONCAT(?, '')";
  return sql + ") AS k";
}

namespace keyed_select_detail {

std::string statement(const KeyedSelect& select, std::string_view columns, std::size_t keyCount) {
  std::string sql = "SELECT k.lookup_index";
  sql += columns;
  sql += " FROM ";
  sql += keysTable(keyCount);
  sql += " JOIN ";
  sql += quoteIdentifier(select.table);
  sql += " AS t ON t.";
  sql += quoteIdentifier(select.keyColumn);
  sql += " = k.lookup_key";
  if (!select.condition.empty()) {
    sql += " AND ";
    sql += select.condition;
  }
  return sql;
}

}  // namespace keyed_select_detail
}  // namespace ao
