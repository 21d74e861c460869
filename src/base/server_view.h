#pragma once
// What a run has seen of one server, shared by every statement the run sends it, and the run's
// stop as those statements hear it.
//
//   - Up or down. A server that answers nothing is waited for, by each statement that meets the
//     outage, but only until it has been unreachable for the run's patience (Run.RetryFor) in
//     all: from then on it is down, and a statement to it fails at once, but for a probe every
//     few seconds, one statement at a time, which finds it back or not. A run with a server
//     down for good thus ends within about its patience, whatever the number of its rows.
//   - Stopped. Once the run is told to stop, every pause ends at once and no statement waits
//     for the server any more; statements still go to a server that answers.
//
// Handles of one server share one view (viewOfServer), so that their statements agree.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace ao {

class ServerView {
 public:
  using Clock = std::chrono::steady_clock;

  // How often a server that is down is tried again.
  static constexpr std::chrono::milliseconds kProbeInterval{3000};

  explicit ServerView(std::string name, std::chrono::milliseconds patience = {})
      : name_(std::move(name)), patience_(patience) {}
  ServerView(const ServerView&) = delete;
  ServerView& operator=(const ServerView&) = delete;

  // The server as the log names it, e.g. "mysql 127.0.0.1:3306".
  const std::string& name() const { return name_; }

  // A new run: the server is taken as up and nothing is stopped.
  void beginRun(std::chrono::milliseconds patience);

  // The run is told to stop: pauses end at once, and no statement waits for the server. The
  // stop hooks are called then, once each.
  void stop();
  bool stopped() const;

  // A client's way to cut short the exchanges that wait for the server's answer when the run is
  // stopped (a read time-out may be minutes long). The id removes it again.
  int addStopHook(std::function<void()> hook);
  void removeStopHook(int id);

  // Whether a statement may go to the server now: always while it is up; while it is down, one
  // statement at a time every kProbeInterval.
  bool mayTry();
  // A statement got an answer, any answer. True when the server had been down: it is back.
  bool reached();
  // A statement found the server unreachable. True when this makes it down.
  bool unreachable();
  bool down() const;

  // Until when a statement that meets the outage may still wait for the server: the patience
  // after the first failure of the outage (now, when none is known). Never later, whatever the
  // statement's own retries say.
  Clock::time_point waitEnd() const;

  // Sleeps for `pause`; false, at once, when the run is stopped or is stopped meanwhile.
  bool pause(std::chrono::milliseconds pause) const;
  // Sleeps for `poll` when the run still waits for the server that long: not down, not stopped,
  // and `deadline` not passed by then. False otherwise, and when stopped meanwhile.
  bool pauseWithin(Clock::time_point deadline, std::chrono::milliseconds poll) const;

 private:
  const std::string name_;
  mutable std::mutex mutex_;
  mutable std::condition_variable stopped_;
  std::chrono::milliseconds patience_;
  bool stop_ = false;
  bool down_ = false;
  bool probing_ = false;
  bool outage_ = false;  // unreachable since outageStart_, with no answer since
  Clock::time_point outageStart_{};
  Clock::time_point nextProbe_{};
  std::mutex hooksMutex_;
  std::map<int, std::function<void()>> stopHooks_;  // guarded by hooksMutex_
  int nextHook_ = 0;
};

// The view of the server at `address` of `kind` ("mysql", "clickhouse"), made once for the
// process and shared by every handle of that server.
std::shared_ptr<ServerView> viewOfServer(std::string_view kind, std::string_view address,
                                         std::chrono::milliseconds patience);

}  // namespace ao
