#pragma once
// The MySQL target of account_order_mysql: the four detail tables of the analysis database, or
// their "_test" namesakes, as the operator defined them.
//
// One target serves one run. Its truncation step first checks each table's columns
// (information_schema) and that the run may insert into it: a table that is missing, lacks a
// column the writer sends, has one whose type cannot take the writer's values
// (mysql_column_fit.h), needs a column the writer does not send (NOT NULL, no default), or that
// the user may not insert into, is neither emptied nor written in this run, and its failure
// counts against the run. With the all-or-nothing rebuild the run writes
// staging tables instead (staged_tables.h).

#include <array>
#include <optional>
#include <string>

#include "db/mysql/mysql_db.h"
#include "flow/run_context.h"
#include "records/detail_kind.h"
#include "targets/mysql/mysql_sink.h"
#include "targets/staged_tables.h"
#include "targets/table_check.h"
#include "targets/writer.h"

namespace ao {

class MysqlTarget {
  // First, since the texts name them.
  const MysqlDB& db_;
  const std::array<std::string, kDetailKindCount> tables_;

 public:
  // `allOrNothing`: the run writes staging tables and swaps them in when it succeeded.
  MysqlTarget(const MysqlDB& analysis, MysqlTableSet tables, bool allOrNothing = false);
  MysqlTarget(const MysqlTarget&) = delete;
  MysqlTarget& operator=(const MysqlTarget&) = delete;

  const TargetTexts texts;
  static constexpr std::size_t batchRows = kBatchRows;
  static constexpr std::size_t batchBytes = SIZE_MAX;  // 100 records are bound enough
  // Each statement rides out an outage itself (runStatement), and the writer does not try
  // again what the statement has (Error::retriedBelow).
  static constexpr bool retriesOutages = false;
  ServerView* server() const { return db_.serverView(); }

  // For each table, in the order of the kinds: its columns, then TRUNCATE TABLE <table>; only a
  // failure is logged, "清空失败" with the table's name under "数据表" (a table that does not fit
  // is "清空失败" with the reason and is not emptied); then "所有数据表清空完毕" with the four
  // names. Returns how many tables were not emptied. All or nothing: the staging tables are
  // made afresh instead, and named in the last line.
  int truncate();

  // At the run's end: the staging tables are swapped in or dropped (staged_tables.h).
  void settle(RunTally& tally) const {
    if (staged_) staged_->settle(tally);
  }

  // The table the kind's rows go to in this run: its own, or its staging table.
  const std::string& writtenTable(std::size_t kind) const {
    return staged_ ? staged_->staging(kind) : tables_[kind];
  }

  // Whether each table exists and fits, as truncate() would find it.
  TableChecks check() const;

  // The sink of a kind whose table was emptied; none when it is not written in this run.
  template <class Detail>
  std::optional<MysqlSink<Detail>> sinkFor(RunTally&) const {
    constexpr std::size_t kind = DetailKind<Detail>::index;
    if (!emptied_[kind]) return std::nullopt;
    return MysqlSink<Detail>(db_, writtenTable(kind));
  }

  // Why the kind's table is not written in this run.
  template <class Detail>
  const std::string& notWrittenReason() const {
    return reasons_[DetailKind<Detail>::index];
  }

 private:
  // Whether the table can take the kind's inserts; the error names what stands in the way.
  template <class Detail>
  Status checkColumns(const std::string& table) const;
  // Whether the run may insert into the table (its privileges, a server not read-only).
  template <class Detail>
  Status checkInsert(const std::string& table) const;

  std::optional<StagedTables> staged_;
  std::array<bool, kDetailKindCount> emptied_{};
  std::array<std::string, kDetailKindCount> reasons_;
};

// The run's truncation step in account_order_mysql; the failures go to the run's tally.
void truncateTables(RunContext& run, MysqlTarget& target);

// The writer task of account_order_mysql: drains the run's four queues into the MySQL tables,
// then reports the run's end: "All account data has been processed and saved successfully." and
// "订单回款数据处理完毕" when the run lost nothing, otherwise the failure forms with the counts.
void saveData(RunContext& run, const MysqlTarget& target);

}  // namespace ao
