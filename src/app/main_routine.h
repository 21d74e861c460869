#pragma once
// The main routine: registers the program's run driver with the scheduler and blocks; or, on
// request, runs one rebuild at once and reports how it went.

#include "app/run_driver.h"

namespace ao {

// Loads Asia/Shanghai (exits 1 when it cannot), registers `driver` under Cron.Spec, logs the
// entry id and runs the scheduler for the life of the process.
[[noreturn]] void runMain(RunDriver driver, const ProgramOptions& options);

// One run of `driver` now, without the schedule: waits until the run and all its tasks have
// ended. 0 when the run lost nothing, 1 otherwise.
int runOnce(RunDriver driver, const ProgramOptions& options);

}  // namespace ao
