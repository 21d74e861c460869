#pragma once
// The main routine: runs the program's run driver on the schedule until a stop signal; or, on
// request, runs one rebuild at once and reports how it went. Either way a run that is going
// when SIGTERM or SIGINT comes may finish within Run.StopTimeout; a second signal, or the end
// of that time, interrupts it (its scans read no further page, the writer stores what the queues
// hold and the end message goes out in the failure form).

#include <chrono>

#include "app/run_driver.h"
#include "base/exit_status.h"
#include "run/stop_signals.h"

namespace ao {

// Loads Asia/Shanghai (exits 1 when it cannot), registers `driver` under Cron.Spec, logs the
// entry id and runs the schedule until the first stop signal; then lets a run that is going
// end within `stopTimeout`. kExitSucceeded, or kExitInterrupted.
int runMain(RunDriver driver, const ProgramOptions& options, const StopSignals& signals,
            std::chrono::nanoseconds stopTimeout);

// One run of `driver` now, without the schedule: waits until the run and all its tasks have
// ended. kExitSucceeded when the run lost nothing, kExitFailed when it did or could not start,
// kExitLocked or kExitInterrupted.
int runOnce(RunDriver driver, const ProgramOptions& options, const StopSignals& signals,
            std::chrono::nanoseconds stopTimeout);

}  // namespace ao
