// The order's derived times: service period, which registration time to look up, sale time.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "rules/order_times.h"

namespace ao {
namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::sys_days;
using std::chrono::year;

// Used below both as a start, where it cancels the period, and as an end, where it is an ordinary
// value.
const Instant kZeroDate = sys_days{year{1} / 1 / 1};  // how a MySQL zero date reads
const Instant kStart = sys_days{year{2024} / 3 / 1} + hours{10};
const Instant kEnd = sys_days{year{2025} / 3 / 1};

// Only the start is tested for a zero date. A start in the year 1000 or earlier clears both ends,
// even a good end. An absent start is not a zero date, so its end survives. The end is never
// examined: a zero-date end is copied through.
TEST(VipPeriodTest, ZeroDateStartMeansNoPeriod) {
  struct Case {
    std::string name;
    OptInstant start;
    OptInstant end;
    OptInstant wantStart;
    OptInstant wantEnd;
  };
  // The cutoff is by calendar year: 31 December 1000 still clears the period, and the next day, 1
  // January 1001, keeps it.
  const std::vector<Case> cases = {
      {"both present", kStart, kEnd, kStart, kEnd},
      {"zero-date start, present end", kZeroDate, kEnd, std::nullopt, std::nullopt},
      {"absent start, present end", std::nullopt, kEnd, std::nullopt, kEnd},
      {"both absent", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"start in the year 1000", sys_days{year{1000} / 12 / 31}, kEnd, std::nullopt, std::nullopt},
      {"start in the year 1001", sys_days{year{1001} / 1 / 1}, kEnd, sys_days{year{1001} / 1 / 1},
       kEnd},
      {"zero-date end is copied", kStart, kZeroDate, kStart, kZeroDate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataexportOrder order;
    order.VipStarttime = c.start;
    order.VipEndtime = c.end;
    const VipPeriod period = vipPeriod(order);
    EXPECT_EQ(period.VipStarttime, c.wantStart);
    EXPECT_EQ(period.VipEndtime, c.wantEnd);
  }
}

// Up to 20 bytes is a position id and 21 or more a user id; an empty id asks for no lookup.
// Nothing checks that the bytes are digits. The length is counted in bytes, so seven Chinese
// characters of three UTF-8 bytes each make 21 and already count as a user id.
TEST(UserIdKindTest, TheByteLengthChoosesTheLookup) {
  struct Case {
    std::string userId;
    UserIdKind want;
  };
  const std::vector<Case> cases = {
      {"", UserIdKind::kNone},
      {"7", UserIdKind::kPositionId},
      {std::string(20, '7'), UserIdKind::kPositionId},
      {std::string(21, '7'), UserIdKind::kUserId},
      {"5f3e9a1b2c4d6e8f0a1b2c3d", UserIdKind::kUserId},  // 24 characters
      {"企业用户七个字", UserIdKind::kUserId},            // 21 bytes
  };
  for (const Case& c : cases) EXPECT_EQ(userIdKind(c.userId), c.want) << c.userId;
}

// The order's own sale time wins even when the record has a different one, here 1 February against
// 3 February. Without it the record's StatisticsTime is used, and if that is missing too the
// result stays absent.
TEST(SaleTimeFallbackTest, TheEffectiveSaleRecordOnlyWhenSaleTimeIsAbsent) {
  const Instant saleTime = sys_days{year{2024} / 2 / 1};
  const Instant statistics = sys_days{year{2024} / 2 / 3};
  OrderSaleRecord sale;
  sale.ID = 9;
  sale.StatisticsTime = statistics;
  // The record exists, as its ID shows, but has no StatisticsTime, so finding a record does not
  // guarantee a time.
  OrderSaleRecord undated;
  undated.ID = 3;
  struct Case {
    std::string name;
    OptInstant saleTime;
    OrderSaleRecord effective;
    OptInstant want;
    bool looksUp;
  };
  const std::vector<Case> cases = {
      {"sale_time present", saleTime, sale, saleTime, false},
      {"absent: the record's statistics_time", std::nullopt, sale, statistics, true},
      {"absent, no record", std::nullopt, OrderSaleRecord{}, std::nullopt, true},
      {"absent, a record without statistics_time", std::nullopt, undated, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataexportOrder order;
    order.SaleTime = c.saleTime;
    // This answer depends on the order alone, so a caller can ask it before fetching the record
    // and skip the fetch when SaleTime is present. It stays true when the fetch would find
    // nothing.
    EXPECT_EQ(saleTimeNeedsEffectiveRecord(order), c.looksUp);
    EXPECT_EQ(saleTimeFallback(order, c.effective), c.want);
  }
}

}  // namespace
}  // namespace ao
