// The range of times the ClickHouse tables are given.

#include "targets/clickhouse/date_clamp.h"

#include <gtest/gtest.h>

#include <chrono>

namespace ao {
namespace {

using namespace std::chrono;

TEST(DateClampTest, TimesOutsideTheStoredRangeBecomeAbsent) {
  const Instant epoch = sys_days{1970y / 1 / 1};
  const Instant lastKept = sys_days{2105y / 12 / 31} + 23h + 59min + 59s;
  struct Case {
    OptInstant in;
    OptInstant out;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {sys_days{1y / 1 / 1}, std::nullopt},
      {epoch - 1s, std::nullopt},
      {epoch - 1us, std::nullopt},
      {epoch, epoch},
      {sys_days{2024y / 4 / 30} + 18h + 1us, sys_days{2024y / 4 / 30} + 18h + 1us},
      {lastKept, lastKept},
      {lastKept + 1us, std::nullopt},
      {sys_days{2106y / 1 / 1}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(validateAndFormatDate(c.in), c.out) << (c.in ? c.in->time_since_epoch().count() : -1);
  }
}

}  // namespace
}  // namespace ao
