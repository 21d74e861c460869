#include "run/scheduler.h"

#include <algorithm>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "common_utils/log/log.h"

namespace ao {

namespace log = common_utils::log;
using std::chrono::sys_seconds;

namespace {

// Runs one tick's job; a failure that escapes it is logged and ends the run (the ticket is
// released on the way out) instead of ending the process.
void runGuarded(const Scheduler::Job& job, RunTicket ticket) {
  try {
    job(std::move(ticket));
  } catch (const std::exception& e) {
    log::Info("Panic recovered", log::String("reason", e.what()));
  } catch (...) {
    log::Info("Panic recovered", log::String("reason", "unknown exception"));
  }
}

// Ticks beyond what the clock's time points hold (never, or centuries ahead) are waited
// for without end.
SchedulerClock::TimePoint toTimePoint(sys_seconds at) {
  constexpr auto kLast = std::chrono::floor<std::chrono::seconds>(SchedulerClock::TimePoint::max());
  return at >= kLast ? SchedulerClock::TimePoint::max() : SchedulerClock::TimePoint(at);
}

}  // namespace

Scheduler::Scheduler(const date::time_zone* zone, std::shared_ptr<SchedulerClock> clock)
    : zone_(zone), clock_(std::move(clock)) {}

Scheduler::~Scheduler() { stop(); }

sys_seconds Scheduler::nowSeconds() {
  return std::chrono::floor<std::chrono::seconds>(clock_->now());
}

Result<int> Scheduler::addFunc(std::string_view spec, Job job) {
  std::lock_guard lock(mutex_);
  const sys_seconds now = nowSeconds();
  auto schedule = CronSchedule::parse(spec, zone_, started_ ? start_time_ : now);
  if (!schedule) return schedule.failure();
  const int id = ++last_id_;
  const sys_seconds next = schedule->next(now);
  entries_.push_back({id, std::move(*schedule), std::move(job), std::make_shared<RunGate>(), next});
  // The loop may be asleep towards a later tick than this entry's first one.
  if (started_) clock_->wake();
  return id;
}

Result<int> Scheduler::addFunc(std::string_view spec, std::function<void()> job) {
  return addFunc(spec, Job([job = std::move(job)](RunTicket) { job(); }));
}

void Scheduler::start() {
  std::lock_guard lock(mutex_);
  if (started_ || stopping_) return;
  started_ = true;
  start_time_ = nowSeconds();
  for (Entry& entry : entries_) {
    entry.schedule = entry.schedule.withEveryStart(start_time_);
    entry.next = entry.schedule.next(start_time_);
  }
  loop_thread_ = std::thread([this] { loop(); });
}

void Scheduler::run() {
  start();
  std::unique_lock lock(mutex_);
  stopped_cv_.wait(lock, [this] { return stopped_; });
}

void Scheduler::stop() {
  std::lock_guard stop_lock(stop_mutex_);
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopping_ = true;
  }
  clock_->wake();
  if (loop_thread_.joinable()) loop_thread_.join();
  // The loop has ended, so no task is added any more.
  for (Task& task : tasks_) task.thread.join();
  tasks_.clear();
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  stopped_cv_.notify_all();
}

void Scheduler::loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    joinFinishedTasks();
    sys_seconds wake_at = CronSchedule::kNever;
    for (const Entry& entry : entries_) wake_at = std::min(wake_at, entry.next);
    lock.unlock();
    clock_->sleepUntil(toTimePoint(wake_at));
    lock.lock();
    if (stopping_) break;
    // Ticks are whole seconds, so comparing with the whole second of now is exact.
    const sys_seconds now = nowSeconds();
    for (Entry& entry : entries_) {
      if (entry.next > now) continue;
      const sys_seconds tick = entry.next;
      // Ticks that passed while the process could not run (a suspended host, a clock set
      // forward) are not made up for.
      entry.next = entry.schedule.next(std::max(tick, now));
      fire(entry, tick);
    }
  }
}

void Scheduler::fire(const Entry& entry, sys_seconds tick) {
  if (!entry.gate->tryBegin()) {
    log::Info("main", log::String("skip", "previous run is still going"),
              log::String("tick", entry.schedule.localText(tick)));
    return;
  }
  RunTicket ticket(entry.gate);
  auto done = std::make_shared<std::atomic<bool>>(false);
  tasks_.push_back({std::thread(), done});
  try {
    tasks_.back().thread =
        std::thread([job = entry.job, ticket = std::move(ticket), done]() mutable {
          runGuarded(job, std::move(ticket));
          done->store(true, std::memory_order_release);
        });
  } catch (const std::system_error& e) {
    // The ticket went with the thread's callable, so the run is over again.
    tasks_.pop_back();
    log::Info("main", log::String("tick", entry.schedule.localText(tick)), log::Error(e.what()));
  }
}

// Keeps the list of job threads from growing for the life of the process.
void Scheduler::joinFinishedTasks() {
  auto finished = std::partition(tasks_.begin(), tasks_.end(), [](const Task& task) {
    return !task.done->load(std::memory_order_acquire);
  });
  for (auto it = finished; it != tasks_.end(); ++it) it->thread.join();
  tasks_.erase(finished, tasks_.end());
}

}  // namespace ao
