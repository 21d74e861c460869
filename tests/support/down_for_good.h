#pragma once
// The two runs of a program against a server of the test's own that goes down for good once the
// run has emptied its tables: one that holds the server for down after Run.RetryFor and ends with
// its failure, and one that would wait for it for minutes and is stopped by two signals.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

#include "support/program_run.h"

namespace ao::test {

struct DownForGoodCase {
  const char* name;
  const char* retryFor;        // Run.RetryFor
  int signals;                 // SIGTERMs once the run waits for the server
  int status;                  // the exit status
  std::chrono::seconds limit;  // how long after the server went down (or the last signal) at most
};

inline const DownForGoodCase kDownForGoodCases[] = {
    {"down for good", "3s", 0, 1, std::chrono::seconds(40)},
    {"stopped while waiting", "10m", 2, 4, std::chrono::seconds(10)},
};

inline std::string runSectionOf(const DownForGoodCase& c) {
  return "[Run]\nRetryFor = \"" + std::string(c.retryFor) + "\"\n";
}

// Once the server has gone down: waits for the run to log `waiting` (it waits for the server),
// sends the case's signals one at a time (signals that wait together count once), then checks
// that the run ends as the case says, in time, with `failureLine` and `because` in its log.
inline void expectEndOf(ProgramRun& run, const std::filesystem::path& dir, const DownForGoodCase& c,
                        const std::string& waiting, const std::string& failureLine,
                        const std::string& because) {
  auto from = std::chrono::steady_clock::now();
  if (c.signals > 0) {
    ASSERT_TRUE(run.waitForText("logs/job.log", waiting, std::chrono::seconds(30)));
    for (int k = 1; k <= c.signals; ++k) {
      run.signal(SIGTERM);
      ASSERT_TRUE(run.waitForText("logs/job.log", "\"count\":" + std::to_string(k),
                                  std::chrono::seconds(5)));
    }
    from = std::chrono::steady_clock::now();
  }
  EXPECT_EQ(run.waitExit(std::chrono::seconds(120)), c.status) << readFile(dir / "logs/job.log");
  EXPECT_LT(std::chrono::steady_clock::now() - from, c.limit);
  const std::string log = readFile(dir / "logs/job.log");
  EXPECT_NE(log.find("\"msg\":\"" + failureLine), std::string::npos) << log;
  EXPECT_NE(log.find(c.signals > 0 ? "the run was interrupted" : because), std::string::npos)
      << log;
}

}  // namespace ao::test
