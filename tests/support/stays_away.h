#pragma once
// A second run of a program on tables that another run holds: it exits 3 without emptying
// anything, and says why.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/program_run.h"

namespace ao::test {

inline void expectStaysAway(ProgramRun& second, const TempDir& dir) {
  EXPECT_EQ(second.waitExit(std::chrono::seconds(20)), 3);
  const std::string log = readFile(dir.path() / "logs/job.log");
  EXPECT_NE(log.find("\"skip\":\"another process is rebuilding the same tables\""),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("清空"), std::string::npos) << "nothing emptied: " << log;
}

}  // namespace ao::test
