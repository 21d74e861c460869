// The run record's two texts for fixed runs: the JSON reads back to the run's figures, and the
// metrics are a valid exposition (every sample after its family's # HELP and # TYPE gauge, label
// values escaped) holding the same figures.

#include "flow/run_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace ao {
namespace {

using nlohmann::json;

// A run of account_order_ck that succeeded, started 2024-05-01 02:00:00 in Shanghai.
RunRecord succeededRun() {
  const auto at = [](int64_t unix) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(unix));
  };
  // The base run that each case copies and alters. The seconds field is deliberately uneven:
  // 75.0004 must come out as 75 in both texts. The swap time is absent, which the JSON shows as
  // null and the metrics by leaving the sample out.
  return RunRecord{
      .runId = "host:42:1714500000000000",
      .program = "account_order_ck",
      .version = "1.4.0",
      .start = at(1714500000),
      .end = at(1714500075),
      .seconds = 75.0004,
      .status = "succeeded",
      .exitStatus = 0,
      .tables = {{.name = "dwd_f_order", .written = 250}, {.name = "dwd_f_return", .written = 12}},
      .pipelines = {{.name = "dealAllDataAccountOrder",
                     .read = 251,
                     .pushed = 250,
                     .dataWarnings = 2,
                     .seconds = 1.5}},
      .failedScans = 0,
      .failedTruncations = 0,
      .steps = {.truncation = 0.25, .writing = 70.125, .swap = std::nullopt},
  };
}

// The lines of `text` that are samples (not # lines), each checked to follow its family's
// # HELP and # TYPE gauge lines and to end in a number.
std::vector<std::string> samples(const std::string& text) {
  std::vector<std::string> lines;
  // The families announced so far. Because the lines are read in order, a sample that comes before
  // its own # HELP or # TYPE line finds its name missing here.
  std::set<std::string> helped;
  std::set<std::string> typed;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("# HELP ")) {
      // The prefix is seven characters long, so the name starts at 7 and runs to the next blank:
      // in "# HELP abc text" that blank is at 10, which gives three characters.
      helped.insert(line.substr(7, line.find(' ', 7) - 7));
    } else if (line.starts_with("# TYPE ")) {
      const std::string name = line.substr(7, line.find(' ', 7) - 7);
      EXPECT_EQ(line, "# TYPE " + name + " gauge");
      typed.insert(name);
    } else {
      // The name ends at the opening brace of the labels, or at the blank if the sample has no
      // labels.
      const std::string name = line.substr(0, line.find_first_of("{ "));
      EXPECT_TRUE(helped.contains(name) && typed.contains(name)) << line;
      // The last blank is the one to search for, since a label value may contain blanks of its
      // own.
      const std::string value = line.substr(line.rfind(' ') + 1);
      std::size_t used = 0;
      EXPECT_NO_THROW(std::stod(value, &used)) << line;
      // std::stod stops quietly at the first character it cannot use. Comparing the used length
      // catches a tail: "75s" would use 2 of 3 characters.
      EXPECT_EQ(used, value.size()) << line;
      lines.push_back(line);
    }
  }
  // The exposition format wants a line feed after the last line as well, and std::getline would
  // not notice if it were missing.
  EXPECT_TRUE(text.ends_with("\n"));
  return lines;
}

// One variation of the base run with what both texts must then hold. The change is applied to a
// fresh copy, so cases do not build on each other.
struct Case {
  std::string name;
  std::function<void(RunRecord&)> change;
  json want;                         // members the JSON must hold, by JSON pointer
  std::vector<std::string> present;  // sample lines
  std::vector<std::string> absent;   // texts no sample holds
};

