// The order's derived times: service period, customer registration, sale time; the lookups are
// plain functions that record what they were asked.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "rules/order_times.h"
#include "support/captured_json_log.h"

namespace ao {
namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::sys_days;
using std::chrono::year;
using testing::CapturedJsonLog;

const Instant kZeroDate = sys_days{year{1} / 1 / 1};  // how a MySQL zero date reads
const Instant kStart = sys_days{year{2024} / 3 / 1} + hours{10};
const Instant kEnd = sys_days{year{2025} / 3 / 1};

TEST(VipPeriodTest, ZeroDateStartMeansNoPeriod) {
  struct Case {
    std::string name;
    OptInstant start;
    OptInstant end;
    OptInstant wantStart;
    OptInstant wantEnd;
  };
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

// Lookups that answer from fixed results and note which one was asked with what.
struct RecordingLookups {
  Result<std::optional<RegistrationTimeRow>> enterprise = std::optional<RegistrationTimeRow>();
  Result<std::optional<DwdFUserbaseBaseinfo>> user = std::optional<DwdFUserbaseBaseinfo>();
  std::vector<std::string> asked;

  RegisterTimeLookups lookups() {
    return RegisterTimeLookups{
        .enterpriseRegisterTime =
            [this](const std::string& id) {
              asked.push_back("enterprise " + id);
              return enterprise;
            },
        .userOfUserid =
            [this](const std::string& id) {
              asked.push_back("user " + id);
              return user;
            },
    };
  }
};

TEST(UserRegisterTimeTest, TheByteLengthChoosesTheLookup) {
  const Instant enterpriseTime = sys_days{year{2020} / 5 / 1};
  const Instant userTime = sys_days{year{2021} / 6 / 2};
  const std::string twenty(20, '7');
  const std::string twentyOne(21, '7');
  const std::string objectId = "5f3e9a1b2c4d6e8f0a1b2c3d";  // 24 characters
  const std::string sevenChinese = "企业用户七个字";        // 21 bytes
  struct Case {
    std::string userId;
    OptInstant want;
    std::vector<std::string> asked;
  };
  const std::vector<Case> cases = {
      {"", std::nullopt, {}},
      {"7", enterpriseTime, {"enterprise 7"}},
      {twenty, enterpriseTime, {"enterprise " + twenty}},
      {twentyOne, userTime, {"user " + twentyOne}},
      {objectId, userTime, {"user " + objectId}},
      {sevenChinese, userTime, {"user " + sevenChinese}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userId);
    RecordingLookups recording;
    RegistrationTimeRow row;
    row.LRegistedate = enterpriseTime;
    recording.enterprise = std::optional(row);
    DwdFUserbaseBaseinfo user;
    user.LRegistedate = userTime;
    recording.user = std::optional(user);
    EXPECT_EQ(userRegisterTime(c.userId, recording.lookups(), "dealAllDataAccountOrder"), c.want);
    EXPECT_EQ(recording.asked, c.asked);
  }
}

TEST(UserRegisterTimeTest, NothingFoundGivesAnAbsentTimeSilently) {
  CapturedJsonLog log;
  RecordingLookups recording;
  EXPECT_EQ(userRegisterTime("12345", recording.lookups(), "m"), std::nullopt);
  EXPECT_EQ(userRegisterTime(std::string(24, 'a'), recording.lookups(), "m"), std::nullopt);
  // A mapping row without a user row: the row is there, its time is not.
  RegistrationTimeRow mappingOnly;
  mappingOnly.PositionId = 12345;
  recording.enterprise = std::optional(mappingOnly);
  EXPECT_EQ(userRegisterTime("12345", recording.lookups(), "m"), std::nullopt);
  EXPECT_TRUE(log.lines().empty());
}

TEST(UserRegisterTimeTest, FailuresAreLoggedEachInItsOwnWay) {
  CapturedJsonLog log;
  RecordingLookups recording;
  recording.enterprise = Error{"Error 1045: Access denied"};
  recording.user = Error{"invalid connection"};
  EXPECT_EQ(
      userRegisterTime("12345", recording.lookups(), "allDataOrderSaleRecordForAccountOrderChange"),
      std::nullopt);
  EXPECT_EQ(userRegisterTime(std::string(24, 'a'), recording.lookups(),
                             "allDataOrderSaleRecordForAccountOrderChange"),
            std::nullopt);
  ASSERT_EQ(log.lines().size(), 2u);
  const auto& enterprise = log.lines()[0];
  EXPECT_EQ(CapturedJsonLog::keysAfterLine(enterprise),
            (std::vector<std::string>{"msg", "查询企业用户注册时间失败"}));
  EXPECT_EQ(enterprise["msg"], "处理用户订单表数据");
  EXPECT_EQ(enterprise["查询企业用户注册时间失败"], "12345");
  EXPECT_TRUE(enterprise["line"].get<std::string>().starts_with("unit/rules_order_times_test.cc"))
      << enterprise["line"];
  const auto& user = log.lines()[1];
  EXPECT_EQ(CapturedJsonLog::keysAfterLine(user), (std::vector<std::string>{"msg", "error"}));
  EXPECT_EQ(user["msg"], "allDataOrderSaleRecordForAccountOrderChange");
  EXPECT_EQ(user["error"], "invalid connection");
}

TEST(SaleTimeFallbackTest, TheEffectiveSaleRecordOnlyWhenSaleTimeIsAbsent) {
  const Instant saleTime = sys_days{year{2024} / 2 / 1};
  const Instant statistics = sys_days{year{2024} / 2 / 3};
  OrderSaleRecord sale;
  sale.ID = 9;
  sale.StatisticsTime = statistics;
  OrderSaleRecord undated;
  undated.ID = 3;
  struct Case {
    std::string name;
    OptInstant saleTime;
    Result<std::optional<OrderSaleRecord>> found;
    OptInstant want;
    int lookups;
    size_t logLines;
  };
  const std::vector<Case> cases = {
      {"sale_time present", saleTime, std::optional(sale), saleTime, 0, 0},
      {"absent: the record's statistics_time", std::nullopt, std::optional(sale), statistics, 1, 0},
      {"absent, no record", std::nullopt, std::optional<OrderSaleRecord>(), std::nullopt, 1, 0},
      {"absent, a record without statistics_time", std::nullopt, std::optional(undated),
       std::nullopt, 1, 0},
      {"absent, failed lookup", std::nullopt, Error{"bad connection"}, std::nullopt, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedJsonLog log;
    int lookups = 0;
    LookupOne<OrderSaleRecord> firstEffectiveSaleRecord = [&](const std::string& code) {
      EXPECT_EQ(code, "DD7");
      ++lookups;
      return c.found;
    };
    EXPECT_EQ(saleTimeFallback(c.saleTime, "DD7", firstEffectiveSaleRecord,
                               "allDataReturnMoneyRecordForAccountReturn"),
              c.want);
    EXPECT_EQ(lookups, c.lookups);
    ASSERT_EQ(log.lines().size(), c.logLines);
    if (c.logLines == 1) {
      EXPECT_EQ(log.lines()[0]["msg"], "allDataReturnMoneyRecordForAccountReturn");
      EXPECT_EQ(log.lines()[0]["error"], "bad connection");
    }
  }
}

}  // namespace
}  // namespace ao
