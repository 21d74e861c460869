// The order filter: what parses, what is logged on failure (both forms), and filterInt over
// the values a filter really holds.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rules/order_filter.h"
#include "support/captured_json_log.h"

namespace ao {
namespace {

using testing::CapturedJsonLog;

TEST(DecodeOrderFilterTest, WhatGivesAMapAndWhatFails) {
  struct Case {
    std::string name;
    std::string text;
    bool ok;
    size_t keys;
  };
  const std::vector<Case> cases = {
      {"object", R"({"level":3,"originalAmount":9900,"other":{"a":[1]}})", true, 3},
      {"empty object with blanks", " {} ", true, 0},
      {"null", "null", true, 0},
      {"empty text", "", false, 0},
      {"array", "[1,2]", false, 0},
      {"number", "5", false, 0},
      {"text", R"("level")", false, 0},
      {"truncated", R"({"level":3)", false, 0},
      {"trailing garbage", R"({"level":3}x)", false, 0},
      {"number too large for a double", R"({"originalAmount":1e400})", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<OrderFilter> decoded = decodeOrderFilter(c.text);
    ASSERT_EQ(decoded.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(decoded->size(), c.keys);
    } else {
      EXPECT_FALSE(decoded.error().empty());
    }
  }
}

TEST(DecodeOrderFilterTest, NumbersArriveAsFloatsAndLaterKeysWin) {
  Result<OrderFilter> decoded =
      decodeOrderFilter(R"({"a":9007199254740993,"b":-7,"c":"12","a2":1,"a2":2})");
  ASSERT_TRUE(decoded.ok());
  const OrderFilter& filter = *decoded;
  EXPECT_TRUE(filter.at("a").is_number_float());
  EXPECT_TRUE(filter.at("b").is_number_float());
  EXPECT_TRUE(filter.at("c").is_string());
  // 2^53 + 1 has no double of its own: it reads as 2^53, as any float reader gives it.
  EXPECT_EQ(filterInt(filter, "a"), 9007199254740992);
  EXPECT_EQ(filterInt(filter, "b"), -7);
  EXPECT_EQ(filterInt(filter, "a2"), 2);
}

TEST(FilterIntTest, ValuesUnderAKey) {
  struct Case {
    std::string filter;
    int64_t want;
  };
  const std::vector<Case> cases = {
      {R"({"originalAmount":1990})", 1990},      {R"({"originalAmount":"1990"})", 1990},
      {R"({"originalAmount":19.9})", 19},        {R"({"originalAmount":-1.5})", -1},
      {R"({"originalAmount":null})", 0},         {R"({"originalAmount":true})", 0},
      {R"({"originalAmount":"19.9"})", 0},       {R"({"originalAmount":[1990]})", 0},
      {R"({"originalAmount":1e19})", INT64_MAX}, {R"({"other":1990})", 0},
      {R"({"OriginalAmount":1990})", 0},  // keys are case-sensitive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    Result<OrderFilter> decoded = decodeOrderFilter(c.filter);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(filterInt(*decoded, kOriginalAmountKey), c.want);
  }
}

TEST(ParseOrderFilterTest, FormALogsTheErrorUnderThePipelinesMessage) {
  CapturedJsonLog log;
  OrderFilter filter = parseOrderFilter("", "dealAllDataAccountOrder, filter.json.Unmarshal");
  EXPECT_TRUE(filter.empty());
  ASSERT_EQ(log.lines().size(), 1u);
  const auto& line = log.lines()[0];
  EXPECT_EQ(CapturedJsonLog::keysAfterLine(line), (std::vector<std::string>{"msg", "error"}));
  EXPECT_EQ(line["msg"], "dealAllDataAccountOrder, filter.json.Unmarshal");
  EXPECT_FALSE(line["error"].get<std::string>().empty());
  // The line names the caller, not the rule.
  EXPECT_TRUE(line["line"].get<std::string>().starts_with("unit/rules_order_filter_test.cc:"))
      << line["line"];
}

TEST(ParseOrderFilterTest, FormBLogsTheTextAndTheOrderCode) {
  CapturedJsonLog log;
  OrderFilter filter = parseOrderFilter(
      "[3]", "allDataReturnMoneyRecordForAccountReturn, filter.json.Unmarshal", "DD20240301");
  EXPECT_TRUE(filter.empty());
  ASSERT_EQ(log.lines().size(), 1u);
  const auto& line = log.lines()[0];
  EXPECT_EQ(CapturedJsonLog::keysAfterLine(line),
            (std::vector<std::string>{"msg", "error", "data_exOrder.Filter", "OrderCode"}));
  EXPECT_EQ(line["msg"], "allDataReturnMoneyRecordForAccountReturn, filter.json.Unmarshal");
  EXPECT_EQ(line["data_exOrder.Filter"], "[3]");
  EXPECT_EQ(line["OrderCode"], "DD20240301");
}

TEST(ParseOrderFilterTest, ObjectsAndNullLogNothing) {
  CapturedJsonLog log;
  EXPECT_TRUE(parseOrderFilter("null", "m").empty());
  EXPECT_TRUE(parseOrderFilter("null", "m", "DD1").empty());
  EXPECT_EQ(filterInt(parseOrderFilter(R"({"level":6})", "m"), kLevelKey), 6);
  EXPECT_EQ(filterInt(parseOrderFilter(R"({"level":6})", "m", "DD1"), kLevelKey), 6);
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace ao
