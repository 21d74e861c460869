#pragma once
// What the scheduler needs of time: the current instant and a sleep that another thread
// can cut short. Tests put a hand-driven clock in its place.

#include <chrono>
#include <memory>

namespace ao {

class SchedulerClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  virtual ~SchedulerClock() = default;
  virtual TimePoint now() = 0;
  // Returns once `when` has come (TimePoint::max(): never), or earlier after wake(). A wake()
  // that comes while nobody sleeps cuts the next sleep short, so that none is lost.
  virtual void sleepUntil(TimePoint when) = 0;
  virtual void wake() = 0;
};

// The system's wall clock.
std::shared_ptr<SchedulerClock> systemSchedulerClock();

}  // namespace ao
