#include "app/main_routine.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/run_driver.h"
#include "base/shanghai_zone.h"
#include "common_utils/log/log.h"
#include "config/config.h"
#include "run/run_gate.h"
#include "run/run_state.h"

namespace ao {

namespace log = common_utils::log;

void runMain(const Scheduler::Job& runDriver) {
  const Result<const date::time_zone*> shanghai = locateShanghai();
  if (!shanghai) {
    // The schedule means Beijing time; running it in any other zone would be wrong.
    std::printf("cannot load the time zone Asia/Shanghai: %s\n", shanghai.error().c_str());
    std::fflush(stdout);
    std::exit(1);
  }

  Scheduler scheduler(*shanghai);
  int eid = 0;
  Result<int> added = scheduler.AddFunc(GF.Cron.Spec, runDriver);
  if (added) {
    eid = *added;
  } else {
    log::Info("main", log::String("AddFunc err", added.error()));
  }
  log::Info("main", log::Int("eid", eid));

  scheduler.Run();
  // Nothing stops the scheduler; should it ever return, keep the process up all the same.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

int runOnce(const Scheduler::Job& runDriver) {
  auto gate = std::make_shared<RunGate>();
  gate->tryBegin();
  runDriver(RunTicket(gate));
  waitForRunTasks();
  const bool succeeded = !gate->going() && runTally->succeeded();
  log::Info("main", log::String("once", succeeded ? "run succeeded" : "run failed"));
  log::Sync();
  return succeeded ? 0 : 1;
}

}  // namespace ao
