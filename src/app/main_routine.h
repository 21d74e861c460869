#pragma once
// The main routine: registers the program's run driver with the scheduler and blocks.

#include "run/scheduler.h"

namespace ao {

// Loads Asia/Shanghai (exits 1 when it cannot), registers `runDriver` under Cron.Spec,
// logs the entry id and runs the scheduler for the life of the process.
[[noreturn]] void runMain(const Scheduler::Job& runDriver);

}  // namespace ao
