/*
 * Blocks the stop signals, then collects them in one thread that raises a count and notifies the
 * waiters. Waiters compare that count with a threshold under the mutex, so signals that came
 * before the wait count too.
 */
#include "run/stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <ctime>

#include "common_utils/log/log.h"

namespace ao {
namespace {

namespace log = common_utils::log;

sigset_t stopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

StopSignals::StopSignals() {
  const sigset_t set = stopSet();
  // Must precede the thread's start, so that it inherits the mask; sigtimedwait() needs the
  // signals blocked.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  taker_ = std::jthread([this](std::stop_token stop) { take(stop); });
}

StopSignals::~StopSignals() {
  // The thread sees the request when its current wait ends, normally within 100 ms.
  taker_.request_stop();
  taker_.join();
}

void StopSignals::take(std::stop_token stop) {
  const sigset_t set = stopSet();
  // Waits a short while at a time, so that the object can be destroyed (tests make several).
  const timespec pause{0, 100'000'000};
  while (!stop.stop_requested()) {
    siginfo_t info;
    const int signal = sigtimedwait(&set, &info, &pause);
    // Negative on timeout or interruption; either way the stop request is checked again.
    if (signal < 0) continue;
    int count = 0;
    {
      std::lock_guard lock(mutex_);
      count = ++count_;
    }
    log::Info("main", log::String("signal", signal == SIGTERM ? "SIGTERM" : "SIGINT"),
              log::Int("count", count));
    arrived_.notify_all();
  }
}

int StopSignals::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

int StopSignals::waitFor(int n, Clock::time_point until) const {
  std::unique_lock lock(mutex_);
  // On timeout the returned count is below n; it may also exceed n.
  arrived_.wait_until(lock, until, [&] { return count_ >= n; });
  return count_;
}

void StopSignals::waitFor(int n) const {
  std::unique_lock lock(mutex_);
  arrived_.wait(lock, [&] { return count_ >= n; });
}

}  // namespace ao
