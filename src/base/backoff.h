#pragma once
// The pauses between the tries of something that failed for a passing reason: the first pause,
// then each twice the one before, up to the longest; with jitter each is given or taken a
// quarter, so that the tasks that met the same outage do not all come back at the same moment.
//
// A pause is waited through the run's view of the server that is waited for (server_view.h), so
// the run's stop ends it at once. A caller that may wait for the server only until a time
// (ServerView::waitEnd, its own limit) asks endsBy() before it logs the retry and takes the
// pause, or cuts the pause to end then (cutTo) for a last try at that time. One Backoff serves
// the tries of one thing.

#include <chrono>

namespace ao {

class ServerView;

// The pauses of a statement or an insert tried again after a passing fault: 0.5 s, doubled up
// to 8 s.
inline constexpr std::chrono::milliseconds kFirstRetryPause{500};
inline constexpr std::chrono::milliseconds kLongestRetryPause{8000};

class Backoff {
 public:
  using Clock = std::chrono::steady_clock;

  struct Pauses {
    std::chrono::milliseconds first = kFirstRetryPause;
    std::chrono::milliseconds longest = kLongestRetryPause;
    bool jitter = false;  // each pause give or take a quarter
  };

  explicit Backoff(Pauses pauses);

  // The pause the next wait() takes; the same until it has been taken.
  std::chrono::milliseconds next() const { return next_; }
  // Whether the next pause, begun now, is over by `deadline`.
  bool endsBy(Clock::time_point deadline) const { return Clock::now() + next_ <= deadline; }
  // Cuts the next pause, begun now, to end at `deadline` when it would end later.
  void cutTo(Clock::time_point deadline);
  // Takes the next pause; false, at once, when the run is stopped or is stopped meanwhile.
  // Without a view (a handle that never had a server, a test's sink) the pause is slept
  // through: nothing but its end ends it.
  bool wait(const ServerView* server);

 private:
  std::chrono::milliseconds withJitter(std::chrono::milliseconds pause) const;

  Pauses pauses_;
  std::chrono::milliseconds step_;  // the next pause before its jitter
  std::chrono::milliseconds next_;
};

}  // namespace ao
