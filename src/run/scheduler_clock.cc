/*
 * Sleeps on a condition variable until the deadline or a wake(), whose flag is kept until a sleep
 * consumes it.
 */
#include "run/scheduler_clock.h"

#include <condition_variable>
#include <mutex>

namespace ao {
namespace {

class SystemClock final : public SchedulerClock {
 public:
  TimePoint now() override { return std::chrono::system_clock::now(); }

  void sleepUntil(TimePoint when) override {
    std::unique_lock lock(mutex_);
    // Tested before waiting as well, so an earlier wake() ends the sleep at once.
    const auto woken = [this] { return woken_; };
    if (when == TimePoint::max()) {
      cv_.wait(lock, woken);
    } else {
      // A wait on the system clock follows changes of the wall clock.
      cv_.wait_until(lock, when, woken);
    }
    // Clears the flag for the next sleep; several wakes before this count as one.
    woken_ = false;
  }

  void wake() override {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};

}  // namespace

std::shared_ptr<SchedulerClock> systemSchedulerClock() { return std::make_shared<SystemClock>(); }

}  // namespace ao
