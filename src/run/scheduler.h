#pragma once
// A cron scheduler: entries of a schedule and a job; at each tick an entry's job starts in a
// thread of its own, unless the entry's previous run is still going, in which case the tick
// is skipped and logged.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "base/result.h"
#include "date/tz.h"
#include "run/cron_schedule.h"
#include "run/run_gate.h"
#include "run/scheduler_clock.h"

namespace ao {

class Scheduler {
 public:
  // The job owns its run: the run lasts until the ticket is finished or destroyed.
  using Job = std::function<void(RunTicket)>;

  // Schedules without a zone prefix are evaluated in `zone`.
  explicit Scheduler(const date::time_zone* zone,
                     std::shared_ptr<SchedulerClock> clock = systemSchedulerClock());
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // The entry's id (1, 2, ...) or why the schedule text was rejected.
  Result<int> addFunc(std::string_view spec, Job job);
  // A job whose run ends when it returns.
  Result<int> addFunc(std::string_view spec, std::function<void()> job);

  // Starts the scheduling thread; "@every" counts from this moment. Once only.
  void start();
  // start(), then blocks until stop().
  void run();
  // Stops ticking and waits for the scheduling thread and the job threads it started
  // (not for threads a job handed its ticket to). Not to be called from a job.
  void stop();

 private:
  struct Entry {
    int id;
    CronSchedule schedule;
    Job job;
    std::shared_ptr<RunGate> gate;
    std::chrono::sys_seconds next;
  };
  struct Task {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void loop();
  void fire(const Entry& entry, std::chrono::sys_seconds tick);
  void joinFinishedTasks();
  std::chrono::sys_seconds nowSeconds();

  const date::time_zone* zone_;
  std::shared_ptr<SchedulerClock> clock_;

  std::mutex stop_mutex_;  // one stop() at a time
  std::mutex mutex_;       // guards everything below
  std::condition_variable stopped_cv_;
  std::vector<Entry> entries_;
  std::vector<Task> tasks_;
  int last_id_ = 0;
  bool started_ = false;
  bool stopping_ = false;
  bool stopped_ = false;
  std::chrono::sys_seconds start_time_{};
  std::thread loop_thread_;
};

}  // namespace ao
