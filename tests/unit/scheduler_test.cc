/*
 * Checks when a Scheduler starts jobs, when it skips a tick and when a run counts as ended. In
 * most tests the scheduler sleeps on a hand-moved clock: the test waits until it sleeps towards
 * the expected instant, sets the clock there, then waits for the job's effect. Job bodies report
 * to a RunLog, while skips and exceptions are read from captured log lines. Waiting for the
 * sleeper before moving the clock again is what shows that the earlier tick has been handled. The
 * last test runs on the real clock instead.
 */
#include "run/scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common_utils/log/log.h"

namespace ao {
namespace {

using namespace std::chrono_literals;
using TimePoint = SchedulerClock::TimePoint;

// Safety net only: every wait below ends as soon as its condition holds.
constexpr auto kPatience = 20s;

// A clock the test moves by hand. awaitSleeper() tells when the scheduler has handled every
// tick before a given instant and sleeps towards it.
class ManualClock final : public SchedulerClock {
 public:
  explicit ManualClock(TimePoint now) : now_(now) {}

  TimePoint now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void sleepUntil(TimePoint when) override {
    std::unique_lock lock(mutex_);
    // Set and tested under one lock: for an instant already reached, the wait below returns
    // without releasing the mutex, so awaitSleeper() never sees that sleep.
    sleeping_until_ = when;
    cv_.notify_all();
    cv_.wait(lock, [&] { return woken_ || now_ >= when; });
    // Used up here, so a wake() that comes before the sleep is not lost: it stays in woken_ and
    // ends the next sleep at once.
    woken_ = false;
    sleeping_until_.reset();
  }
  void wake() override {
    std::lock_guard lock(mutex_);
    woken_ = true;
    cv_.notify_all();
  }

  void set(TimePoint now) {
    std::lock_guard lock(mutex_);
    now_ = now;
    cv_.notify_all();
  }
  // Needs an exact match, so a scheduler heading for a wrong tick yields false after kPatience.
  // Await the tick after the one just set: the old instant stays in sleeping_until_ until the
  // sleeper has woken.
  bool awaitSleeper(TimePoint when) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, kPatience, [&] { return sleeping_until_ == when; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  TimePoint now_;
  std::optional<TimePoint> sleeping_until_;
  bool woken_ = false;
};

// Collects log lines; wait() blocks until `count` lines contain `text`.
class CapturedLog {
 public:
  CapturedLog() {
    common_utils::log::SetSinkForTest([this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
      cv_.notify_all();
    });
  }
  // The sink holds this object's address, so it is replaced before the members it writes to are
  // destroyed.
  ~CapturedLog() { common_utils::log::SetSinkForTest({}); }

  std::vector<std::string> containing(const std::string& text) {
    std::lock_guard lock(mutex_);
    return filter(text);
  }
  bool wait(const std::string& text, size_t count) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, kPatience, [&] { return filter(text).size() >= count; });
  }

