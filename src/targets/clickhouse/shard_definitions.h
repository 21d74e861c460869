#pragma once
// On a cluster: whether the local table behind a Distributed table is defined on every shard as
// the Distributed table declares it, so that what the Distributed table takes, every shard
// stores as it is. Pure: the definitions are read by the caller (clickhouse_columns.h).

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/result.h"
#include "db/clickhouse/clickhouse_catalog.h"
#include "db/clickhouse/clickhouse_columns.h"

namespace ao {

struct ShardDefinitions {
  std::string local;                            // the local table, as statements name it
  const std::vector<ClusterReplica>& replicas;  // the cluster's servers
  // The local table's columns on each server that answered, by the addresses it is listed under
  // (joined by ","; empty when it does not find itself in the cluster).
  const std::map<std::string, std::vector<ClickhouseColumn>>& shards;
  const std::vector<ClickhouseColumn>& distributed;  // the Distributed table's columns
  const std::vector<std::string>& sent;              // the columns the writer sends
};

// Ok when every shard answered with columns that `fits` accepts (the writer's plan for them)
// and that give every sent column the Distributed table's type; otherwise kBadData naming the
// shard, its server and what differs: "<local> on shard 2 (h:9000) declares column x Int32,
// the Distributed table Int64", "<local> does not exist on shard 2 (h:9000)".
Status checkShardDefinitions(
    const ShardDefinitions& definitions,
    const std::function<Status(const std::vector<ClickhouseColumn>&)>& fits);

}  // namespace ao
