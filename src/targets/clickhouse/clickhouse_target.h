#pragma once
// The ClickHouse target of account_order_ck: the four tables dwd_f_order,
// dwd_f_performance_change, dwd_f_return and dwd_f_return_change in the database Clickhouse.DB,
// as the operator defined them.
//
// One target serves one run. Its truncation step first reads the four tables' definitions and
// plans each kind's encoding (table_plan.h); a table whose definition cannot be read or does not
// fit is neither emptied nor written in this run, and its failure counts against the run.
// With the all-or-nothing rebuild the run writes staging tables instead (staged_tables.h).
//
// On a cluster (Clickhouse.Cluster) each of the four is a Distributed table over the cluster,
// spreading its rows over a local table on every shard:
//   - the Distributed table's engine names the local table; a table that is not Distributed
//     over that cluster is refused, as is one whose local table is missing on a shard or
//     defined otherwise there than the Distributed table declares (the shard is named);
//   - emptying it is TRUNCATE TABLE <local> ON CLUSTER <cluster>, which the cluster's
//     distributed DDL runs on every server; a server that does not carry it out within the
//     statement's time stops that table's rebuild;
//   - rows go through the Distributed table, synchronously (insert_distributed_sync), so that
//     an insert that succeeded is stored on the shards, where by default the server would
//     answer at once and send the rows on later, and lose them when a shard refuses them;
//   - the target's statements ask the server to give up on a server of the cluster
//     kClusterAnswerMargin before the handle would stop waiting for the reply
//     (insert_distributed_timeout, distributed_ddl_task_timeout), so that a server that does
//     not answer in time is a failure the server names;
//   - a failed insert may have been stored on some shards and not on others, which the servers
//     of our packages (18.16) do not let the job learn: it is of unknown outcome, never sent
//     again, and the run fails (clickhouse_sink.h).
// Without a cluster a Distributed table is refused: emptying it would not empty its shards.
// The all-or-nothing rebuild is refused on a cluster (clickhouseTargetSettingsFit).

#include <chrono>
#include <optional>
#include <string>

#include "db/clickhouse/clickhouse_catalog.h"
#include "db/clickhouse/clickhouse_client.h"
#include "db/clickhouse/clickhouse_columns.h"
#include "flow/run_context.h"
#include "records/detail_kind.h"
#include "targets/clickhouse/clickhouse_sink.h"
#include "targets/clickhouse/table_plan.h"
#include "targets/staged_tables.h"
#include "targets/table_check.h"
#include "targets/writer.h"

namespace ao {

struct ClickhouseTargetOptions {
  // Run.AllOrNothing: the run writes staging tables and swaps them in when it succeeded.
  bool allOrNothing = false;
  // Clickhouse.Cluster: the tables are Distributed tables over this cluster; empty: one server.
  std::string cluster{};
};

// Whether the options can be served: not the all-or-nothing rebuild on a cluster, whose swap
// (RENAME ... ON CLUSTER) is neither atomic across the servers nor undone where it fails.
Status clickhouseTargetSettingsFit(const ClickhouseTargetOptions& options);

inline constexpr std::chrono::seconds kClusterAnswerMargin{5};

class ClickhouseTarget {
 public:
  // The tables are those of the handle's database (Clickhouse.DB).
  explicit ClickhouseTarget(const ClickhouseClient& db, ClickhouseTargetOptions options = {});
  ClickhouseTarget(const ClickhouseTarget&) = delete;
  ClickhouseTarget& operator=(const ClickhouseTarget&) = delete;

  static const TargetTexts texts;
  // Rows per insert. Every insert makes a part that the server merges later: at the rate of a
  // full rebuild, inserts of 5,000 rows cost the server about twice the CPU of inserts of 20,000
  // (merging, at 200,000 orders 10 s against 4.5 s), which leave few parts to merge. A batch
  // waits as its encoded rows, about half a kilobyte each, four batches at a time. A refused
  // insert is still split down to the rows the server refuses.
  static constexpr std::size_t batchRows = 20000;
  // Rows with long texts go out sooner, so that the four batches stay within 40 MiB.
  static constexpr std::size_t batchBytes = std::size_t{10} << 20;
  // A server that cannot be reached (restarting) is waited for, batch by batch.
  static constexpr bool retriesOutages = true;
  ServerView* server() const { return db_.serverView(); }

