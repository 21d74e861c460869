// The paged source scan against the local MariaDB, for what only the server shows: pages by
// key, highest id first, under the scan's conditions and cut-off; keyless and unreadable rows as
// the server returns their cells; rows changing between pages; five pages at a time in the
// concurrent mode. The failure paths are unit tests (paged_scan_failures_test).

#include "pipelines/paged_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pipelines/order_detail_pipeline.h"
#include "support/captured_json_log.h"
#include "support/mysql_test_db.h"

namespace ao {

struct ScanItem {
  int64_t ID = 0;
  std::string Code{};
  int64_t Amount = 0;
  OptInstant AutoUpdate{};
};

template <>
struct RecordSchema<ScanItem> {
  static constexpr auto columns =
      std::tuple{Column{"id", &ScanItem::ID}, Column{"code", &ScanItem::Code},
                 Column{"amount", &ScanItem::Amount}, Column{"autoUpdate", &ScanItem::AutoUpdate}};
};

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using testing::CapturedJsonLog;

constexpr char kEndTime[] = "2024-06-01 12:00:00";

// The order pipeline's texts (concurrent mode).
ScanTexts orderTexts() { return orderScanTexts(); }

const char kRefunds[] = "allDataRefundRecordForAccountOrderChange";

ScanTexts refundTexts() { return ScanTexts::sequential(kRefunds, "RefundRecord 退款表 总数是"); }

// The refund return-change pipeline: no row-failure line, a closing line with a field.
ScanTexts refundReturnChangeTexts() {
  ScanTexts texts = ScanTexts::sequential("allDataRefundRecordForAccountReturnChange", "总数是");
  texts.endKey = "数据处理完毕";
  texts.endMessage = texts.message;
  texts.rowFailure.reset();
  texts.closingField = "数据处理完毕";
  return texts;
}

size_t countMessage(const std::vector<Json>& lines, const std::string& message) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const Json& line) { return line["msg"] == message; });
}

class PagedScan : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { scratch_ = new test::ScratchMysqlDatabase("ao_it_paged_scan"); }
  static void TearDownTestSuite() { delete scratch_; }

  void SetUp() override {
    exec("DROP TABLE IF EXISTS scan_items");
    exec(
        "CREATE TABLE scan_items (id BIGINT AUTO_INCREMENT PRIMARY KEY, code VARCHAR(20) NULL, "
        "amount VARCHAR(10) NOT NULL DEFAULT '0', autoUpdate DATETIME NOT NULL)");
    tally_ = std::make_unique<RunTally>();
  }

  static void exec(const std::string& sql, const Params& params = {}) {
    const Result<int64_t> done = scratch_->db().exec(sql, params);
    ASSERT_TRUE(done.ok()) << done.error() << "\n" << sql;
  }

  // `matching` rows before the cut-off at the even ids 2, 4, .., and between and above them
  // rows at the odd ids changed at or after it, which no scan may see.
  static void addRows(int matching) {
    std::string sql = "INSERT INTO scan_items (id, code, autoUpdate) VALUES ";
    for (int id = 1; id <= 2 * matching + 1; ++id) {
      const char* at = id % 2 == 0   ? "2024-05-01 00:00:00"
                       : id % 4 == 1 ? "2024-06-01 12:00:00"
                                     : "2024-06-02 00:00:00";
      sql += (id == 1 ? "(" : ",(") + std::to_string(id) + ",'c" + std::to_string(id) + "','" + at +
             "')";
    }
    exec(sql);
  }

  static std::vector<int64_t> evenIdsDown(int matching) {
    std::vector<int64_t> ids;
    for (int64_t id = 2 * matching; id >= 2; id -= 2) ids.push_back(id);
    return ids;
  }

  static ScanSpec<ScanItem> spec(ScanTexts texts) {
    return ScanSpec<ScanItem>{
        .source = {.db = &scratch_->db(),
                   .table = "scan_items",
                   .where = "autoUpdate < ?",
                   .params = {std::string(kEndTime)}},
        .skipKey = &ScanItem::Code,
        .texts = std::move(texts),
    };
  }

  static test::ScratchMysqlDatabase* scratch_;
  // What the scans of a test report, as a run's tally.
  std::unique_ptr<RunTally> tally_;
};

