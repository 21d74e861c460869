#pragma once
// SIGTERM and SIGINT as requests to stop, counted. Made before any other thread of the
// process, it blocks both signals in the thread that makes it (every thread made later
// inherits that) and takes them in a thread of its own, so that nothing runs in a signal
// handler and no signal lands in a thread that is in the middle of a statement.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ao {

class StopSignals {
 public:
  using Clock = std::chrono::steady_clock;

  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signals received so far.
  int count() const;
  // Waits until at least `n` signals have come or `until` has passed; the count then.
  int waitFor(int n, Clock::time_point until) const;
  // Waits until at least `n` signals have come.
  void waitFor(int n) const;

 private:
  void take(std::stop_token stop);

  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  int count_ = 0;
  std::jthread taker_;
};

}  // namespace ao
