#pragma once
// What the server says of its databases, tables and clusters: the engine of the handle's
// database (system.databases) and of a table (system.tables), the local table a Distributed
// table spreads over, and the servers of a cluster (system.clusters).

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "db/clickhouse/clickhouse_client.h"

namespace ao {

// The engine of the handle's database: "Ordinary", "Atomic", ...
Result<std::string> databaseEngine(const ClickhouseClient& db);

struct TableEngine {
  std::string engine;      // "MergeTree", "Distributed", ...
  std::string engineFull;  // the engine clause with its arguments, as the server keeps it
};

// The engine of `table` in the handle's database; kNotFound when the server knows no such table.
Result<TableEngine> tableEngine(const ClickhouseClient& db, std::string_view table);

// The cluster, database and table a Distributed table spreads its rows over.
struct DistributedEngine {
  std::string cluster;
  std::string database;
  std::string table;
};

// The first three arguments of a Distributed engine clause, "Distributed(c, db, t, rand())":
// each a bare name, a `quoted` name or a 'literal' (newer servers write literals). kBadData when
// the clause is not Distributed, or one of them is an expression (currentDatabase()).
Result<DistributedEngine> parseDistributedEngine(std::string_view engineFull);

struct ClusterReplica {
  int shard = 0;
  int replica = 0;
  std::string address;  // host_name:port, as the cluster lists the server
};

// The servers of `cluster` as the handle's server knows them, by shard and replica. kNotFound
// when it knows no such cluster.
Result<std::vector<ClusterReplica>> clusterReplicas(const ClickhouseClient& db,
                                                    std::string_view cluster);

}  // namespace ao