test::ScratchMysqlDatabase* PagedScan::scratch_ = nullptr;

TEST_F(PagedScan, ReadsEveryMatchingRowByPagesOfAHundredHighestIdFirst) {
  struct Case {
    int matching;
    std::vector<size_t> pageSizes;  // a full last page is followed by an empty one
  };
  for (const Case& c : {Case{0, {0}}, Case{100, {100, 0}}, Case{250, {100, 100, 50}}}) {
    SCOPED_TRACE(c.matching);
    SetUp();
    addRows(c.matching);
    CapturedJsonLog log;
    std::vector<int64_t> ids;
    std::vector<size_t> pageSizes;
    pagedScan(spec(refundTexts()), *tally_, [&](ScanItem& item) {
      EXPECT_EQ(item.Code, "c" + std::to_string(item.ID));
      ids.push_back(item.ID);
      const size_t pages = countMessage(log.lines(), kRefunds) - 1;  // after the count line
      pageSizes.resize(pages);
      ++pageSizes.back();
    });
    pageSizes.resize(c.pageSizes.size());

    EXPECT_EQ(ids, evenIdsDown(c.matching));
    EXPECT_EQ(pageSizes, c.pageSizes);
    const std::string count = std::to_string(c.matching);
    std::vector<std::string> expected = {std::string(kRefunds) +
                                         "|RefundRecord 退款表 总数是=" + count};
    for (size_t page = 0; page < c.pageSizes.size(); ++page) {
      expected.push_back(std::string(kRefunds) + "|current page =" + std::to_string(page));
    }
    expected.push_back(std::string(kRefunds) + " 迭代结束|数据总量=" + count);
    expected.push_back(std::string(kRefunds) + "|处理时长");
    expected.push_back(kRefunds);
    EXPECT_EQ(log.described(), expected);
    EXPECT_TRUE(log.lines()[log.lines().size() - 2]["处理时长"].is_number_float());
    EXPECT_EQ(tally_->failedScans, 0);
  }
}

