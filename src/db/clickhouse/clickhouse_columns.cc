#include "db/clickhouse/clickhouse_columns.h"

#include "db/clickhouse/clickhouse_identifier.h"
#include "db/clickhouse/tab_separated.h"

namespace ao {

Result<std::vector<ClickhouseColumn>> tableColumns(const ClickhouseClient& db,
                                                   std::string_view table) {
  auto rows = queryRows(db,
                        "SELECT name, type, default_kind FROM system.columns WHERE database = "
                        "currentDatabase() AND table = " +
                            quoteClickhouseLiteral(table) + " FORMAT TabSeparated",
                        3, "the columns of " + std::string(table));
  if (!rows.ok()) return rows.failure();
  std::vector<ClickhouseColumn> columns;
  for (std::vector<std::string>& row : *rows) {
    columns.push_back({std::move(row[0]), std::move(row[1]), std::move(row[2])});
  }
  if (columns.empty()) {
    return Error{ErrorKind::kNotFound, "table " + std::string(table) + " does not exist"};
  }
  return columns;
}

Result<std::map<std::string, std::vector<ClickhouseColumn>>> columnsOnShards(
    const ClickhouseClient& db, std::string_view cluster, std::string_view database,
    std::string_view table) {
  Result<std::string> allReplicas =
      db.query("SELECT count() FROM system.table_functions WHERE name = 'clusterAllReplicas'");
  if (!allReplicas.ok()) return allReplicas.failure();
  const std::string function = allReplicas->starts_with("1") ? "clusterAllReplicas" : "cluster";
  const std::string clusterName = quoteClickhouseLiteral(cluster);
  const std::string databaseName = quoteClickhouseLiteral(database);
  // The subquery of a join runs on each server that answers, so each row carries the address of
  // the server it came from: the servers of a cluster on one host differ only by port.
  const std::string sql =
      "SELECT address, name, type, default_kind FROM " + function + "(" + clusterName +
      ", system, columns) ANY LEFT JOIN (SELECT " + databaseName +
      " AS database, "
      "arrayStringConcat(groupArray(concat(host_name, ':', toString(port))), ',') AS address "
      "FROM system.clusters WHERE cluster = " +
      clusterName + " AND is_local) USING database WHERE database = " + databaseName +
      " AND table = " + quoteClickhouseLiteral(table) + " FORMAT TabSeparated";
  auto rows = queryRows(db, sql, 4, "the columns of " + std::string(table) + " on the shards");
  if (!rows.ok()) return rows.failure();
  std::map<std::string, std::vector<ClickhouseColumn>> shards;
  for (std::vector<std::string>& row : *rows) {
    shards[row[0]].push_back({std::move(row[1]), std::move(row[2]), std::move(row[3])});
  }
  return shards;
}

}  // namespace ao
