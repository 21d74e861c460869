#pragma once
// The ClickHouse target of account_order_ck: the four tables dwd_f_order,
// dwd_f_performance_change, dwd_f_return and dwd_f_return_change in the database Clickhouse.DB,
// as the operator defined them.
//
// One target serves one run. Its truncation step first reads the four tables' definitions and
// plans each kind's encoding (table_plan.h); a table whose definition cannot be read or does not
// fit is neither emptied nor written in this run, and its failure counts against the run.
// With the all-or-nothing rebuild the run writes staging tables instead (staged_tables.h).

#include <optional>
#include <string>

#include "db/clickhouse/clickhouse_client.h"
#include "flow/run_context.h"
#include "records/detail_kind.h"
#include "targets/clickhouse/clickhouse_sink.h"
#include "targets/clickhouse/table_plan.h"
#include "targets/staged_tables.h"
#include "targets/table_check.h"
#include "targets/writer.h"

namespace ao {

class ClickhouseTarget {
 public:
  // The tables are those of the handle's database (Clickhouse.DB). `allOrNothing`: the run
  // writes staging tables and swaps them in when it succeeded.
  explicit ClickhouseTarget(const ClickhouseClient& db, bool allOrNothing = false);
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
  // <Clickhouse.DB>.<table>, logged "清空成功" or "清空失败" with the statement under "数据表"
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
    const std::optional<TablePlan<Detail>>& plan = plans_.template of<Detail>().plan;
    if (!plan) return std::nullopt;
    constexpr std::size_t kind = DetailKind<Detail>::index;
    return ClickhouseSink<Detail>(db_, *plan, texts.failureMessages[kind], tally.nulled[kind],
                                  writtenTable(kind));
  }

  // Why the kind's table is not written in this run.
  template <class Detail>
  const std::string& notWrittenReason() const {
    return plans_.template of<Detail>().reason;
  }

 private:
  // The table's encoding, planned from its definition.
  template <class Detail>
  Result<TablePlan<Detail>> planFor() const;
  // "<Clickhouse.DB>." (quoted where needed), or empty for the handle's default database.
  std::string databasePrefix() const;
  // The table the kind's rows go to in this run: its own, or its staging table.
  std::string writtenTable(std::size_t kind) const;

  template <class Detail>
  struct Planned {
    std::optional<TablePlan<Detail>> plan;  // none until the table is emptied
    std::string reason;                     // why there is none
  };

  const ClickhouseClient& db_;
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
