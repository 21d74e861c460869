// The pauses between retries: doubled up to the longest, given or taken a quarter when jittered,
// cut to end by a limit, and cut short by the run's stop.

#include "base/backoff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "base/server_view.h"

namespace ao {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(Backoff, DoublesUpToTheLongestEndsByALimitAndAStoppedRunWaitsForNothing) {
  ServerView stopped("test");
  stopped.stop();
  for (const bool jitter : {false, true}) {
    SCOPED_TRACE(jitter);
    Backoff backoff({.jitter = jitter});
    for (const int64_t step : {500, 1000, 2000, 4000, 8000, 8000}) {
      const int64_t pause = backoff.next().count();
      if (jitter) {
        EXPECT_GE(pause, step * 3 / 4);
        EXPECT_LE(pause, step * 5 / 4);
      } else {
        EXPECT_EQ(pause, step);
      }
      EXPECT_TRUE(backoff.endsBy(Clock::now() + 10s));
      EXPECT_FALSE(backoff.endsBy(Clock::now() + 300ms));
      const Clock::time_point start = Clock::now();
      EXPECT_FALSE(backoff.wait(&stopped));
      EXPECT_LT(Clock::now() - start, 300ms);
    }
  }

  // The last pause before a limit on the waiting ends at the limit, never later.
  Backoff backoff({});
  backoff.cutTo(Clock::now() + 10s);
  EXPECT_EQ(backoff.next(), kFirstRetryPause);
  backoff.cutTo(Clock::now() + 100ms);
  EXPECT_GT(backoff.next(), 90ms);
  EXPECT_LE(backoff.next(), 100ms);
  backoff.cutTo(Clock::now() - 1s);
  EXPECT_EQ(backoff.next(), 0ms);
}

TEST(Backoff, APauseLastsItsTimeUnlessTheRunIsStoppedMeanwhile) {
  ServerView server("test");
  Backoff brief({.first = 20ms, .longest = 20ms});
  Clock::time_point start = Clock::now();
  EXPECT_TRUE(brief.wait(&server));
  EXPECT_TRUE(brief.wait(nullptr));
  EXPECT_GE(Clock::now() - start, 40ms);

  Backoff lengthy({.first = 60s, .longest = 60s});
  std::thread stopper([&] {
    std::this_thread::sleep_for(50ms);
    server.stop();
  });
  start = Clock::now();
  EXPECT_FALSE(lengthy.wait(&server));
  stopper.join();
  EXPECT_LT(Clock::now() - start, 10s);
}

}  // namespace
}  // namespace ao
