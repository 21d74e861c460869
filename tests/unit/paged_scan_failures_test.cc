// The paged scan's failure paths without a server, over a source table of the test's own: the page
// reader (a failed page query tried again, or not when its statement has already retried it; a
// page without a readable id; a stop during a retry pause) and whole scans in both modes (a page
// that keeps failing, a failed count, a failure in the per-row work, an interrupted run), with
// their log lines and what the run's tally says.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pipelines/order_detail_pipeline.h"
#include "pipelines/paged_scan.h"
#include "support/captured_json_log.h"

namespace ao {
namespace {

using namespace std::chrono_literals;
using testing::CapturedJsonLog;

constexpr char kRefunds[] = "allDataRefundRecordForAccountOrderChange";

// A source table with the ids rows..1 in one column, answering the reader's selects as the server
// would: highest id first, below the select's last value once the reader adds "id < ?", at most
// the select's limit. Page queries `failFrom`.. `failFrom + failCount - 1` (from 0) fail.
class FakeTable {
 public:
  explicit FakeTable(int64_t rows, std::string column = "id", bool textIds = false)
      : rows_(rows), column_(std::move(column)), textIds_(textIds) {}

  void failQueries(size_t from, size_t count, Error error) {
    failFrom_ = from;
    failCount_ = count;
    failure_ = std::move(error);
  }

  PageQuery query() {
    return [this](const Select& select) { return page(select); };
  }
  const std::vector<Select>& selects() const { return selects_; }
  int64_t rows() const { return rows_; }

 private:
  Result<RowSet> page(const Select& select) {
    const size_t call = selects_.size();
    selects_.push_back(select);
    if (call >= failFrom_ && call < failFrom_ + failCount_) return failure_;
    int64_t below = rows_ + 1;
    if (select.where.ends_with("id < ?")) below = std::get<int64_t>(select.params.back());
    std::vector<RowSet::StoredCell> cells;
    for (int64_t id = below - 1; id >= 1 && std::ssize(cells) < select.limit; --id) {
      if (textIds_) {
        cells.emplace_back(RowSet::TextAt{0, 1});
      } else {
        cells.emplace_back(id);
      }
    }
    return RowSet({column_}, std::move(cells), "x");
  }

