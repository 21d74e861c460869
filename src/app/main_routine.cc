#include "app/main_routine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/shanghai_zone.h"
#include "common_utils/log/log.h"
#include "config/config.h"
#include "run/run_gate.h"
#include "run/scheduler.h"

namespace ao {

namespace log = common_utils::log;

namespace {

using Clock = std::chrono::steady_clock;

enum class RunEnd { kEnded, kInterrupted };

std::string secondsText(std::chrono::nanoseconds duration) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(duration).count()) + "s";
}

// Waits for the run's tasks to end. From the first stop signal on (counted before or during the
// wait) the run has `stopTimeout` to end; at the end of that time, or once a second signal has
// come, it is interrupted and then waited for.
RunEnd awaitRun(RunTasks& tasks, RunContext* run, const StopSignals& signals,
                std::chrono::nanoseconds stopTimeout) {
  std::optional<Clock::time_point> deadline;
  for (;;) {
    const int count = signals.count();
    if (count > 0 && !deadline) {
      deadline = Clock::now() + stopTimeout;
      log::Info("main",
                log::String("stop",
                            "a run that is going may end within the stop timeout; "
                            "a second signal interrupts it"),
                log::String("StopTimeout", secondsText(stopTimeout)));
    }
    if (deadline && (count > 1 || Clock::now() >= *deadline)) break;
    // The signals are looked at again every tenth of a second.
    Clock::time_point until = Clock::now() + std::chrono::milliseconds(100);
    if (deadline) until = std::min(until, *deadline);
    if (tasks.waitUntilIdle(until)) {
      tasks.joinAll();
      return RunEnd::kEnded;
    }
  }
  log::Info("main", log::String("stop", "interrupting the run"));
  if (run) run->interrupt();
  tasks.joinAll();
  return RunEnd::kInterrupted;
}

// The run a tick started last, for the main routine to interrupt.
class LatestRun {
 public:
  void set(std::shared_ptr<RunContext> run) {
    std::lock_guard lock(mutex_);
    run_ = std::move(run);
  }
  std::shared_ptr<RunContext> get() const {
    std::lock_guard lock(mutex_);
    return run_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<RunContext> run_;
};

}  // namespace

int runMain(RunDriver driver, const ProgramOptions& options, const StopSignals& signals,
            std::chrono::nanoseconds stopTimeout) {
  const Result<const date::time_zone*> shanghai = locateShanghai();
  if (!shanghai) {
    // The schedule means Beijing time; running it in any other zone would be wrong.
    std::printf("cannot load the time zone Asia/Shanghai: %s\n", shanghai.error().c_str());
    std::fflush(stdout);
    std::exit(1);
  }

  // Declared before the scheduler: its job threads, which start runs here, are joined first.
  RunTasks tasks;
  LatestRun latest;
  Scheduler scheduler(*shanghai);
  int eid = 0;
  Result<int> added =
      scheduler.addFunc(GF.Cron.Spec, [driver, &options, &tasks, &latest](RunTicket ticket) {
        StartedRun started = driver(std::move(ticket), tasks, options);
        if (started.ok()) latest.set(std::move(*started));
      });
  if (added) {
    eid = *added;
  } else {
    log::Info("main", log::String("AddFunc err", added.error()));
  }
  log::Info("main", log::Int("eid", eid));

  scheduler.start();
  signals.waitFor(1);
  log::Info("main", log::String("stop", "no further run will start"));
  // Waits for a tick that is starting a run to have started it.
  scheduler.stop();
  const std::shared_ptr<RunContext> run = latest.get();
  const RunEnd end = awaitRun(tasks, run.get(), signals, stopTimeout);
  log::Info("main", log::String("stop", end == RunEnd::kEnded
                                            ? "the process ends"
                                            : "the process ends; the run was interrupted"));
  log::Sync();
  return end == RunEnd::kEnded ? kExitSucceeded : kExitInterrupted;
}

int runOnce(RunDriver driver, const ProgramOptions& options, const StopSignals& signals,
            std::chrono::nanoseconds stopTimeout) {
  auto gate = std::make_shared<RunGate>();
  gate->tryBegin();
  RunTasks tasks;
  const StartedRun started = driver(RunTicket(gate), tasks, options);
  if (!started.ok()) {
    log::Info("main", log::String("once", "run not started"));
    log::Sync();
    return started.kind() == ErrorKind::kRefused ? kExitLocked : kExitFailed;
  }
  const RunContext& run = **started;
  const RunEnd end = awaitRun(tasks, started->get(), signals, stopTimeout);
  // A run whose end was never reported (its ticket still held) lost what it did not report.
  const int status = end == RunEnd::kInterrupted ? kExitInterrupted
                     : gate->going()             ? kExitFailed
                                                 : runExitStatus(run.tally);
  log::Info("main", log::String("once", status == kExitSucceeded ? "run succeeded" : "run failed"));
  log::Sync();
  return status;
}

}  // namespace ao
