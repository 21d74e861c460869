#pragma once
// The run ledger: one row per run in the operator's table account_order_runs
// (sql/mysql/run_ledger.sql) of the analysis database, written when the run starts ("running")
// and when it ends ("succeeded", "failed", "interrupted"). The table is optional: without it, or
// when a run's row cannot be written, one line says the ledger is off and the run goes on.
//
// A write whose answer was lost is not sent again blindly: the row is read back first.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "db/mysql/mysql_db.h"
#include "flow/run_tally.h"

namespace ao {

inline constexpr std::string_view kRunLedgerTable = "account_order_runs";

// What a run's row says of the run besides its outcome.
struct LedgerEntry {
  std::string program;  // "account_order_mysql", "account_order_ck"
  std::string target;   // as the target's server identifies itself
  std::string lockName;
  std::string tables;  // the four, comma-separated
  bool allOrNothing = false;
  std::string version;
};

class RunLedger {
 public:
  RunLedger() = default;  // off
  // Off; `runId` names the run all the same (in the run summary).
  explicit RunLedger(std::string runId) : runId_(std::move(runId)) {}

  // Names the run ("<host>:<pid>:<start in µs>") and writes its row, "running", into `db`'s
  // database; off (and logged) when the table is missing or the row cannot be written.
  static RunLedger open(const MysqlDB& db, const LedgerEntry& entry);

  const std::string& runId() const { return runId_; }

  // The run's end: its status and counts (logged when the row cannot be written).
  void close(const RunTally& tally) const;

  bool on() const { return db_ != nullptr; }

 private:
  RunLedger(const MysqlDB& db, std::string runId) : db_(&db), runId_(std::move(runId)) {}
  const MysqlDB* db_ = nullptr;
  std::string runId_;
};

// "succeeded", "interrupted" or "failed": the outcome of a run that ended with `tally`.
std::string_view runStatus(const RunTally& tally);
// The exit status of `account_order_* --once` for that outcome: kExitSucceeded, kExitInterrupted
// or kExitFailed.
int runExitStatus(const RunTally& tally);

// Whether the ledger table is in `db`'s database.
Result<bool> runLedgerPresent(const MysqlDB& db);

// The rebuild that decided what the target's tables hold now: the latest run on `target`, not
// counting all-or-nothing runs that did not succeed (they left the tables as they were). nullopt
// when the ledger has none.
struct LedgerRun {
  std::string runId;
  std::string status;
  std::string lockName;
};
Result<std::optional<LedgerRun>> lastRebuild(const MysqlDB& db, std::string_view target);

}  // namespace ao