// The expected members and sample lines are written out by hand, not computed from the run. The
// first case covers nearly every figure; the others list only what their change affects, plus a
// few values that must survive it.
TEST(RunRecord, JsonAndMetricsHoldTheRunsFigures) {
  const std::vector<Case> cases = {
      {
          .name = "succeeded, no swap",
          .change = [](RunRecord&) {},
          .want = {{"/run_id", "host:42:1714500000000000"},
                   {"/program", "account_order_ck"},
                   {"/version", "1.4.0"},
                   {"/start", "2024-05-01T02:00:00+08:00"},
                   {"/start_unix", 1714500000},
                   {"/end", "2024-05-01T02:01:15+08:00"},
                   {"/end_unix", 1714500075},
                   {"/duration_s", 75.0},
                   {"/status", "succeeded"},
                   {"/exit_status", 0},
                   {"/tables/dwd_f_order",
                    {{"written", 250}, {"refused", 0}, {"unknown", 0}, {"nulled", 0}}},
                   {"/pipelines/dealAllDataAccountOrder",
                    {{"read", 251},
                     {"pushed", 250},
                     {"failed_lookups", 0},
                     {"data_warnings", 2},
                     {"unread", 0},
                     {"duration_s", 1.5}}},
                   {"/failed_scans", 0},
                   {"/failed_truncations", 0},
                   {"/truncation_s", 0.25},
                   {"/writing_s", 70.125},
                   {"/swap_s", nullptr}},
          .present = {"account_order_last_run_status{program=\"account_order_ck\"} 1",
                      "account_order_last_run_info{program=\"account_order_ck\","
                      "status=\"succeeded\",version=\"1.4.0\"} 1",
                      "account_order_last_run_exit_status{program=\"account_order_ck\"} 0",
                      "account_order_last_run_start_timestamp_seconds{program="
                      "\"account_order_ck\"} 1714500000",
                      "account_order_last_run_end_timestamp_seconds{program="
                      "\"account_order_ck\"} 1714500075",
                      "account_order_last_run_duration_seconds{program=\"account_order_ck\"} 75",
                      "account_order_last_run_step_duration_seconds{program="
                      "\"account_order_ck\",step=\"writing\"} 70.125",
                      "account_order_last_run_rows{program=\"account_order_ck\","
                      "table=\"dwd_f_order\",outcome=\"written\"} 250",
                      "account_order_last_run_pipeline_rows_read{program=\"account_order_ck\","
                      "pipeline=\"dealAllDataAccountOrder\"} 251"},
          .absent = {"step=\"swap\""},
      },
      {
          .name = "failed, a table refused rows",
          .change =
              [](RunRecord& run) {
                run.program = "account_order_mysql";
                run.status = "failed";
                run.exitStatus = 1;
                // The second table is dwd_f_return with 12 rows written. Adding 3 refused and 1
                // unknown must leave the 12 alone, so the counts stand side by side and are not
                // subtracted from each other.
                run.tables[1].refused = 3;
                run.tables[1].unknown = 1;
              },
          .want = {{"/status", "failed"},
                   {"/exit_status", 1},
                   {"/tables/dwd_f_return",
                    {{"written", 12}, {"refused", 3}, {"unknown", 1}, {"nulled", 0}}}},
          .present = {"account_order_last_run_status{program=\"account_order_mysql\"} 0",
                      "account_order_last_run_rows{program=\"account_order_mysql\","
                      "table=\"dwd_f_return\",outcome=\"refused\"} 3",
                      "account_order_last_run_rows{program=\"account_order_mysql\","
                      "table=\"dwd_f_return\",outcome=\"unknown\"} 1"},
          .absent = {"program=\"account_order_ck\""},
      },
      {
          .name = "interrupted after a swap, a name that needs escaping",
          .change =
              [](RunRecord& run) {
                run.status = "interrupted";
                run.exitStatus = 4;
                // Once the step has a time, the JSON null turns into a number and the sample that
                // the first case forbids must appear.
                run.steps.swap = 0.5;
                // The name holds a quote, a backslash and a line feed, the three characters a
                // metric label must escape; the Chinese text passes unescaped. A raw line feed
                // would split the sample in two, and the second half would fail the family check
                // in samples().
                run.pipelines[0].name = "say \"hi\"\\ 回款\nnext";
              },
          .want = {{"/status", "interrupted"},
                   {"/exit_status", 4},
                   {"/swap_s", 0.5},
                   {"/pipelines/say \"hi\"\\ 回款\nnext/read", 251}},
          .present = {"account_order_last_run_exit_status{program=\"account_order_ck\"} 4",
                      "account_order_last_run_info{program=\"account_order_ck\","
                      "status=\"interrupted\",version=\"1.4.0\"} 1",
                      "account_order_last_run_step_duration_seconds{program="
                      "\"account_order_ck\",step=\"swap\"} 0.5",
                      "account_order_last_run_pipeline_rows_read{program=\"account_order_ck\","
                      "pipeline=\"say \\\"hi\\\"\\\\ 回款\\nnext\"} 251"},
          .absent = {},
      },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so a changed program or status cannot leak into the next one.
    RunRecord run = succeededRun();
    c.change(run);

    const std::string text = runRecordJson(run);
    EXPECT_TRUE(text.ends_with("}\n"));
    // The only line feed is the closing one. A line feed inside a name must therefore appear
    // escaped, which the third case puts to the test.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
    const json parsed = json::parse(text);
    // Each key is a JSON pointer and each value the whole member found there. For an object such
    // as a table's counts, equality covers all of its members, so an added or missing count fails
    // too. Integers and floats compare by value.
    for (const auto& [pointer, value] : c.want.items()) {
      const json::json_pointer at(pointer);
      // Stops before at(), which throws for a pointer that leads nowhere; the message shows the
      // whole text.
      ASSERT_TRUE(parsed.contains(at)) << pointer << " in " << text;
      EXPECT_EQ(parsed.at(at), value) << pointer;
    }

    const std::string metrics = runRecordMetrics(run);
    const std::vector<std::string> lines = samples(metrics);
    for (const std::string& line : c.present) {
      // The whole sample line must match, including the order of its labels and the way its number
      // is printed, so reordering labels breaks this test.
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << " in:\n"
                                                                          << metrics;
    }
    // The search runs over the complete text, # lines included, so the forbidden words may not
    // turn up in a help text either.
    for (const std::string& text : c.absent) {
      EXPECT_EQ(metrics.find(text), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace ao
