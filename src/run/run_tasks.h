#pragma once
// The threads of a run's tasks (the writer and the producers). The run driver starts them and
// returns; they are joined when the next run begins, by which time the writer has ended the
// previous run, or by a caller that waits for the run to end (--once).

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

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

}  // namespace ao
