#pragma once
// The columns of a table as the server has them: the definition the operator chose, which the
// writer encodes its rows to.

#include <map>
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

// The columns of `database`.`table` on the shards of `cluster`, keyed by the address under which
// the cluster lists the server that answered ("host:port"; empty for a server that does not find
// itself in the cluster). They are read through the cluster table function: one replica of every
// shard answers, every replica where the server offers clusterAllReplicas. A server without such
// a table has no entry; a shard that cannot be reached fails the whole reading.
Result<std::map<std::string, std::vector<ClickhouseColumn>>> columnsOnShards(
    const ClickhouseClient& db, std::string_view cluster, std::string_view database,
    std::string_view table);

}  // namespace ao
