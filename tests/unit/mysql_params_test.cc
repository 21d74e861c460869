// Statement texts and values of the MySQL handle without a server: list placeholders,
// the statement log's rendering, local wall-clock times, addresses.

#include "db/mysql/mysql_params.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "db/mysql/mysql_pool.h"
#include "db/mysql/mysql_statement_log.h"
#include "db/mysql/mysql_time.h"
#include "support/scoped_time_zone.h"

namespace ao {
namespace {

using namespace std::chrono;
using namespace std::string_literals;
using test::ScopedTimeZone;

// Builds an instant from UTC parts: sys_days counts from the UTC epoch, so the process's time zone
// has no effect here and the expected values below stay fixed while a test switches zones.
Instant at(int y, int mo, int d, int h, int mi, int s, int us = 0) {
  return Instant(sys_days(year(y) / mo / d)) + hours(h) + minutes(mi) + seconds(s) +
         microseconds(us);
}

TEST(BindParams, ExpandsListsAndSkipsQuotedText) {
  struct Case {
    std::string sql;
    Params params;
    std::string expanded;
    size_t values;
  };
  // A list becomes a bracketed group with one mark per element, and the value count is taken after
  // flattening: lists of three and two give 5. An empty list turns into (NULL), which keeps the
  // SQL valid, matches no row and adds no value. Question marks inside single quotes, double
  // quotes or backticks are text. In the last case, both the backslash-escaped and the doubled
  // quote must leave the scan inside the literal, or the mark after them would be counted as a
  // placeholder.
  const Case cases[] = {
      {"state IN  ?", {ParamList{"1", "-1"}}, "state IN  (?,?)", 2},
      {"change_reason IN ? AND state IN ? ",
       {ParamList{"业绩红冲", "销售撞单", "补录销售信息"}, ParamList{int64_t{-1}, int64_t{1}}},
       "change_reason IN (?,?,?) AND state IN (?,?) ",
       5},
      {"state IN ? AND id > ?", {ParamList{}, int64_t{7}}, "state IN (NULL) AND id > ?", 1},
      {"a = '?' AND b = ? AND c = \"?\" AND `d?` = ?",
       {std::string("x"), nullptr},
       "a = '?' AND b = ? AND c = \"?\" AND `d?` = ?",
       2},
      {"a = 'it\\'s ?' AND b = 'it''s ?' AND c = ?",
       {int64_t{1}},
       "a = 'it\\'s ?' AND b = 'it''s ?' AND c = ?",
       1},
  };
  for (const Case& c : cases) {
    Result<BoundStatement> bound = bindParams(c.sql, c.params);
    ASSERT_TRUE(bound.ok()) << c.sql << ": " << bound.error();
    EXPECT_EQ(bound->sql, c.expanded);
    EXPECT_EQ(bound->values.size(), c.values) << c.sql;
  }
  // Flattening keeps the order of the marks: a and b from the list take positions 0 and 1, so the
  // scalar c moves to position 2.
  Result<BoundStatement> lists = bindParams("x IN ? AND y = ?", {ParamList{"a", "b"}, "c"});
  ASSERT_TRUE(lists.ok());
  EXPECT_EQ(std::get<std::string>(lists->values[1]), "b");
  EXPECT_EQ(std::get<std::string>(lists->values[2]), "c");
}

TEST(BindParams, RejectsMismatchedValueCounts) {
  // Both too few and too many values are refused. The quoted mark in the last line is no
  // placeholder, so its one value is already one too many.
  EXPECT_FALSE(bindParams("a = ? AND b = ?", {int64_t{1}}).ok());
  EXPECT_FALSE(bindParams("a = ?", {int64_t{1}, int64_t{2}}).ok());
  EXPECT_FALSE(bindParams("a = '?'", {int64_t{1}}).ok());
}

TEST(RenderStatement, FillsValuesQuotedAndOnOneLine) {
  ScopedTimeZone zone("Asia/Shanghai");
  Result<BoundStatement> bound =
      bindParams("SELECT 1\nFROM t WHERE a = ? AND b IN ? AND c < ? AND d = ? AND e = ?",
                 {"it's a \\ \n\t\0x\xff 订单"s, ParamList{int64_t{-5}, nullptr},
                  at(2024, 4, 30, 18, 0, 0), at(2024, 4, 30, 18, 0, 0, 120000), zeroDateInstant()});
  ASSERT_TRUE(bound.ok()) << bound.error();
  // The line break in the statement becomes a space, while those in values are escaped. The lone
  // byte 0xFF is written as \xFF, but the valid UTF-8 characters stay readable. Times are shown in
  // local time: 18:00 UTC plus eight hours is 02:00 on the next day, and the fraction appears only
  // when it is not zero.
  EXPECT_EQ(renderStatement(*bound),
            "SELECT 1 FROM t WHERE a = 'it\\'s a \\\\ \\n\\t\\0x\\xFF 订单' AND b IN (-5,NULL) AND "
            "c < '2024-05-01 02:00:00' AND d = '2024-05-01 02:00:00.120000' AND "
            "e = '0000-00-00 00:00:00'");
  EXPECT_EQ(quoteIdentifier("dwd_f_account_order"), "`dwd_f_account_order`");
  // A dot separates parts that are quoted one by one, and a backtick inside a part is doubled.
  EXPECT_EQ(quoteIdentifier("Velmor_subjectdb.a`b"), "`Velmor_subjectdb`.`a``b`");
}

TEST(StatementLine, KeepsOneLinePerStatement) {
  EXPECT_EQ(
      formatStatementLine({.statement = "SELECT 1", .duration = microseconds(2310), .rows = 100}),
      "[mysql] 2.31ms rows:100 SELECT 1\n");
  // Line breaks are flattened in the error text as well as in the statement, and the error goes
  // before the duration: 520 microseconds print as 0.52ms.
  EXPECT_EQ(formatStatementLine({.statement = "SELECT\n2",
                                 .duration = microseconds(520),
                                 .failed = true,
                                 .error = "Table 'x' doesn't\nexist"}),
            "[mysql] error: Table 'x' doesn't exist 0.52ms rows:0 SELECT 2\n");
}

TEST(WallClock, FollowsTheLocalZone) {
  {
    ScopedTimeZone zone("Asia/Shanghai");
    const WallClock wall{2024, 5, 1, 2, 0, 0, 123456};
    EXPECT_EQ(instantFromLocalWallClock(wall), at(2024, 4, 30, 18, 0, 0, 123456));
    const WallClock back = localWallClockOf(at(2024, 4, 30, 18, 0, 0, 123456));
    EXPECT_EQ(formatWallClock(back), "2024-05-01 02:00:00.123456");
  }
  {
    // Summer and winter offsets of a zone with daylight saving time.
    ScopedTimeZone zone("America/New_York");
    // Noon is 16:00 UTC in July at four hours behind, and 17:00 UTC in January at five, so the
    // offset has to come from the date being converted and not from the current one.
    EXPECT_EQ(instantFromLocalWallClock({2024, 7, 1, 12, 0, 0, 0}), at(2024, 7, 1, 16, 0, 0));
    EXPECT_EQ(instantFromLocalWallClock({2024, 1, 1, 12, 0, 0, 0}), at(2024, 1, 1, 17, 0, 0));
  }
}

TEST(WallClock, ZeroDatesReadAsYearOne) {
  ScopedTimeZone zone("Asia/Shanghai");
  EXPECT_EQ(zeroDateInstant(), at(1, 1, 1, 0, 0, 0));
  // A zero month or day is enough to make the whole value the zero date, and the given year and
  // hour are dropped. The result is not shifted by the zone's offset, so it equals the same fixed
  // instant everywhere.
  EXPECT_EQ(instantFromLocalWallClock({0, 0, 0, 0, 0, 0, 0}), zeroDateInstant());
  EXPECT_EQ(instantFromLocalWallClock({2024, 0, 0, 10, 0, 0, 0}), zeroDateInstant());
  EXPECT_EQ(instantFromLocalWallClock({2024, 5, 0, 0, 0, 0, 0}), zeroDateInstant());
  EXPECT_EQ(formatWallClock(localWallClockOf(zeroDateInstant())), "0000-00-00 00:00:00");
}

TEST(MysqlAddress, NeedsHostAndNumericPort) {
  Result<MysqlEndpoint> v4 = parseMysqlAddress("127.0.0.1:34306");
  ASSERT_TRUE(v4.ok());
  EXPECT_EQ(v4->host, "127.0.0.1");
  EXPECT_EQ(v4->port, 34306u);
  Result<MysqlEndpoint> v6 = parseMysqlAddress("[::1]:3306");
  ASSERT_TRUE(v6.ok());
  EXPECT_EQ(v6->host, "::1");
  // In turn: nothing at all, no port, an empty port, an empty host, a letter in the port, a port
  // above 65535, an IPv6 address without brackets, brackets without a port, and trailing text
  // after the port.
  for (const char* bad :
       {"", "localhost", "db:", ":3306", "db:33o6", "db:70000", "::1:3306", "[::1]", "db:3306/x"}) {
    EXPECT_FALSE(parseMysqlAddress(bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace ao
