#include "app/main_routine.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "common_utils/log/log.h"
#include "config/config.h"

namespace ao {

namespace log = common_utils::log;

void runMain(const Scheduler::Job& runDriver) {
  const date::time_zone* shanghai = nullptr;
  try {
    shanghai = date::locate_zone("Asia/Shanghai");
  } catch (const std::exception& e) {
    // The schedule means Beijing time; running it in any other zone would be wrong.
    std::printf("cannot load the time zone Asia/Shanghai: %s\n", e.what());
    std::fflush(stdout);
    std::exit(1);
  }

  Scheduler scheduler(shanghai);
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

}  // namespace ao
