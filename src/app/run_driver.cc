#include "app/run_driver.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common_utils/log/log.h"
#include "config/config.h"
#include "notify/announce.h"
#include "notify/webhook_body.h"
#include "pipelines/order_detail_pipeline.h"
#include "pipelines/pipeline_groups.h"
#include "run/run_state.h"
#include "run/run_tasks.h"
#include "targets/save_clickhouse.h"
#include "targets/truncate_clickhouse.h"

namespace ao {

namespace log = common_utils::log;

namespace {

RunTasks runTasks;

// "YYYY-MM-DD hh:mm:ss" of `now`, in the process's local zone.
std::string localTimeText(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// The run's steps before its tasks: the cut-off time, the start message, emptying the targets
// (`truncate`: none when null), the log line of the cut-off and the new queues and tally.
void prepareRun(std::string_view startContent, int (*truncate)()) {
  const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  // Not std::time(): it reads a coarse clock that can lag the tick that started the run.
  endTime = localTimeText(std::chrono::system_clock::now());
  announce(GF.Cron.Url, startContent);
  const int failedTruncations = truncate != nullptr ? truncate() : 0;
  log::Info("配置取值时间范围为空", log::String("默认取值截止时间为：", endTime));
  createQueues();
  runTally->failedTruncations = failedTruncations;
  runTally->started = started;
}

// Starts the writer and the four producers, in this order, and returns. A task that gets no
// thread runs here instead; the writer then runs last, once the producers are going, since
// it waits for their queues to close.
void startRunTasks(RunTicket run, void (*writer)(RunTicket)) {
  auto ticket = std::make_shared<RunTicket>(std::move(run));
  const std::function<void()> writerTask = [ticket, writer] { writer(std::move(*ticket)); };
  const bool writerStarted = runTasks.start("writer", writerTask);

  const std::pair<std::string_view, void (*)()> producers[] = {
      {"dealAllDataAccountOrder2", dealAllDataAccountOrder2},
      {"dealAllDataAccountOrderChangeRecord", dealAllDataAccountOrderChangeRecord},
      {"dealAllDataAccountReturn", dealAllDataAccountReturn},
      {"dealAllDataAccountReturnChange", dealAllDataAccountReturnChange},
  };
  for (const auto& [name, producer] : producers) {
    if (!runTasks.start(name, producer)) producer();
  }
  if (!writerStarted) writerTask();
}

}  // namespace

void dealDataForClickhouse(RunTicket run) {
  // The previous run has ended (its writer finished its ticket); reap its threads.
  runTasks.joinAll();
  prepareRun(kCkStartContent, truncateClickhouse);
  startRunTasks(std::move(run), saveDataClickhouse);
}

void dealData(RunTicket run) {
  // No writer for the MySQL tables yet: without one the producers would fill their queues
  // and wait for ever, so the run ends here.
  prepareRun(kMysqlStartContent, nullptr);
  run.finish();
}

void waitForRunTasks() { runTasks.joinAll(); }

}  // namespace ao