TEST_F(PagedScan, KeylessRowsYieldNothingAndUnreadableRowsGoOnAsRead) {
  exec(
      "INSERT INTO scan_items (id, code, amount, autoUpdate) VALUES (1, 'a', '5', '2024-05-01'), "
      "(2, '', '1', '2024-05-01'), (3, NULL, '1', '2024-05-01'), (4, 'b', 'x', '2024-05-01')");
  struct Case {
    ScanTexts texts;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {refundTexts(),
       {"allDataRefundRecordForAccountOrderChange|RefundRecord 退款表 总数是=4",
        "allDataRefundRecordForAccountOrderChange|current page =0",
        "allDataRefundRecordForAccountOrderChange,ScanRows err |error=column amount: ",
        "allDataRefundRecordForAccountOrderChange 迭代结束|数据总量=4",
        "allDataRefundRecordForAccountOrderChange|处理时长",
        "allDataRefundRecordForAccountOrderChange"}},
      {refundReturnChangeTexts(),
       {"allDataRefundRecordForAccountReturnChange|总数是=4",
        "allDataRefundRecordForAccountReturnChange|current page =0",
        "allDataRefundRecordForAccountReturnChange|数据处理完毕=4",
        "allDataRefundRecordForAccountReturnChange|处理时长",
        "allDataRefundRecordForAccountReturnChange|数据处理完毕="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts.message);
    CapturedJsonLog log;
    std::vector<ScanItem> items;
    pagedScan(spec(c.texts), *tally_, [&](ScanItem& item) { items.push_back(item); });

    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].ID, 4);
    EXPECT_EQ(items[0].Code, "b");  // read on past the column that failed
    EXPECT_EQ(items[0].Amount, 0);
    EXPECT_TRUE(items[0].AutoUpdate.has_value());
    EXPECT_EQ(items[1].Code, "a");
    EXPECT_EQ(items[1].Amount, 5);
    std::vector<std::string> lines = log.described();
    for (std::string& line : lines) {  // the conversion's own words are not ours to fix
      if (const size_t at = line.find("error=column amount: "); at != std::string::npos) {
        line.resize(at + std::string_view("error=column amount: ").size());
      }
    }
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(PagedScan, RowsChangedBetweenPagesNeitherLoseNorRepeatOthers) {
  addRows(250);  // pages 500..302, 300..102, 100..2
  std::vector<int64_t> ids;
  CapturedJsonLog log;
  pagedScan(spec(refundTexts()), *tally_, [&](ScanItem& item) {
    // Between pages 0 and 1 a row already read leaves; between pages 1 and 2 one enters
    // above all others. By offset, 300 would be lost and 100 read twice.
    if (ids.size() == 0) exec("DELETE FROM scan_items WHERE id = 400");
    if (ids.size() == 100) {
      exec("INSERT INTO scan_items (id, code, autoUpdate) VALUES (502, 'c502', '2024-05-01')");
    }
    ids.push_back(item.ID);
  });
  std::sort(ids.begin(), ids.end(), std::greater<>());
  EXPECT_EQ(ids, evenIdsDown(250));
  EXPECT_EQ(tally_->failedScans, 0);
}

// Lets callers wait until a number of arrivals, with a time-out so that a fault shows as a
// failure, not a hang.
class Arrivals {
 public:
  void arrive() {
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  bool waitFor(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 20s, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

TEST_F(PagedScan, ConcurrentModeProcessesAtMostFivePagesAtATime) {
  addRows(1200);  // twelve full pages, each starting at a multiple of 200
  CapturedJsonLog log;
  std::atomic<int> active{0};
  std::atomic<int> highWater{0};
  std::atomic<int> done{0};
  std::mutex idsMutex;
  std::multiset<int64_t> ids;
  Arrivals pageStarts;
  pagedScanConcurrent(spec(orderTexts()), *tally_, [&](ScanItem& item) {
    const int now = ++active;
    int seen = highWater.load();
    while (now > seen && !highWater.compare_exchange_weak(seen, now)) {
    }
    if (item.ID % 200 == 0) {
      pageStarts.arrive();
      // The first five pages meet here, so all five are surely in flight at once; a sixth
      // page task would push the high-water mark past five while they work on.
      if (item.ID >= 1600) {
        EXPECT_TRUE(pageStarts.waitFor(5));
      }
    }
    std::this_thread::sleep_for(100us);
    {
      std::lock_guard lock(idsMutex);
      ids.insert(item.ID);
    }
    --active;
    ++done;
  });

  EXPECT_EQ(highWater, 5);
  EXPECT_EQ(active, 0);  // every page task ended before the scan returned
  EXPECT_EQ(done, 1200);
  EXPECT_EQ(ids.size(), 1200u);
  EXPECT_EQ(std::set<int64_t>(ids.begin(), ids.end()).size(), 1200u);

  std::vector<std::string> lines = log.described();
  ASSERT_EQ(lines.size(), 1u + 13u + 3u);
  EXPECT_EQ(lines[0], "dealAllDataAccountOrder|总数是=1200");
  std::vector<std::string> pages(lines.begin() + 1, lines.begin() + 14);
  std::sort(pages.begin(), pages.end());
  std::vector<std::string> expectedPages;
  for (int page = 0; page <= 12; ++page) {
    expectedPages.push_back("dealAllDataAccountOrder |current page=" + std::to_string(page));
  }
  std::sort(expectedPages.begin(), expectedPages.end());
  EXPECT_EQ(pages, expectedPages);  // the last, empty page too
  EXPECT_EQ(lines[14], "dealAllDataAccountOrder 迭代结束|数据总量=1200");
  EXPECT_EQ(lines[15], "dealAllDataAccountOrder|处理时长");
  EXPECT_EQ(lines[16], "dealAllDataAccountOrder2 over");
  EXPECT_EQ(tally_->failedScans, 0);
}

}  // namespace
}  // namespace ao
