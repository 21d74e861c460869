/*
 * Keeps one database row per run, inserted at its start and updated at its end, and finds the run
 * that last decided a target's tables. RunLedger::open gives a run id in every case but keeps the
 * database only if the row was written; without it close does nothing. Both writes go through
 * writeOnce, which reads the row back when an answer was lost. Their errors are logged, not
 * returned, so a run goes on without its row.
 */
#include "flow/run_ledger.h"

#include <unistd.h>

#include <chrono>
#include <climits>

#include "base/exit_status.h"
#include "common_utils/log/log.h"

namespace ao {

namespace log = common_utils::log;

namespace {

Instant now() {
  return std::chrono::time_point_cast<Instant::duration>(std::chrono::system_clock::now());
}

std::string hostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

void logOff(const std::string& why) {
  log::Info("run ledger", log::String("ledger", "off"), log::String("reason", why));
}

// The status of the run's row; nullopt when there is no row.
Result<std::optional<std::string>> storedStatus(const MysqlDB& db, const std::string& runId) {
  Result<RowSet> rows = db.query(
      "SELECT status FROM " + quoteIdentifier(kRunLedgerTable) + " WHERE run_id = ?", {runId});
  if (!rows.ok()) return rows.failure();
  // No row is a good answer, distinct from a failed query: writeOnce sends again after the first
  // but gives up after the second.
  if (rows->empty()) return std::optional<std::string>();
  std::string status;
  if (Status read = assignCell(rows->at(0, 0), status); !read.ok()) return read.failure();
  return std::optional<std::string>(std::move(status));
}

// Runs the write once more when its answer was lost and the row does not show it yet (`done`
// tells from the row's status).
Status writeOnce(const MysqlDB& db, const std::string& sql, const Params& params,
                 const std::string& runId, bool (*done)(const std::optional<std::string>&)) {
  // Only kUnknownOutcome leads to a read-back; any other failure is returned at once. If the
  // read-back fails too, the first write's error is returned, as nothing tells whether the row is
  // there. The second write is the last: its answer, lost or not, decides.
  Result<int64_t> written = db.exec(sql, params);
  if (written.ok()) return Status();
  if (written.kind() != ErrorKind::kUnknownOutcome) return written.failure();
  Result<std::optional<std::string>> stored = storedStatus(db, runId);
  if (!stored.ok()) return written.failure();
  if (done(*stored)) return Status();
  written = db.exec(sql, params);
  return written.ok() ? Status() : Status(written.failure());
}

int64_t sum(const std::array<std::atomic<int64_t>, kDetailKindCount>& counts) {
  int64_t total = 0;
  for (const auto& count : counts) total += count.load();
  return total;
}

}  // namespace

std::string_view runStatus(const RunTally& tally) {
  // Success is asked first, so the interrupted flag matters only for a tally that did not succeed.
  // runExitStatus tests in the same order, which keeps the two in step.
  if (tally.succeeded()) return "succeeded";
  return tally.interrupted.load() ? "interrupted" : "failed";
}

int runExitStatus(const RunTally& tally) {
  if (tally.succeeded()) return kExitSucceeded;
  return tally.interrupted.load() ? kExitInterrupted : kExitFailed;
}

Result<bool> runLedgerPresent(const MysqlDB& db) {
  Result<RowSet> rows = db.query(
      "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() AND "
      "table_name = ?",
      {std::string(kRunLedgerTable)});
  if (!rows.ok()) return rows.failure();
  Result<std::optional<int64_t>> count = firstNumber(*rows);
  if (!count.ok()) return count.failure();
  return count->value_or(0) > 0;
}

RunLedger RunLedger::open(const MysqlDB& db, const LedgerEntry& entry) {
  const Instant started = now();
  const std::string host = hostName();
  const int64_t pid = ::getpid();
  // Host "a", pid 42 and 1700 ticks give "a:42:1700". The same start time goes into started_at.
  const std::string runId =
      host + ":" + std::to_string(pid) + ":" + std::to_string(started.time_since_epoch().count());
  Result<bool> present = runLedgerPresent(db);
  if (!present.ok()) {
    logOff("the ledger cannot be read: " + present.error());
    return RunLedger(runId);
  }
  if (!*present) {
    logOff("no table " + std::string(kRunLedgerTable) + " in the database");
    return RunLedger(runId);
  }
  // A row with any status shows that the insert arrived, as the id is made from this process and
  // start time.
  const Status written = writeOnce(
      db,
      "INSERT INTO " + quoteIdentifier(kRunLedgerTable) +
          " (run_id, program, target, lock_name, tables, all_or_nothing, started_at, status, "
          "host, pid, version) VALUES (?, ?, ?, ?, ?, ?, ?, 'running', ?, ?, ?)",
      {runId, entry.program, entry.target, entry.lockName, entry.tables,
       int64_t{entry.allOrNothing ? 1 : 0}, started, host, pid, entry.version},
      runId, [](const std::optional<std::string>& status) { return status.has_value(); });
  if (!written.ok()) {
    logOff("the run's row cannot be written: " + written.error());
    return RunLedger(runId);
  }
  log::Info("run ledger", log::String("run_id", runId));
  // Only the database's address is kept, so `db` must outlive the ledger.
  return RunLedger(db, runId);
}

void RunLedger::close(const RunTally& tally) const {
  if (!on()) return;
  const Status written = writeOnce(
      *db_,
      "UPDATE " + quoteIdentifier(kRunLedgerTable) +
          " SET status = ?, ended_at = ?, written = ?, refused = ?, unknown = ?, nulled = ?, "
          "failed_scans = ?, failed_truncations = ?, failed_lookups = ?, unread_rows = ? "
          "WHERE run_id = ?",
      {std::string(runStatus(tally)), now(), sum(tally.written), sum(tally.refused),
       sum(tally.unknown), sum(tally.nulled), tally.failedScans.load(),
       tally.failedTruncations.load(), tally.pipelines.failedLookups(),
       tally.pipelines.unreadRows(), runId_},
      runId_, [](const std::optional<std::string>& status) {
        // The insert left the row as "running", so any other status shows that the update arrived;
        // while it still says "running", the update is sent again.
        return status.has_value() && *status != "running";
      });
  if (!written.ok()) {
    log::Info("run ledger", log::String("run_id", runId_),
              log::Error("the run's end cannot be written: " + written.error()));
  }
}

Result<std::optional<LedgerRun>> lastRebuild(const MysqlDB& db, std::string_view target) {
  // An all-or-nothing run counts only once its status is 'succeeded', any other run whatever its
  // status, even 'running'. If one run succeeded at 9:00 and an all-or-nothing one failed at
  // 10:00, the 9:00 run is returned. run_id settles equal start times.
  Result<RowSet> rows =
      db.query("SELECT run_id, status, lock_name FROM " + quoteIdentifier(kRunLedgerTable) +
                   " WHERE target = ? AND (all_or_nothing = 0 OR status = "
                   "'succeeded') ORDER BY started_at DESC, run_id DESC LIMIT 1",
               {std::string(target)});
  if (!rows.ok()) return rows.failure();
  if (rows->empty()) return std::optional<LedgerRun>();
  LedgerRun run;
  for (Status read : {assignCell(rows->at(0, 0), run.runId), assignCell(rows->at(0, 1), run.status),
                      assignCell(rows->at(0, 2), run.lockName)}) {
    if (!read.ok()) return read.failure();
  }
  return std::optional<LedgerRun>(std::move(run));
}

}  // namespace ao
