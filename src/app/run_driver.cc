#include "app/run_driver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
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
  if (!writerStarted) forEachDetailKind([&]<class Detail>() { run->stored<Detail>().set(); });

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

// The handle's open error when it has no connection pool.
template <class Handle>
std::optional<std::string> poolError(const Handle& handle) {
  if (handle.hasPool()) return std::nullopt;
  return std::string(handle.openError());
}

// What one program's run does with its target, made afresh for every run: what the run's
// truncation learns of the tables, its writer uses.
struct TargetSteps {
  const TargetTexts& texts;
  // The MySQL order-detail table that the run's performance changes read, and whether the run
  // rewrites it (they then wait until every order detail of the run is stored).
  std::string orderDetailTable;
  bool rewritesOrderDetails = false;
  // The open error of the handle the target is written through when it has no pool (the process
  // then ends); nullopt when it has one.
  std::function<std::optional<std::string>(const RunContext&)> withoutPool;
  Truncation truncate;
  Writer write;
};

// What sets one program's runs apart.
struct ProgramTarget {
  std::string_view program;
  std::string_view startContent;
  // Reopens the handles that were down at start-up or at the last run.
  void (*reopen)();
  std::filesystem::path (*lockFile)();
  Result<std::string> (*identity)();
  TargetSteps (*steps)();
};

StartedRun startTargetRun(const ProgramTarget& target, RunTicket ticket, RunTasks& tasks,
                          const ProgramOptions& options) {
  // The previous run has ended (its writer finished its ticket); reap its threads.
  tasks.joinAll();
  // A database that was down at start-up, or at the last run, is used as soon as it is back.
  target.reopen();
  Result<TargetHold> hold = holdTarget(target.lockFile(), target.identity(), AnalysisDB);
  if (!hold.ok()) return hold.failure();
  TargetSteps steps = target.steps();
  RunLedger ledger = openLedger(target.program, *hold, steps.texts.end);
  std::shared_ptr<RunContext> run =
      makeRun(target.program, std::move(ticket), std::move(*hold), std::move(ledger), options,
              std::move(steps.orderDetailTable), steps.rewritesOrderDetails);
  startRun(
      tasks, run, target.startContent,
      [steps](RunContext& run) {
        if (const std::optional<std::string> error = steps.withoutPool(run)) {
          exitWithoutPool(run, *error, steps.texts.end);
        }
        steps.truncate(run);
      },
      steps.write);
  return run;
}

const ProgramTarget kClickhouseTarget{
    .program = "account_order_ck",
    .startContent = kCkStartContent,
    .reopen =
        [] {
          reopenMysqlHandles();
          reopenClickhouse();
        },
    .lockFile = clickhouseRunLock,
    .identity = [] { return clickhouseTargetIdentity(ClickhouseDB, GF.Clickhouse.Cluster); },
    .steps =
        [] {
          auto target = std::make_shared<ClickhouseTarget>(ClickhouseDB, clickhouseTargetOptions());
          return TargetSteps{
              .texts = ClickhouseTarget::texts,
              .orderDetailTable = DwdFAccountOrder::TableName(mysqlTableSet()),
              .withoutPool = [](const RunContext& run) { return poolError(*run.db.clickhouse); },
              .truncate =
                  [target](RunContext& run) {
                    checkOrderDetailSource(run);
                    truncateClickhouse(run, *target);
                  },
              .write = [target](RunContext& run) { saveDataClickhouse(run, *target); },
          };
        },
};

const ProgramTarget kMysqlTarget{
    .program = "account_order_mysql",
    .startContent = kMysqlStartContent,
    .reopen = reopenMysqlHandles,
    .lockFile = mysqlRunLock,
    .identity = [] { return mysqlTargetIdentity(AnalysisDB, GF.Mysql.Test); },
    .steps =
        [] {
          // The run's tables, in the run's table set; it rewrites the order-detail table that
          // its performance changes read.
          auto target =
              std::make_shared<MysqlTarget>(AnalysisDB, mysqlTableSet(), GF.Run.AllOrNothing);
          return TargetSteps{
              .texts = target->texts,
              .orderDetailTable = target->writtenTable(DetailKind<DwdFAccountOrder>::index),
              .rewritesOrderDetails = true,
              .withoutPool = [](const RunContext& run) { return poolError(*run.db.analysis); },
              .truncate = [target](RunContext& run) { truncateTables(run, *target); },
              .write = [target](RunContext& run) { saveData(run, *target); },
          };
        },
};

}  // namespace

MysqlTableSet mysqlTableSet() {
  return GF.Mysql.Test ? MysqlTableSet::kTest : MysqlTableSet::kPlain;
}

ClickhouseTargetOptions clickhouseTargetOptions() {
  return {.allOrNothing = GF.Run.AllOrNothing, .cluster = GF.Clickhouse.Cluster};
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
  return startTargetRun(kClickhouseTarget, std::move(ticket), tasks, options);
}

StartedRun dealData(RunTicket ticket, RunTasks& tasks, const ProgramOptions& options) {
  return startTargetRun(kMysqlTarget, std::move(ticket), tasks, options);
}

}  // namespace ao
