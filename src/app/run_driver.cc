#include "app/run_driver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "ao_version.h"
#include "app/init_clickhouse.h"
#include "app/init_mysql.h"
#include "app/source_check.h"
#include "app/startup.h"
#include "app/target_lock.h"
#include "common_utils/log/log.h"
#include "config/config.h"
#include "flow/run_record_files.h"
#include "notify/announce.h"
#include "notify/webhook_body.h"
#include "pipelines/pipeline_groups.h"
#include "targets/clickhouse/clickhouse_target.h"
#include "targets/mysql/mysql_target.h"

namespace ao {

namespace log = common_utils::log;

namespace {

using Truncation = std::function<void(RunContext& run)>;
using Writer = std::function<void(RunContext& run)>;

// "YYYY-MM-DD hh:mm:ss" of `now`, in the process's local zone.
std::string localTimeText(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// The run of `program` with its cut-off time and new queues. The performance changes read their
// order details from `orderDetailTable`.
std::shared_ptr<RunContext> makeRun(std::string_view program, RunTicket ticket, TargetHold hold,
                                    RunLedger ledger, const ProgramOptions& options,
                                    std::string orderDetailTable, bool rewritesOrderDetails) {
  return std::make_shared<RunContext>(
      RunSettings{
          .program = std::string(program),
          .version = std::string(kAoVersion),
          // Not std::time(): it reads a coarse clock that can lag the tick that started the run.
          .endTime = localTimeText(std::chrono::system_clock::now()),
          .db = {&AnalysisDB, &VelmorDB, &VelmorSubjectDB, &ClickhouseDB},
          .orderDetailTable = std::move(orderDetailTable),
          .webhookUrl = GF.Cron.Url,
          .rewritesOrderDetails = rewritesOrderDetails,
          .lookupForm = options.singleLookups ? LookupForm::kSingle : LookupForm::kRunWide,
          .lookupMemory = runLookupMemory(),
          .retryFor = runRetryFor(),
          .recordFiles = {.summary = GF.Run.SummaryFile, .metrics = GF.Run.MetricsFile},
      },
      std::move(ticket), std::move(hold), std::move(ledger));
}

// The run's row in the run ledger, for the target `hold` holds and the tables named in `end`.
RunLedger openLedger(std::string_view program, const TargetHold& hold, const RunEndTexts& end) {
  std::string tables;
  for (std::string_view table : end.tables) {
    tables += tables.empty() ? "" : ",";
    tables += table;
  }
  return RunLedger::open(AnalysisDB, LedgerEntry{.program = std::string(program),
                                                 .target = hold.target,
                                                 .lockName = hold.lockName,
                                                 .tables = std::move(tables),
                                                 .allOrNothing = GF.Run.AllOrNothing,
                                                 .version = std::string(kAoVersion)});
}

// Starts the writer and the four producers, in this order. A task that gets no thread runs
// here instead; the writer then runs last, once the producers are going, since it waits for
// their queues to close.
void startRunTasks(RunTasks& tasks, const std::shared_ptr<RunContext>& run, const Writer& writer) {
  const std::function<void()> writerTask = [run, writer] { writer(*run); };
  const bool writerStarted = tasks.start("writer", writerTask);
  // Without a writer going, nothing will be stored before the producers end: none may wait.
  if (!writerStarted) run->orderDetailsStored();

  // In the order of the detail kinds, each with the queue it fills.
  const std::pair<std::string_view, void (*)(RunContext&)> producers[] = {
      {"dealAllDataAccountOrder2", dealAllDataAccountOrder2},
      {"dealAllDataAccountOrderChangeRecord", dealAllDataAccountOrderChangeRecord},
      {"dealAllDataAccountReturn", dealAllDataAccountReturn},
      {"dealAllDataAccountReturnChange", dealAllDataAccountReturnChange},
  };
  static_assert(std::size(producers) == kDetailKindCount);
  forEachDetailKind([&]<class Detail>() {
    constexpr std::size_t kind = DetailKind<Detail>::index;
    // A kind held back has nothing to produce: its table is not written in this run.
    if (run->tally.heldBack[kind]) return run->queueOf<Detail>().close();
    const auto& [name, producer] = producers[kind];
    if (!tasks.start(name, [run, producer] { producer(*run); })) producer(*run);
  });
  if (!writerStarted) writerTask();
}

// The run's steps, in a task of their own so that a stop reaches them from the first: the start
// message, emptying the targets, the log line of the cut-off, then the writer and the producers.
void startRun(RunTasks& tasks, const std::shared_ptr<RunContext>& run,
              std::string_view startContent, const Truncation& truncate, const Writer& writer) {
  const std::function<void()> steps = [&tasks, run, startContent, truncate, writer] {
    announce(run->webhookUrl, startContent);
    truncate(*run);
    log::Info("配置取值时间范围为空", log::String("默认取值截止时间为：", run->endTime));
    startRunTasks(tasks, run, writer);
  };
  if (!tasks.start("run steps", steps)) steps();
}

// A target without any connection pool can neither be emptied nor written: the one failure
// that ends the process. `texts`: the target's, for the run record.
[[noreturn]] void exitWithoutPool(RunContext& run, const std::string& error,
                                  const RunEndTexts& texts) {
  log::Info("获取数据库连接对象失败：", log::Error(error));
  run.tally.failedTruncations += kDetailKindCount;
  run.ledger.close(run.tally);
  writeRunRecord(run, texts.tables);
  log::Sync();
  std::printf("获取数据库连接对象失败：%s\n", error.c_str());
  std::fflush(stdout);
  // Not exit(): this runs in the scheduler's task while other threads still use the globals
  // that exit() would destroy. The log and standard output are flushed above.
  std::_Exit(1);
}

}  // namespace

MysqlTableSet mysqlTableSet() {
  return GF.Mysql.Test ? MysqlTableSet::kTest : MysqlTableSet::kPlain;
}

std::filesystem::path clickhouseRunLock() {
  return runLockFile(GF.Run.LockDir, "clickhouse", {GF.Clickhouse.Host, GF.Clickhouse.DB});
}

std::filesystem::path mysqlRunLock() {
  return GF.Mysql.Test
             ? runLockFile(GF.Run.LockDir, "mysql", {GF.Mysql.Address, GF.Mysql.Dbname, "test"})
             : runLockFile(GF.Run.LockDir, "mysql", {GF.Mysql.Address, GF.Mysql.Dbname});
}

StartedRun dealDataForClickhouse(RunTicket ticket, RunTasks& tasks, const ProgramOptions& options) {
  // The previous run has ended (its writer finished its ticket); reap its threads.
  tasks.joinAll();
  // A database that was down at start-up, or at the last run, is used as soon as it is back.
  reopenMysqlHandles();
  reopenClickhouse();
  Result<TargetHold> hold =
      holdTarget(clickhouseRunLock(), clickhouseTargetIdentity(ClickhouseDB), AnalysisDB);
  if (!hold.ok()) return hold.failure();
  // The target of this run: what its truncation learns of the tables, its writer uses.
  auto target = std::make_shared<ClickhouseTarget>(ClickhouseDB, GF.Run.AllOrNothing);
  constexpr std::string_view kProgram = "account_order_ck";
  RunLedger ledger = openLedger(kProgram, *hold, ClickhouseTarget::texts.end);
  std::shared_ptr<RunContext> run =
      makeRun(kProgram, std::move(ticket), std::move(*hold), std::move(ledger), options,
              DwdFAccountOrder::TableName(mysqlTableSet()), false);
  startRun(
      tasks, run, kCkStartContent,
      [target](RunContext& run) {
        if (!run.db.clickhouse->hasPool()) {
          exitWithoutPool(run, run.db.clickhouse->openError(), target->texts.end);
        }
        checkOrderDetailSource(run);
        truncateClickhouse(run, *target);
      },
      [target](RunContext& run) { saveDataClickhouse(run, *target); });
  return run;
}

StartedRun dealData(RunTicket ticket, RunTasks& tasks, const ProgramOptions& options) {
  tasks.joinAll();
  reopenMysqlHandles();
  Result<TargetHold> hold =
      holdTarget(mysqlRunLock(), mysqlTargetIdentity(AnalysisDB, GF.Mysql.Test), AnalysisDB);
  if (!hold.ok()) return hold.failure();
  // The target of this run, in the run's table set: what its truncation learns of the tables,
  // its writer uses. The run rewrites the order-detail table that its performance changes read.
  auto target = std::make_shared<MysqlTarget>(AnalysisDB, mysqlTableSet(), GF.Run.AllOrNothing);
  constexpr std::string_view kProgram = "account_order_mysql";
  RunLedger ledger = openLedger(kProgram, *hold, target->texts.end);
  std::shared_ptr<RunContext> run =
      makeRun(kProgram, std::move(ticket), std::move(*hold), std::move(ledger), options,
              target->writtenTable(DetailKind<DwdFAccountOrder>::index), true);
  startRun(
      tasks, run, kMysqlStartContent,
      [target](RunContext& run) {
        if (!run.db.analysis->hasPool()) {
          exitWithoutPool(run, run.db.analysis->openError(), target->texts.end);
        }
        truncateTables(run, *target);
      },
      [target](RunContext& run) { saveData(run, *target); });
  return run;
}

}  // namespace ao