  // For each table, in the order of the kinds: its definition, then TRUNCATE TABLE
  // <Clickhouse.DB>.<table> (on a cluster, of its local table ON CLUSTER), logged "清空成功" or
  // "清空失败" with the statement under "数据表"
  // (a table whose definition does not fit, or cannot be read, is "清空失败" with the reason and
  // is not emptied); then "所有数据表清空完毕". A failure does not stop the other tables.
  // Returns how many tables were not emptied: their old rows stay, a failure of the run.
  // All or nothing: the staging tables are made afresh instead, each logged with its CREATE
  // statement. The tables of the kinds in `leave` are left as they are ("数据表保留"), neither
  // emptied nor written, and not counted.
  int truncate(const std::array<bool, kDetailKindCount>& leave = {});

  // At the run's end: the staging tables are swapped in or dropped (staged_tables.h).
  void settle(RunTally& tally) const {
    if (staged_) staged_->settle(tally);
  }

  // Whether each table's definition can be read and fits, as truncate() would find it.
  TableChecks check() const;

  // The sink of a kind whose table was planned; none when it is not written in this run.
  template <class Detail>
  std::optional<ClickhouseSink<Detail>> sinkFor(RunTally& tally) const {
    const std::optional<PlannedTable<Detail>>& planned = plans_.template of<Detail>().table;
    if (!planned) return std::nullopt;
    constexpr std::size_t kind = DetailKind<Detail>::index;
    return ClickhouseSink<Detail>(db_, planned->plan, texts.failureMessages[kind],
                                  tally.nulled[kind], writtenTable(kind),
                                  /*distributed=*/!options_.cluster.empty());
  }

  // Why the kind's table is not written in this run.
  template <class Detail>
  const std::string& notWrittenReason() const {
    return plans_.template of<Detail>().reason;
  }

 private:
  // What the run learns of a table before it empties it.
  template <class Detail>
  struct PlannedTable {
    TablePlan<Detail> plan;  // the encoding of its rows, from its definition
    std::string truncation;  // the statement that empties it
  };

  // The table's encoding and how it is emptied, from its definition (and its shards').
  template <class Detail>
  Result<PlannedTable<Detail>> planFor() const;
  // On a cluster: the Distributed table's local table, and whether it is defined on every shard
  // as `distributed` declares its columns.
  template <class Detail>
  Result<PlannedTable<Detail>> planOnCluster(
      TablePlan<Detail> plan, const TableEngine& engine,
      const std::vector<ClickhouseColumn>& distributed) const;
  // "<Clickhouse.DB>." (quoted where needed), or empty for the handle's default database.
  std::string databasePrefix() const;
  // The table the kind's rows go to in this run: its own, or its staging table.
  std::string writtenTable(std::size_t kind) const;

  template <class Detail>
  struct Planned {
    std::optional<PlannedTable<Detail>> table;  // none until the table is emptied
    std::string reason;                         // why there is none
  };

  ClickhouseTargetOptions options_;
  ClickhouseClient db_;  // on a cluster, with the settings above
  std::optional<StagedTables> staged_;
  PerKind<Planned> plans_;
};

// The run's truncation step in account_order_ck; the failures go to the run's tally.
void truncateClickhouse(RunContext& run, ClickhouseTarget& target);

// The writer task of account_order_ck: drains the run's four queues into the ClickHouse tables,
// then reports the run's end: "All clickhouse data has been processed and saved successfully."
// and "Clickhouse 订单回款数据处理完毕" when the run lost nothing, otherwise the failure forms
// with the counts.
void saveDataClickhouse(RunContext& run, const ClickhouseTarget& target);

}  // namespace ao