  const int64_t rows_;
  const std::string column_;
  const bool textIds_;
  size_t failFrom_ = 0;
  size_t failCount_ = 0;
  Error failure_{ErrorKind::kFailed, ""};
  std::vector<Select> selects_;
};

// A failure the server answered, and an outage that the statement has waited out in vain.
const Error kGateClosed{ErrorKind::kRefused, "scan gate closed", 1644};
const Error kOutage = [] {
  Error error{ErrorKind::kUnreachable, "Lost connection to server during query", 2013};
  error.retriedBelow = true;
  return error;
}();

PageSource sourceOf(FakeTable& table, const std::string& where = "autoUpdate < ?") {
  return PageSource{.table = "scan_items",
                    .where = where,
                    .params = where.empty() ? Params{} : Params{std::string("2024-06-01")},
                    .query = table.query(),
                    .retryPause = 1ms};
}

TEST(PageReader, ReadsBelowTheLastIdOfEachPageUntilAShortPage) {
  const struct {
    int64_t rows;
    std::string where;
    std::vector<size_t> pageSizes;  // a full last page is followed by an empty one
    std::string nextWhere;          // the condition of the pages after the first
  } cases[] = {
      {250, "a = ? OR b = ?", {100, 100, 50}, "(a = ? OR b = ?) AND id < ?"},
      {200, "autoUpdate < ?", {100, 100, 0}, "(autoUpdate < ?) AND id < ?"},
      {100, "", {100, 0}, "id < ?"},
      {0, "autoUpdate < ?", {0}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    FakeTable table(c.rows);
    std::atomic<bool> interrupted{false};
    PageReader reader(sourceOf(table, c.where), kRefunds, interrupted);
    std::vector<size_t> sizes;
    std::vector<int64_t> ids;
    std::vector<int64_t> allIds;
    for (int64_t id = c.rows; id >= 1; --id) allIds.push_back(id);
    for (;;) {
      Result<std::optional<Page>> page = reader.next();
      ASSERT_TRUE(page.ok()) << page.error();
      if (!page->has_value()) break;
      EXPECT_EQ((*page)->number, std::ssize(sizes));
      sizes.push_back((*page)->rows.size());
      for (size_t row = 0; row < (*page)->rows.size(); ++row) {
        ids.push_back(std::get<int64_t>((*page)->rows.at(row, 0)));
      }
    }
    EXPECT_EQ(sizes, c.pageSizes);
    EXPECT_EQ(ids, allIds);
    EXPECT_FALSE(reader.stopped());
    EXPECT_EQ(table.selects().size(), c.pageSizes.size()) << "nothing read after the last page";
    for (size_t page = 0; page < table.selects().size(); ++page) {
      const Select& select = table.selects()[page];
      EXPECT_EQ(select.orderBy, "id desc");
      EXPECT_EQ(select.limit, kScanPageSize);
      EXPECT_TRUE(select.logged);
      EXPECT_EQ(select.where, page == 0 ? c.where : c.nextWhere);
      if (page > 0) {
        EXPECT_EQ(std::get<int64_t>(select.params.back()),
                  c.rows - 100 * static_cast<int64_t>(page) + 1);
      }
    }
  }
}

TEST(PageReader, AFailedPageQueryIsTriedAgainUnlessTheStatementHasRetriedIt) {
  const struct {
    const char* name;
    Error failure;
    size_t failures;  // page queries failing in a row
    size_t queries;   // page queries sent for the first page
    bool read;        // the first page was read in the end
  } cases[] = {
      {"fails once", kGateClosed, 1, 2, true},
      {"fails twice", kGateClosed, 2, 3, true},
      {"fails every attempt", kGateClosed, 3, 3, false},
      {"an outage the statement waited out", kOutage, 1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedJsonLog log;
    FakeTable table(150);
    table.failQueries(0, c.failures, c.failure);
    std::atomic<bool> interrupted{false};
    PageReader reader(sourceOf(table), kRefunds, interrupted);
    Result<std::optional<Page>> page = reader.next();

    EXPECT_EQ(table.selects().size(), c.queries);
    const std::vector<std::string> expected(std::min(c.failures, c.queries),
                                            std::string(kRefunds) + "|error=" + c.failure.message);
    EXPECT_EQ(log.described(), expected) << "one line per failed attempt";
    if (c.read) {
      ASSERT_TRUE(page.ok()) << page.error();
      ASSERT_TRUE(page->has_value());
      EXPECT_EQ((*page)->rows.size(), 100u);
    } else {
      ASSERT_FALSE(page.ok());
      EXPECT_EQ(page.error(), c.failure.message);
    }
  }
}

TEST(PageReader, AFullPageWithoutAReadableIdEndsTheReading) {
  const struct {
    const char* name;
    int64_t rows;
    std::string column;
    bool textIds;
    std::string error;  // empty: the pages are read
  } cases[] = {
      {"no id column", 100, "code", false, "the page has no id column"},
      {"an id that is no number", 100, "ID", true, "the id of a page's last row: "},
      {"a short page needs none", 50, "code", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTable table(c.rows, c.column, c.textIds);
    std::atomic<bool> interrupted{false};
    PageReader reader(sourceOf(table), kRefunds, interrupted);
    Result<std::optional<Page>> page = reader.next();
    if (c.error.empty()) {
      ASSERT_TRUE(page.ok()) << page.error();
      EXPECT_TRUE(page->has_value());
      continue;
    }
    ASSERT_FALSE(page.ok());
    EXPECT_TRUE(page.error().starts_with(c.error)) << page.error();
  }
}

TEST(PageReader, AStopEndsTheReadingAtOnceAlsoDuringARetryPause) {
  FakeTable table(1000);
  std::atomic<bool> interrupted{true};
  PageReader interruptedReader(sourceOf(table), kRefunds, interrupted);
  Result<std::optional<Page>> none = interruptedReader.next();
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
  EXPECT_TRUE(interruptedReader.stopped());
  EXPECT_TRUE(table.selects().empty());

  // A page query that keeps failing, tried again a minute apart: the stop ends the pause.
  CapturedJsonLog log;
  table.failQueries(0, 3, kGateClosed);
  ServerView server("mysql test", 30s);
  PageSource source = sourceOf(table);
  source.server = &server;
  source.retryPause = 60s;
  interrupted = false;
  PageReader reader(source, kRefunds, interrupted);
  std::thread stopper([&] {
    std::this_thread::sleep_for(50ms);
    server.stop();
  });
  const auto start = std::chrono::steady_clock::now();
  Result<std::optional<Page>> page = reader.next();
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  ASSERT_TRUE(page.ok()) << page.error();
  EXPECT_FALSE(page->has_value());
  EXPECT_TRUE(reader.stopped());
  EXPECT_EQ(table.selects().size(), 1u);
  EXPECT_EQ(log.lines().size(), 1u);
}

// A whole scan of a table of 1000 rows (ten full pages and an empty one) over the fake table.
struct ScanCase {
  const char* name;
  bool concurrent = false;
  std::function<void(FakeTable&)> prepare{};  // failing page queries
  std::optional<Error> countFailure{};
  int64_t throwAt = 0;              // the per-row work throws at this id
  bool interrupt = false;           // the run is interrupted at the first row
  bool noHandle = false;            // the scan has no queries
  int64_t rows = 0;                 // rows handed on; -1: fewer than all, in whole pages
  size_t failureLines = 0;          // page query or count failures, with "error"
  std::vector<std::string> tail{};  // the scan's last lines
  std::vector<std::string> once{};  // lines that come exactly once
  int64_t failedScans = 1;
};

void runCase(const ScanCase& c) {
  SCOPED_TRACE(c.name);
  const ScanTexts texts = c.concurrent ? orderScanTexts() : ScanTexts::sequential(kRefunds, "n");
  FakeTable table(1000);
  if (c.prepare) c.prepare(table);
  RunTally tally;
  std::atomic<int64_t> rows{0};
  const PageWork work = [&](RowSet&& page) -> PageStep {
    return [&, page = std::move(page)] {
      for (size_t row = 0; row < page.size(); ++row) {
        const int64_t id = std::get<int64_t>(page.at(row, 0));
        if (id == c.throwAt) throw std::runtime_error("bad row");
        if (c.interrupt) tally.interrupted = true;
        ++rows;
      }
    };
  };
  const ScanSource source{
      .table = "scan_items", .where = "autoUpdate < ?", .params = {std::string("x")}};
  ScanQueries queries{
      .count = [&](const Select&) -> Result<int64_t> {
        if (c.countFailure) return *c.countFailure;
        return table.rows();
      },
      .page = table.query(),
  };
  const ScanRun run{.source = source,
                    .texts = texts,
                    .tally = tally,
                    .retryPause = 1ms,
                    .queries = c.noHandle ? ScanQueries{} : queries,
                    .work = work};
  CapturedJsonLog log;
  if (c.concurrent) {
    scanConcurrently(run, kScanPageTasks);
  } else {
    scanInOrder(run);
  }

  const std::vector<std::string> lines = log.described();
  if (c.rows >= 0) {
    EXPECT_EQ(rows, c.rows);
  } else {
    EXPECT_LT(rows, 1000);
    EXPECT_EQ(rows % 100, 0) << "every page handed out was finished";
  }
  const auto failures = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.starts_with(texts.pageFailure + "|error=") ||
           line.starts_with(texts.message + "|error=");
  });
  EXPECT_EQ(static_cast<size_t>(failures), c.failureLines);
  ASSERT_GE(lines.size(), c.tail.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - std::ssize(c.tail), lines.end()), c.tail);
  for (const std::string& line : c.once) {
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
  }
  EXPECT_EQ(tally.failedScans, c.failedScans);
}

const auto kGateClosesAtPage3 = [](FakeTable& table) { table.failQueries(3, 3, kGateClosed); };

TEST(PagedScanFailures, InOrder) {
  const std::string end = std::string(kRefunds) + " 迭代结束|数据总量=";
  const std::string duration = std::string(kRefunds) + "|处理时长";
  const ScanCase cases[] = {
      // Pages 0 to 2 were read ahead, so they are handed on before the scan ends.
      {.name = "a page query that keeps failing",
       .prepare = kGateClosesAtPage3,
       .rows = 300,
       .failureLines = 3,
       .tail = {std::string(kRefunds) + "|current page =2",
                "Panic recovered|reason=scan gate closed", kRefunds}},
      {.name = "a page query that fails once",
       .prepare = [](FakeTable& table) { table.failQueries(3, 1, kGateClosed); },
       .rows = 1000,
       .failureLines = 1,
       .tail = {end + "1000", duration, kRefunds},
       .failedScans = 0},
      {.name = "a page query that an outage broke, waited out by its statement",
       .prepare = [](FakeTable& table) { table.failQueries(3, 3, kOutage); },
       .rows = 300,
       .failureLines = 1,
       .tail = {"Panic recovered|reason=" + kOutage.message, kRefunds}},
      // The pages do not depend on the count: all are read, the run fails.
      {.name = "a failed count",
       .countFailure = Error{ErrorKind::kFailed, "count gone"},
       .rows = 1000,
       .failureLines = 1,
       .tail = {end + "0", duration, kRefunds}},
      {.name = "a failure in the per-row work",
       .throwAt = 850,
       .rows = 150,
       .tail = {std::string(kRefunds) + "|current page =1", "Panic recovered|reason=bad row",
                kRefunds}},
      // The pages already read are handed on; no further page is read.
      {.name = "an interrupted run",
       .interrupt = true,
       .rows = 300,
       .tail = {std::string(kRefunds) + "|stop=the run was interrupted: no further page",
                kRefunds}},
      {.name = "no handle",
       .noHandle = true,
       .rows = 0,
       .tail = {"Panic recovered|reason=no database handle", kRefunds}},
  };
  for (const ScanCase& c : cases) runCase(c);
}

TEST(PagedScanFailures, Concurrently) {
  const ScanCase cases[] = {
      // Every page handed to a page task is finished before the scan ends.
      {.name = "a page query that keeps failing",
       .concurrent = true,
       .prepare = kGateClosesAtPage3,
       .rows = 300,
       .failureLines = 3,
       .tail = {"dealAllDataAccountOrder2 Panic recovered|reason=scan gate closed",
                "dealAllDataAccountOrder2 over"}},
      // The rest of page 1 is lost, the other pages go on.
      {.name = "a failure in one page's work",
       .concurrent = true,
       .throwAt = 850,
       .rows = 950,
       .tail = {"dealAllDataAccountOrder 迭代结束|数据总量=1000",
                "dealAllDataAccountOrder|处理时长", "dealAllDataAccountOrder2 over"},
       .once = {"dealAllDataAccountOrder2 Panic recovered|reason=bad row|current page=1"}},
      {.name = "an interrupted run",
       .concurrent = true,
       .interrupt = true,
       .rows = -1,
       .tail = {"dealAllDataAccountOrder|stop=the run was interrupted: no further page",
                "dealAllDataAccountOrder2 over"}},
  };
  for (const ScanCase& c : cases) runCase(c);
}

}  // namespace
}  // namespace ao
