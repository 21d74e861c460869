// Its own program: nothing may have called InitLog before this test.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "common_utils/log/log.h"

namespace common_utils::log {
namespace {

TEST(LogDefaultTest, BeforeInitLogLinesGoToStandardOutputAsTextAtInfo) {
  ::testing::internal::CaptureStdout();
  Info("InitConfig", Int("n", 1));
  const int line = __LINE__ - 1;
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::regex expected(
      R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d{4})\tinfo\tunit/log_default_test\.cc:)" +
      std::to_string(line) + R"(\tInitConfig\t\{"n": 1\}\n)");
  EXPECT_TRUE(std::regex_match(out, expected)) << out;
}

}  // namespace
}  // namespace common_utils::log
