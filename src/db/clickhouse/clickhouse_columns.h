#pragma once
// The columns of a table as the server has them: the definition the operator chose, which the
// writer encodes its rows to.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "db/clickhouse/clickhouse_client.h"

namespace ao {

struct ClickhouseColumn {
  std::string name;
  std::string type;         // e.g. "Nullable(String)"
  std::string defaultKind;  // "DEFAULT", "MATERIALIZED", "ALIAS" or empty (none)
};

// The columns of `table` in the handle's database, in table order (system.columns). kNotFound
// when the server knows no such table.
Result<std::vector<ClickhouseColumn>> tableColumns(const ClickhouseClient& db,
                                                   std::string_view table);

}  // namespace ao
