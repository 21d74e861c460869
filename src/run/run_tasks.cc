/*
 * Runs each task in a guarded thread and counts those still running. The count serves
 * waitUntilIdle(), the thread list serves joinAll(), and one mutex covers both; being idle does
 * not mean being joined.
 */
#include "run/run_tasks.h"

#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "common_utils/log/log.h"

namespace ao {

namespace log = common_utils::log;

RunTasks::~RunTasks() { joinAll(); }

bool RunTasks::start(std::string_view name, std::function<void()> task) {
  auto guarded = [this, name = std::string(name), task = std::move(task)] {
    try {
      task();
    } catch (const std::exception& e) {
      log::Info(name + " Panic recovered", log::String("reason", e.what()));
    } catch (...) {
      log::Info(name + " Panic recovered", log::String("reason", "unknown failure"));
    }
    std::lock_guard lock(mutex_);
    --running_;
    idle_.notify_all();
  };
  // Held until running_ is raised, so a task that ends at once can't lower the count first.
  std::lock_guard lock(mutex_);
  try {
    threads_.emplace_back(std::move(guarded));
    ++running_;
    return true;
  } catch (const std::system_error& e) {
    log::Info("run task not started", log::String("task", std::string(name)), log::Error(e.what()));
    return false;
  }
}

bool RunTasks::waitUntilIdle(std::chrono::steady_clock::time_point until) {
  std::unique_lock lock(mutex_);
  return idle_.wait_until(lock, until, [this] { return running_ == 0; });
}

void RunTasks::joinAll() {
  // A task may start others (the run's first task starts the writer and the producers).
  for (;;) {
    std::vector<std::thread> started;
    {
      std::lock_guard lock(mutex_);
      // Joined outside the lock, since a finishing task needs mutex_ to lower running_ and start()
      // needs it to add a thread.
      started.swap(threads_);
    }
    // Threads started by a joined task are already listed by now, so an empty list ends the wait.
    if (started.empty()) return;
    for (std::thread& thread : started) thread.join();
  }
}

}  // namespace ao