 private:
  // Call with mutex_ held. It must not lock by itself, as std::mutex is not recursive.
  std::vector<std::string> filter(const std::string& text) const {
    std::vector<std::string> found;
    for (const auto& line : lines_) {
      if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
};

// Counts runs and lets the test decide when each one ends.
class RunLog {
 public:
  void started() {
    std::lock_guard lock(mutex_);
    ++started_;
    ++going_;
    // Keeps the peak, so two runs that overlap even briefly leave it above 1 after both have
    // ended.
    max_going_ = std::max(max_going_, going_);
    cv_.notify_all();
  }
  void waitForRelease() {
    std::unique_lock lock(mutex_);
    // The run's number is taken on entry, so run 2 waits for the second release(). Call this after
    // started() and before another run starts, or it waits for one release too many. A release()
    // that came earlier still counts.
    const int run = started_;
    cv_.wait_for(lock, kPatience, [&] { return released_ >= run; });
  }
  void ended() {
    std::lock_guard lock(mutex_);
    --going_;
    ++ended_;
    cv_.notify_all();
  }
  void release() {
    std::lock_guard lock(mutex_);
    ++released_;
    cv_.notify_all();
  }
  bool awaitStarted(int n) {
    return await([&] { return started_ >= n; });
  }
  bool awaitEnded(int n) {
    return await([&] { return ended_ >= n; });
  }
  int startedCount() {
    std::lock_guard lock(mutex_);
    return started_;
  }
  int maxGoing() {
    std::lock_guard lock(mutex_);
    return max_going_;
  }

 private:
  template <class Pred>
  bool await(Pred pred) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, kPatience, pred);
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  int started_ = 0, going_ = 0, max_going_ = 0, ended_ = 0, released_ = 0;
};

const date::time_zone* shanghai() { return date::locate_zone("Asia/Shanghai"); }

// 2024-05-01 10:00:00 in Beijing.
const TimePoint kT0 = date::sys_days{date::year{2024} / 5 / 1} + 2h;

// Five fields are refused where six, seconds first, are accepted. The refused entry uses up no id,
// so the next two get 1 and 2. Jobs may take a RunTicket or nothing.
TEST(SchedulerTest, GivesEntryIdsAndRejectsBadSchedules) {
  Scheduler scheduler(shanghai(), std::make_shared<ManualClock>(kT0));
  auto bad = scheduler.addFunc("0 2 * * *", [] {});
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().find("found 5"), std::string::npos) << bad.error();
  auto first = scheduler.addFunc("0 0 2 * * *", [] {});
  auto second = scheduler.addFunc("@every 1h", [](RunTicket) {});
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(*first, 1);
  EXPECT_EQ(*second, 2);
}

TEST(SchedulerTest, RunsAtTheTicksOfTheScheduleZone) {
  auto clock = std::make_shared<ManualClock>(kT0);
  std::vector<TimePoint> runs;
  std::mutex mutex;
  std::condition_variable cv;
  // Declared after what the job captures by reference, so it is destroyed before them.
  Scheduler scheduler(shanghai(), clock);
  // 02:00 in Beijing is 18:00 UTC.
  ASSERT_TRUE(scheduler.addFunc("0 0 2 * * *", [&] {
    std::lock_guard lock(mutex);
    runs.push_back(clock->now());
    cv.notify_all();
  }));
  scheduler.start();
  const TimePoint first = date::sys_days{date::year{2024} / 5 / 1} + 18h;
  ASSERT_TRUE(clock->awaitSleeper(first));
  // Waking 250 ms late must still run the tick, and must not shift the next one, which stays at
  // exactly first + 24h.
  clock->set(first + 250ms);
  ASSERT_TRUE(clock->awaitSleeper(first + 24h));
  {
    std::unique_lock lock(mutex);
    // The scheduler may already sleep towards the next tick while the job is still on its way,
    // hence a separate wait for the run.
    ASSERT_TRUE(cv.wait_for(lock, kPatience, [&] { return runs.size() == 1; }));
  }
  scheduler.stop();
  EXPECT_EQ(runs.size(), 1u);
}

TEST(SchedulerTest, EveryCountsFromStart) {
  auto clock = std::make_shared<ManualClock>(kT0 + 400ms);
  Scheduler scheduler(shanghai(), clock);
  RunLog runs;
  ASSERT_TRUE(scheduler.addFunc("@every 2s", [&] {
    runs.started();
    runs.ended();
  }));
  clock->set(kT0 + 7400ms);  // registered earlier, started now
  scheduler.start();
  // Start at 7.4 s plus 2 s is 9.4 s, cut to the whole second 9. Counting from registration at 0.4
  // s would give even seconds instead.
  ASSERT_TRUE(clock->awaitSleeper(kT0 + 9s));
  clock->set(kT0 + 9s);
  ASSERT_TRUE(clock->awaitSleeper(kT0 + 11s));
  EXPECT_TRUE(runs.awaitEnded(1));
}

// A tick while the previous run is going is skipped and logged; the next tick after the run
// has ended starts a run again.
TEST(SchedulerTest, SkipsTicksWhileTheRunIsGoing) {
  CapturedLog log;
  auto clock = std::make_shared<ManualClock>(kT0);
  RunLog runs;
  Scheduler scheduler(shanghai(), clock);
  ASSERT_TRUE(scheduler.addFunc("* * * * * *", [&](RunTicket ticket) {
    runs.started();
    runs.waitForRelease();
    // Finished before ended() is reported, so once awaitEnded(1) returns, the tick at 4 s cannot
    // find the first run still going.
    ticket.finish();
    runs.ended();
  }));
  scheduler.start();
  // The tick at 1 s starts the run, those at 2 s and 3 s fall into it. Awaiting each sleeper first
  // makes the scheduler handle them one by one.
  for (auto tick : {1s, 2s, 3s}) {
    ASSERT_TRUE(clock->awaitSleeper(kT0 + tick));
    clock->set(kT0 + tick);
  }
  ASSERT_TRUE(clock->awaitSleeper(kT0 + 4s));
  ASSERT_TRUE(runs.awaitStarted(1));
  runs.release();
  ASSERT_TRUE(runs.awaitEnded(1));

  clock->set(kT0 + 4s);
  ASSERT_TRUE(runs.awaitStarted(2));
  runs.release();
  ASSERT_TRUE(runs.awaitEnded(2));
  scheduler.stop();

  EXPECT_EQ(runs.startedCount(), 2);
  EXPECT_EQ(runs.maxGoing(), 1);
  const auto skips = log.containing("skip");
  // Ticks 2 and 3 were skipped, and the lines give their times in the schedule's zone: 10:00:02,
  // not 02:00:02 UTC.
  ASSERT_EQ(skips.size(), 2u);
  EXPECT_NE(skips[0].find("previous run is still going"), std::string::npos) << skips[0];
  EXPECT_NE(skips[0].find("2024-05-01 10:00:02"), std::string::npos) << skips[0];
  EXPECT_NE(skips[1].find("2024-05-01 10:00:03"), std::string::npos) << skips[1];
}

// The job may pass its ticket to whatever ends the run; the run lasts until then.
TEST(SchedulerTest, ARunLastsUntilItsTicketEndsNotUntilTheJobReturns) {
  CapturedLog log;
  auto clock = std::make_shared<ManualClock>(kT0);
  RunLog runs;
  // Its place matters too: destroyed after the scheduler, whose job fills it, and before runs,
  // which its thread uses.
  std::optional<std::jthread> writer;  // joins even when an assertion fails
  Scheduler scheduler(shanghai(), clock);
  ASSERT_TRUE(scheduler.addFunc("* * * * * *", [&](RunTicket ticket) {
    runs.started();
    if (runs.startedCount() == 1) {
      writer.emplace([&runs, ticket = std::move(ticket)]() mutable {
        runs.waitForRelease();
        ticket.finish();
        runs.ended();
      });
    } else {
      runs.ended();
    }
  }));
  scheduler.start();
  ASSERT_TRUE(clock->awaitSleeper(kT0 + 1s));
  clock->set(kT0 + 1s);
  ASSERT_TRUE(runs.awaitStarted(1));
  ASSERT_TRUE(clock->awaitSleeper(kT0 + 2s));
  clock->set(kT0 + 2s);  // the job has returned, the writer still holds the run
  // Sleeping towards 3 s means the tick at 2 s has been handled, so its skip line can be counted
  // now.
  ASSERT_TRUE(clock->awaitSleeper(kT0 + 3s));
  EXPECT_EQ(log.containing("skip").size(), 1u);

  runs.release();
  ASSERT_TRUE(runs.awaitEnded(1));
  clock->set(kT0 + 3s);
  ASSERT_TRUE(runs.awaitStarted(2));
  ASSERT_TRUE(runs.awaitEnded(2));
  scheduler.stop();
  // Still one line: the tick at 3 s started a run instead of being skipped.
  EXPECT_EQ(log.containing("skip").size(), 1u);
}

TEST(SchedulerTest, AJobThatThrowsIsLoggedAndEndsItsRun) {
  CapturedLog log;
  auto clock = std::make_shared<ManualClock>(kT0);
  RunLog runs;
  Scheduler scheduler(shanghai(), clock);
  ASSERT_TRUE(scheduler.addFunc("* * * * * *", [&] {
    runs.started();
    runs.ended();
    throw std::runtime_error("boom");
  }));
  scheduler.start();
  ASSERT_TRUE(clock->awaitSleeper(kT0 + 1s));
  clock->set(kT0 + 1s);
  // The job calls ended() before it throws, so the log line, not awaitEnded(), tells that the
  // exception was caught.
  ASSERT_TRUE(log.wait("boom", 1));
  ASSERT_TRUE(clock->awaitSleeper(kT0 + 2s));
  clock->set(kT0 + 2s);
  ASSERT_TRUE(runs.awaitStarted(2));
  ASSERT_TRUE(log.wait("boom", 2));
  scheduler.stop();
  EXPECT_NE(log.containing("boom")[0].find("Panic recovered"), std::string::npos);
  // A skip here would mean that the throwing run still counted as going at 2 s.
  EXPECT_TRUE(log.containing("skip").empty());
}

// The clock never moves and 30 February never comes, so nothing but stop() from the other thread
// can make run() return.
TEST(SchedulerTest, RunReturnsAfterStop) {
  Scheduler scheduler(shanghai(), std::make_shared<ManualClock>(kT0));
  ASSERT_TRUE(scheduler.addFunc("0 0 0 30 2 *", [] {}));  // never runs
  std::thread stopper([&] {
    std::this_thread::sleep_for(10ms);
    scheduler.stop();
  });
  scheduler.run();
  stopper.join();
}

// The real clock, every second, with a run that lasts until a tick has been skipped.
TEST(SchedulerTest, RealClockSkipsTicksWhileARunIsGoing) {
  CapturedLog log;
  RunLog runs;
  Scheduler scheduler(shanghai());
  ASSERT_TRUE(scheduler.addFunc("* * * * * *", [&] {
    runs.started();
    // Holds the first run open across at least one later tick, however long the machine takes; the
    // second run can then start only after a skip.
    if (runs.startedCount() == 1) log.wait("skip", 1);
    runs.ended();
  }));
  scheduler.start();
  ASSERT_TRUE(runs.awaitStarted(2));
  scheduler.stop();
  EXPECT_EQ(runs.maxGoing(), 1);
  // A lower bound, since in real time more than one tick may be skipped.
  EXPECT_GE(log.containing("previous run is still going").size(), 1u);
}

}  // namespace
}  // namespace ao
