/*
 * Decides in two stages whether a run may rebuild its performance-change table: it polls the
 * source's named lock until that is free or the time is up, then reads the last rebuild's status
 * from the run ledger. The verdict is left in run.tally, where startRunTasks() finds the held-back
 * kind and closes its queue instead of starting its producer. It therefore has to be reached
 * before the targets are emptied. A question that cannot be answered is logged and holds nothing
 * back.
 */
#include "app/source_check.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>

#include "app/startup.h"
#include "app/target_lock.h"
#include "common_utils/log/log.h"
#include "config/config.h"
#include "db/mysql/mysql_named_lock.h"
#include "flow/run_ledger.h"
#include "targets/clickhouse/clickhouse_target.h"

namespace ao {

namespace log = common_utils::log;

namespace {

using Clock = std::chrono::steady_clock;
// The longest pause between two looks at the lock.
constexpr std::chrono::milliseconds kPoll{2000};

// Whether a session holds the lock `name`.
Result<bool> lockInUse(const MysqlDB& db, const std::string& name) {
  // IS_USED_LOCK() gives the holder's connection id, or NULL for a free lock; the comparison makes
  // that 1 or 0.
  Result<RowSet> rows = db.query("SELECT IS_USED_LOCK(?) IS NOT NULL", {name});
  if (!rows.ok()) return rows.failure();
  Result<std::optional<int64_t>> used = firstNumber(*rows);
  if (!used.ok()) return used.failure();
  return used->value_or(0) != 0;
}

// Leaves the tally alone, so a caller that returns through here lets the run go on.
void logUnchecked(const std::string& source, const std::string& why) {
  log::Info("source check", log::String("source", source),
            log::String("check", "the source's completeness could not be checked"),
            log::String("reason", why));
}

// Leaves the performance-change table as it was, for a source whose last rebuild is `state`.
void holdBack(RunContext& run, const std::string& source, std::string_view state) {
  // One index picks both the table's name and its heldBack slot, so the target's table list must
  // keep the order of the detail kinds.
  constexpr std::size_t kind = DetailKind<DwdFAccountOrderChange>::index;
  const std::string_view table = ClickhouseTarget::texts.end.tables[kind];
  run.tally.heldBack[kind] = true;
  run.tally.heldBackClause = "，" + std::string(table) + " 保留上次运行的数据：源表 " + source +
                             " 最近一次重建" + std::string(state);
  log::Info("source check", log::String("source", source),
            log::String("check", "not a whole rebuild: the table is left as it was"),
            log::String("数据表", std::string(table)), log::String("state", std::string(state)));
}

}  // namespace

void checkOrderDetailSource(RunContext& run) {
  const MysqlDB& db = *run.db.analysis;
  const std::string& source = run.orderDetailTable;
  Result<std::string> identity = mysqlTargetIdentity(db, GF.Mysql.Test);
  if (!identity.ok()) return logUnchecked(source, identity.error());
  const std::string lockName = namedLockName(*identity);

  // A rebuild going on: wait for it to end.
  const Clock::time_point end =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(runSourceWait());
  // `waiting` is false on the first pass only, so the wait is logged once. The lock is looked at
  // before the deadline, so even a wait of zero gets one look.
  for (bool waiting = false;; waiting = true) {
    Result<bool> busy = lockInUse(db, lockName);
    if (!busy.ok()) return logUnchecked(source, busy.error());
    if (!*busy) break;
    if (!waiting) {
      log::Info("source check", log::String("source", source),
                log::String("check", "waiting for the rebuild of the source to end"));
    }
    // Cut to whole milliseconds: less than 1 ms counts as none. With 3000 ms left the pause is
    // 2000 ms, the next at most 1000 ms. A missing server view or a pause() that returns false
    // ends the wait just as the deadline does.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0 || db.serverView() == nullptr ||
        !db.serverView()->pause(std::min(kPoll, left))) {
      return holdBack(run, source, "仍在进行");
    }
  }

  // A free lock does not tell how the rebuild ended; the ledger does.
  Result<bool> ledger = runLedgerPresent(db);
  if (!ledger.ok()) return logUnchecked(source, ledger.error());
  if (!*ledger) return logUnchecked(source, "no run ledger");
  Result<std::optional<LedgerRun>> last = lastRebuild(db, *identity);
  if (!last.ok()) return logUnchecked(source, last.error());
  if (!last->has_value()) return logUnchecked(source, "no rebuild of it in the run ledger");
  const LedgerRun& rebuild = **last;
  if (rebuild.status == "succeeded") return;
  if (rebuild.status == "failed") return holdBack(run, source, "失败");
  if (rebuild.status == "interrupted") return holdBack(run, source, "被中断");
  // "running" with its lock free: the run was killed (the lock went with its connection); with
  // its lock taken, a rebuild that started since.
  Result<bool> busy = lockInUse(db, rebuild.lockName);
  // A failed lookup is worded like a free lock; the table is held back either way.
  holdBack(run, source, busy.ok() && *busy ? "仍在进行" : "未正常结束");
}

}  // namespace ao
