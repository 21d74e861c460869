#include "app/main_routine.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "base/shanghai_zone.h"
#include "common_utils/log/log.h"
#include "config/config.h"
#include "run/run_gate.h"
#include "run/scheduler.h"

namespace ao {

namespace log = common_utils::log;

void runMain(RunDriver driver, const ProgramOptions& options) {
  const Result<const date::time_zone*> shanghai = locateShanghai();
  if (!shanghai) {
    // The schedule means Beijing time; running it in any other zone would be wrong.
    std::printf("cannot load the time zone Asia/Shanghai: %s\n", shanghai.error().c_str());
    std::fflush(stdout);
    std::exit(1);
  }

  // The threads of the runs' tasks; this routine never returns, so they outlive every run.
  static RunTasks tasks;
  Scheduler scheduler(*shanghai);
  int eid = 0;
  Result<int> added = scheduler.addFunc(
      GF.Cron.Spec, [driver, options](RunTicket run) { driver(std::move(run), tasks, options); });
  if (added) {
    eid = *added;
  } else {
    log::Info("main", log::String("AddFunc err", added.error()));
  }
  log::Info("main", log::Int("eid", eid));

  scheduler.run();
  // Nothing stops the scheduler; should it ever return, keep the process up all the same.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

int runOnce(RunDriver driver, const ProgramOptions& options) {
  auto gate = std::make_shared<RunGate>();
  gate->tryBegin();
  RunTasks tasks;
  const std::shared_ptr<const RunContext> run = driver(RunTicket(gate), tasks, options);
  tasks.joinAll();
  const bool succeeded = !gate->going() && run->tally.succeeded();
  log::Info("main", log::String("once", succeeded ? "run succeeded" : "run failed"));
  log::Sync();
  return succeeded ? 0 : 1;
}

}  // namespace ao
