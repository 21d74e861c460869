#pragma once
// The threads of a run's tasks (the writer and the producers). The run driver starts them and
// returns; they are joined when the next run begins, by which time the writer has ended the
// previous run, or by a caller that waits for the run to end (--once).

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace ao {

class RunTasks {
 public:
  RunTasks() = default;
  RunTasks(const RunTasks&) = delete;
  RunTasks& operator=(const RunTasks&) = delete;
  ~RunTasks();

  // Starts `task` in a thread of its own. A failure that escapes it is logged as `name` with
  // "Panic recovered" rather than ending the process. False, logged, when no thread could
  // be had: the caller then runs the task itself.
  bool start(std::string_view name, std::function<void()> task);

  // Waits for every task started so far.
  void joinAll();

  // Waits until no task is running or `until` has passed; whether none is running.
  bool waitUntilIdle(std::chrono::steady_clock::time_point until);

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  std::vector<std::thread> threads_;
  int running_ = 0;
};

}  // namespace ao
