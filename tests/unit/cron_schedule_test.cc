/*
 * Checks which run times CronSchedule computes, which schedule texts it refuses and how
 * parseGoDuration reads durations. Run times are tested through tables of NextCase: a text is
 * parsed with a time zone and a start, and next() is then called repeatedly, with each result as
 * the instant for the following call. at() turns written times with an offset into UTC instants
 * and show() turns instants back into text. The current time is not used, so the results depend on
 * the tables and the time zone data alone.
 */
#include "run/cron_schedule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "run/go_duration.h"

namespace ao {
namespace {

using std::chrono::sys_seconds;

// "2024-03-10 01:00:00-0500": a wall-clock time with its offset, or "never".
sys_seconds at(const std::string& text) {
  // Lets a table say that no run follows, by mapping the word to the same marker that next()
  // returns.
  if (text == "never") return CronSchedule::kNever;
  int y, mo, d, h, mi, s, offset;
  // The last conversion reads the offset with its sign as one decimal number, so "-0500" becomes
  // -500. Seven values must be read for the text to count as complete.
  EXPECT_EQ(std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%d", &y, &mo, &d, &h, &mi, &s, &offset), 7)
      << text;
  // Puts the wall-clock time together as if it were UTC; the offset is taken off afterwards.
  const auto local = date::sys_days{date::year{y} / mo / d} + std::chrono::hours{h} +
                     std::chrono::minutes{mi} + std::chrono::seconds{s};
  // Splits hours from minutes: -500 gives -5 * 60 + 0 = -300. Division and remainder both round
  // toward zero in C++, so a half-hour zone works as well: -330 gives -180 - 30 = -210.
  const auto offset_minutes = (offset / 100) * 60 + (offset % 100);
  // Local time is UTC plus the offset, so the offset is subtracted: 01:00 at -0500 is 01:00 plus
  // 300 minutes, or 06:00 UTC.
  return local - std::chrono::minutes{offset_minutes};
}

// The marker gets a word of its own, as formatting it like a date would make a failure message
// hard to read.
std::string show(sys_seconds at) {
  return at == CronSchedule::kNever ? "never" : date::format("%F %T UTC", at);
}

// One schedule with the runs it must give. The offset in each written time matters: in the hour
// that a clock change repeats, 01:30-0400 and 01:30-0500 are different instants, and the offset
// says which pass is meant.
struct NextCase {
  std::string spec;
  std::string zone;
  std::string from;
  std::vector<std::string> runs;  // the next runs after `from`, one after the other
  // Handed to parse as the start from which "@every" counts. Schedules made of fields go by the
  // calendar, so their rows can leave it alone.
  std::string every_start = "2024-01-01 00:00:00+0000";
};

// gtest finds this function by its name and argument type and uses it to print the parameter,
// which would otherwise appear as raw bytes.
void PrintTo(const NextCase& c, std::ostream* os) { *os << '"' << c.spec << "\" from " << c.from; }

class CronNextTest : public testing::TestWithParam<NextCase> {};

TEST_P(CronNextTest, GivesTheRunsAfterAnInstant) {
  const NextCase& c = GetParam();
  // The zone given here is a default; a TZ= or CRON_TZ= prefix in the text takes its place.
  auto schedule = CronSchedule::parse(c.spec, date::locate_zone(c.zone), at(c.every_start));
  ASSERT_TRUE(schedule.ok()) << schedule.error();
  sys_seconds after = at(c.from);
  // A row with several runs checks that next() can be chained, which is how it also catches a
  // result that stands still. "never" can only come last, as no run follows it.
  for (const std::string& run : c.runs) {
    const sys_seconds next = schedule->next(after);
    // Compares the printed forms, so that a mismatch shows two readable times in UTC. The ASSERT
    // ends the test at the first wrong run, since the later ones would start from a wrong instant.
    ASSERT_EQ(show(next), show(at(run))) << c.spec << " after " << show(after);
    after = next;
  }
}

const std::string kUtc = "Etc/UTC";
const std::string kNewYork = "America/New_York";

// The six fields are second, minute, hour, day of month, month and day of week. Lists, ranges and
// steps combine: "10-30/10" in the minute field gives 10, 20 and 30. Names ignore case, and blanks
// or tabs may repeat or surround the fields. The rare dates bound the search in next(): from March
// 2096 the next 29 February is in 2104, so looking ahead less than eight years would wrongly
// answer "never". 30 February and the 31st of a short month have no date at all, so the search
// must also come to an end.
INSTANTIATE_TEST_SUITE_P(
    Fields, CronNextTest,
    testing::Values(
        NextCase{"* * * * * *",
                 kUtc,
                 "2024-01-01 00:00:00+0000",
                 {"2024-01-01 00:00:01+0000", "2024-01-01 00:00:02+0000"}},
        // Strictly after: a run time is not its own next run.
        NextCase{"30 * * * * *",
                 kUtc,
                 "2024-01-01 00:00:30+0000",
                 {"2024-01-01 00:01:30+0000", "2024-01-01 00:02:30+0000"}},
        NextCase{
            "0,15,45 * * * * *",
            kUtc,
            "2024-01-01 00:00:10+0000",
            {"2024-01-01 00:00:15+0000", "2024-01-01 00:00:45+0000", "2024-01-01 00:01:00+0000"}},
        NextCase{"0 0 9-11 * * *",
                 kUtc,
                 "2024-01-01 10:30:00+0000",
                 {"2024-01-01 11:00:00+0000", "2024-01-02 09:00:00+0000"}},
        NextCase{
            "*/20 * * * * *",
            kUtc,
            "2024-01-01 00:00:00+0000",
            {"2024-01-01 00:00:20+0000", "2024-01-01 00:00:40+0000", "2024-01-01 00:01:00+0000"}},
        NextCase{"0 10-30/10 * * * *",
                 kUtc,
                 "2024-01-01 00:00:00+0000",
                 {"2024-01-01 00:10:00+0000", "2024-01-01 00:20:00+0000",
                  "2024-01-01 00:30:00+0000", "2024-01-01 01:10:00+0000"}},
        // A step on a single number runs to the field's maximum.
        NextCase{
            "5/15 * * * * *",
            kUtc,
            "2024-01-01 00:00:00+0000",
            {"2024-01-01 00:00:05+0000", "2024-01-01 00:00:20+0000", "2024-01-01 00:00:35+0000",
             "2024-01-01 00:00:50+0000", "2024-01-01 00:01:05+0000"}},
        NextCase{"0 0 0 1 jan,Jul *",
                 kUtc,
                 "2024-02-01 00:00:00+0000",
                 {"2024-07-01 00:00:00+0000", "2025-01-01 00:00:00+0000"}},
        NextCase{" 0  0\t12 * * Mon-wed ",
                 kUtc,
                 "2024-01-05 00:00:00+0000",
                 {"2024-01-08 12:00:00+0000", "2024-01-09 12:00:00+0000",
                  "2024-01-10 12:00:00+0000", "2024-01-15 12:00:00+0000"}},
        NextCase{"0 0 0 ? * SUN",
                 kUtc,
                 "2024-01-01 00:00:00+0000",
                 {"2024-01-07 00:00:00+0000", "2024-01-14 00:00:00+0000"}},
        NextCase{"0 59 23 31 12 ?", kUtc, "2024-12-31 23:59:00+0000", {"2025-12-31 23:59:00+0000"}},
        // Day of month with an unrestricted day of week: only months that have the day.
        NextCase{"0 0 0 31 * ?",
                 kUtc,
                 "2024-02-01 00:00:00+0000",
                 {"2024-03-31 00:00:00+0000", "2024-05-31 00:00:00+0000"}},
        // Day of week with an unrestricted day of month: that weekday only.
        NextCase{"0 0 0 * * 1", kUtc, "2024-01-01 00:00:00+0000", {"2024-01-08 00:00:00+0000"}},
        // Both restricted: the 13th or any Friday.
        NextCase{
            "0 0 0 13 * FRI",
            kUtc,
            "2024-09-01 00:00:00+0000",
            {"2024-09-06 00:00:00+0000", "2024-09-13 00:00:00+0000", "2024-09-20 00:00:00+0000",
             "2024-09-27 00:00:00+0000", "2024-10-04 00:00:00+0000", "2024-10-11 00:00:00+0000",
             "2024-10-13 00:00:00+0000", "2024-10-18 00:00:00+0000"}},
        // "*/2" is a restriction, not "*": the 1st or Sun, Tue, Thu, Sat.
        NextCase{"0 0 0 1 * */2",
                 kUtc,
                 "2024-01-01 00:00:00+0000",
                 {"2024-01-02 00:00:00+0000", "2024-01-04 00:00:00+0000",
                  "2024-01-06 00:00:00+0000", "2024-01-07 00:00:00+0000"}},
        NextCase{"0 0 0 * 2 *",
                 kUtc,
                 "2024-02-28 12:00:00+0000",
                 {"2024-02-29 00:00:00+0000", "2025-02-01 00:00:00+0000"}},
        NextCase{"0 0 0 29 2 *",
                 kUtc,
                 "2025-01-01 00:00:00+0000",
                 {"2028-02-29 00:00:00+0000", "2032-02-29 00:00:00+0000"}},
        // 2100 is no leap year.
        NextCase{"0 0 0 29 2 *", kUtc, "2096-03-01 00:00:00+0000", {"2104-02-29 00:00:00+0000"}},
        NextCase{"0 0 0 30 2 *", kUtc, "2024-01-01 00:00:00+0000", {"never"}},
        NextCase{"0 0 0 31 4,6,9,11 *", kUtc, "2024-01-01 00:00:00+0000", {"never"}}));

// The named descriptors stand for calendar times, so @weekly from Wednesday 15 May 2024 gives
// Sunday the 19th. "@every" instead counts whole periods from the start: with 1.5h the second run
// is due at 03:00:00, which is what 02:59:59 must give. Asked about an instant before the start,
// it gives the end of the first period and not the start itself. Periods are kept in whole
// seconds: 500ms is raised to 1 second and 2500ms drops to 2.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, CronNextTest,
    testing::Values(
        NextCase{"@yearly", kUtc, "2024-05-15 10:20:30+0000", {"2025-01-01 00:00:00+0000"}},
        NextCase{"@annually", kUtc, "2024-05-15 10:20:30+0000", {"2025-01-01 00:00:00+0000"}},
        NextCase{"@monthly", kUtc, "2024-05-15 10:20:30+0000", {"2024-06-01 00:00:00+0000"}},
        NextCase{"@weekly", kUtc, "2024-05-15 10:20:30+0000", {"2024-05-19 00:00:00+0000"}},
        NextCase{"@daily", kUtc, "2024-05-15 10:20:30+0000", {"2024-05-16 00:00:00+0000"}},
        NextCase{"@midnight", kUtc, "2024-05-15 10:20:30+0000", {"2024-05-16 00:00:00+0000"}},
        NextCase{"@hourly", kUtc, "2024-05-15 10:20:30+0000", {"2024-05-15 11:00:00+0000"}},
        NextCase{
            "@every 1h30m",
            kUtc,
            "2024-01-01 00:00:00+0000",
            {"2024-01-01 01:30:00+0000", "2024-01-01 03:00:00+0000", "2024-01-01 04:30:00+0000"}},
        // Counted from the start, whatever instant is asked about.
        NextCase{"@every 1h30m", kUtc, "2023-12-31 00:00:00+0000", {"2024-01-01 01:30:00+0000"}},
        NextCase{"@every 1.5h", kUtc, "2024-01-01 02:59:59+0000", {"2024-01-01 03:00:00+0000"}},
        NextCase{"@every 90s",
                 kUtc,
                 "2024-01-01 00:00:00+0000",
                 {"2024-01-01 00:01:30+0000", "2024-01-01 00:03:00+0000"}},
        NextCase{"@every 500ms",
                 kUtc,
                 "2024-01-01 00:00:00+0000",
                 {"2024-01-01 00:00:01+0000", "2024-01-01 00:00:02+0000"}},
        NextCase{"@every 2500ms",
                 kUtc,
                 "2024-01-01 00:00:00+0000",
                 {"2024-01-01 00:00:02+0000", "2024-01-01 00:00:04+0000"}}));

// A prefix in the text overrides the zone passed in: 09:00 in Tokyo is 00:00 UTC, whatever the
// default zone is. A time that a spring change skips is left out for that day, not moved: 02:30 in
// New York on 10 March gives way to 11 March. A time that an autumn change repeats runs in the
// first pass alone, so asking at 01:10-0500 leads past 01:20 and 01:40 to 02:00. The Berlin rows
// repeat both changes at other local hours and dates.
INSTANTIATE_TEST_SUITE_P(
    Zones, CronNextTest,
    testing::Values(
        // 02:00 in Beijing is 18:00 UTC the day before.
        NextCase{"0 0 2 * * *",
                 "Asia/Shanghai",
                 "2024-05-01 00:00:00+0000",
                 {"2024-05-01 18:00:00+0000", "2024-05-02 18:00:00+0000"}},
        NextCase{"TZ=Asia/Tokyo 0 0 9 * * *",
                 "Asia/Shanghai",
                 "2023-12-31 12:00:00+0000",
                 {"2024-01-01 00:00:00+0000"}},
        NextCase{"CRON_TZ=America/New_York 0 0 9 * * *",
                 "Asia/Shanghai",
                 "2024-01-01 00:00:00+0000",
                 {"2024-01-01 14:00:00+0000"}},
        NextCase{
            "TZ=Asia/Tokyo @daily", kUtc, "2024-01-01 00:00:00+0000", {"2024-01-01 15:00:00+0000"}},
        // New York springs forward on 2024-03-10 at 02:00: 02:30 does not exist that day.
        NextCase{
            "0 30 2 * * *", kNewYork, "2024-03-09 12:00:00-0500", {"2024-03-11 02:30:00-0400"}},
        NextCase{
            "0 0 * * * *",
            kNewYork,
            "2024-03-10 00:30:00-0500",
            {"2024-03-10 01:00:00-0500", "2024-03-10 03:00:00-0400", "2024-03-10 04:00:00-0400"}},
        // It falls back on 2024-11-03 at 02:00: the hour from 01:00 runs once.
        NextCase{"0 30 1 * * *",
                 kNewYork,
                 "2024-11-02 12:00:00-0400",
                 {"2024-11-03 01:30:00-0400", "2024-11-04 01:30:00-0500"}},
        NextCase{
            "0 0 * * * *",
            kNewYork,
            "2024-11-03 00:30:00-0400",
            {"2024-11-03 01:00:00-0400", "2024-11-03 02:00:00-0500", "2024-11-03 03:00:00-0500"}},
        // Asked from inside the repeated hour's second pass: its times have already run.
        NextCase{
            "0 */20 * * * *", kNewYork, "2024-11-03 01:10:00-0500", {"2024-11-03 02:00:00-0500"}},
        NextCase{
            "0 30 2 * * *", kNewYork, "2024-11-02 12:00:00-0400", {"2024-11-03 02:30:00-0500"}},
        // Berlin: 2024-03-31 02:00 to 03:00, 2024-10-27 03:00 back to 02:00.
        NextCase{"0 30 2 * * *",
                 "Europe/Berlin",
                 "2024-03-30 12:00:00+0100",
                 {"2024-04-01 02:30:00+0200"}},
        NextCase{"0 30 2 * * *",
                 "Europe/Berlin",
                 "2024-10-26 12:00:00+0200",
                 {"2024-10-27 02:30:00+0200", "2024-10-28 02:30:00+0100"}}));

// A schedule text that parse must refuse, with a piece of the message that tells the reason. A
// text can appear twice to check two pieces of one message.
struct RejectCase {
  std::string spec;
  std::string says;  // part of the error text
};

void PrintTo(const RejectCase& c, std::ostream* os) { *os << '"' << c.spec << '"'; }

class CronRejectTest : public testing::TestWithParam<RejectCase> {};

TEST_P(CronRejectTest, SaysWhatIsWrong) {
  const RejectCase& c = GetParam();
  // The epoch serves as start because parsing is expected to fail, so no run time is ever computed
  // from it.
  auto schedule = CronSchedule::parse(c.spec, date::locate_zone("Asia/Shanghai"), sys_seconds{});
  // Has to be an ASSERT, as the next line reads error(), which makes sense only for a refused
  // text.
  ASSERT_FALSE(schedule.ok()) << c.spec;
  EXPECT_NE(schedule.error().find(c.says), std::string::npos) << schedule.error();
}

// The classic form with five fields is refused and not guessed at. Sunday is 0 and not 7, and
// month names have three letters, so "JANUARY" is unknown. A descriptor is matched as a whole,
// which makes "@everyday" and "@daily 0" unknown, while a bare "@every" is known but lacks its
// duration. "@every 0" and "@every 5" fail for different reasons: zero is a valid duration without
// a unit and is then refused as not positive, whereas 5 needs a unit.
INSTANTIATE_TEST_SUITE_P(
    Texts, CronRejectTest,
    testing::Values(
        RejectCase{"0 2 * * *", "expected 6 fields"}, RejectCase{"0 2 * * *", "found 5"},
        RejectCase{"* * * * * * *", "found 7"},
        RejectCase{"61 * * * * *", "second field \"61\": 61 is out of range 0-59"},
        RejectCase{"0 0 24 * * *", "hour field"},
        RejectCase{"0 0 0 0 * *", "0 is out of range 1-31"},
        RejectCase{"0 0 0 * 13 *", "month field"}, RejectCase{"0 0 0 * * 7", "out of range 0-6"},
        RejectCase{"* * * * * MON-XYZ", "unknown name \"XYZ\""},
        RejectCase{"0 0 0 * JANUARY *", "unknown name \"JANUARY\""},
        RejectCase{"a * * * * *", "\"a\" is not a number"},
        RejectCase{"*/0 * * * * *", "step must be at least 1"},
        RejectCase{"*/x * * * * *", "step \"x\" is not a number"},
        RejectCase{"30-10 * * * * *", "runs backwards"},
        RejectCase{"1,,2 * * * * *", "empty list item"},
        RejectCase{"1- * * * * *", "missing value"}, RejectCase{"", "empty schedule"},
        RejectCase{"  ", "empty schedule"}, RejectCase{"@every -1s", "not positive"},
        RejectCase{"@every 0", "not positive"}, RejectCase{"@every", "needs a duration"},
        RejectCase{"@every 5", "missing unit"}, RejectCase{"@every 1h30", "missing unit"},
        RejectCase{"@every 1x", "unknown unit \"x\""},
        RejectCase{"@often", "unknown descriptor \"@often\""},
        RejectCase{"@everyday", "unknown descriptor"}, RejectCase{"@daily 0", "unknown descriptor"},
        RejectCase{"TZ=Nowhere/City 0 * * * * *", "unknown time zone \"Nowhere/City\""},
        RejectCase{"TZ=Asia/Tokyo", "not followed by a schedule"},
        RejectCase{"CRON_TZ= 0 * * * * *", "empty time zone name"}));

TEST(GoDurationTest, ReadsGoStyleDurations) {
  using std::chrono::nanoseconds;
  // The expected values are written in their natural unit and convert to nanoseconds without loss.
  // Parts add up, and a part may have a fraction: 1m30.25s is 60000 + 30250 = 90250 milliseconds.
  // The micro sign is accepted as well as the letter u.
  const std::vector<std::pair<std::string, nanoseconds>> cases = {
      {"1h30m", std::chrono::minutes{90}},
      {"1.5h", std::chrono::minutes{90}},
      {"90s", std::chrono::seconds{90}},
      {"500ms", std::chrono::milliseconds{500}},
      {"1m30.25s", std::chrono::milliseconds{90250}},
      {"2us", std::chrono::microseconds{2}},
      {"3\u00b5s", std::chrono::microseconds{3}},
      {"7ns", nanoseconds{7}},
      {".5s", std::chrono::milliseconds{500}},
      {"+5s", std::chrono::seconds{5}},
      {"-1s", std::chrono::seconds{-1}},
      {"0", nanoseconds{0}},
  };
  for (const auto& [text, expected] : cases) {
    auto parsed = parseGoDuration(text);
    // Stops at the first text that does not parse, because the next line reads the value.
    ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error();
    // Compares plain counts of nanoseconds, which gtest prints as numbers.
    EXPECT_EQ(parsed->count(), expected.count()) << text;
  }
  // Covers missing digits, missing units, exponents and overflow. "1.h5" fails because its closing
  // 5 has no unit. "3000000h" has a harmless number, but 3000000 * 3.6e12 is about 1.08e19
  // nanoseconds, more than the 9.22e18 that 64 signed bits can hold, so the product has to be
  // checked and not just the digits.
  for (const std::string bad :
       {"", "-", "h", "1.h5", ".s", "1e3s", "99999999999999999999s", "3000000h"}) {
    EXPECT_FALSE(parseGoDuration(bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace ao
