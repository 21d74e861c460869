#pragma once
// The all-or-nothing rebuild (Run.AllOrNothing), the same for every target: the run writes each
// kind into a staging table made with the definition of the kind's table, and only a run that
// succeeded swaps the four staging tables in, by one RENAME statement, or, where the server
// exchanges two tables' names atomically (ClickHouse's Atomic databases), by one EXCHANGE TABLES
// per table, so that no reader ever finds a table missing. Readers see the previous complete
// tables during the run and after a run that failed or was killed, the new complete tables
// afterwards. The staging tables of a failed run are dropped; those a killed run left are
// dropped when the next run prepares its own.
//
// The names beside a table (<table>__account_order_new, <table>__account_order_old) belong to
// the job: a table of those names is dropped.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "flow/run_tally.h"
#include "records/detail_kind.h"

namespace ao {

// How a target's server is told what to do with whole tables.
struct TableStatements {
  // The table's name as a statement writes it (quoted, with the database where there is one).
  std::function<std::string(const std::string& table)> name;
  // The word of CREATE TABLE <staging> <word> <table> that copies a definition: "LIKE" (MySQL),
  // "AS" (ClickHouse).
  std::string_view copyDefinition;
  std::function<Status(const std::string& sql)> exec;
  // Whether the server takes EXCHANGE TABLES a AND b, asked at the swap; none: it does not.
  std::function<bool()> exchanges{};
};

class StagedTables {
 public:
  // `tables`: the kinds' tables, in the order of the kinds.
  StagedTables(TableStatements statements, std::array<std::string, kDetailKindCount> tables);

  // Where the kind's rows go in this run.
  const std::string& staging(std::size_t kind) const { return staging_[kind]; }

  // The statement that makes the kind's staging table, for the log.
  std::string createStatement(std::size_t kind) const;
  // Drops what an earlier run left under the staging table's name and makes it afresh.
  Status prepare(std::size_t kind) const;

  // At the run's end, before it is reported: a run that succeeded swaps its staging tables in
  // (a swap that fails is a failure of the run, `tally.failedSwap`); any other run drops them
  // and keeps the previous tables (`tally.previousTablesKept`). An exchange that fails puts the
  // tables already exchanged back, so that all four keep the previous run's rows.
  void settle(RunTally& tally) const;

 private:
  // The swap by one RENAME statement; nothing to undo when it fails.
  Status renamed() const;
  // The swap by EXCHANGE TABLES, table by table; how many were exchanged before one failed.
  Status exchanged(std::size_t& done) const;
  Status exchange(std::size_t kind) const;
  std::string retired(std::size_t kind) const { return tables_[kind] + "__account_order_old"; }
  Status dropIfExists(const std::string& table) const;
  void dropStaging() const;

  TableStatements statements_;
  std::array<std::string, kDetailKindCount> tables_;
  std::array<std::string, kDetailKindCount> staging_;
};

}  // namespace ao
