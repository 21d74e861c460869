// The ClickHouse writer and truncation against the local ClickHouse server: a run's records read
// back from the four tables, the end of the run (final line, end message, summary), rows the
// tables cannot hold, a target that refuses or cannot be reached, and the truncation statements.
// (A handle without any pool ends the process at the truncation step: the program test shows
// it.)

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "db/clickhouse/clickhouse_columns.h"
#include "db/clickhouse/clickhouse_identifier.h"
#include "flow/run_context.h"
#include "notify/webhook_body.h"
#include "run/run_gate.h"
#include "support/clickhouse_scratch.h"
#include "support/http_server.h"
#include "support/locked_json_log.h"
#include "support/stalling_proxy.h"
#include "targets/batch_drain.h"
#include "targets/clickhouse/clickhouse_sink.h"
#include "targets/clickhouse/clickhouse_target.h"

namespace ao {
namespace {

using namespace std::chrono;
using test::clickhouseTestSettings;
using testing::LockedJsonLog;

const Instant kMayDay = sys_days{2024y / 4 / 30} + 18h;  // 1714500000
const Instant kEpoch = sys_days{1970y / 1 / 1};
const Instant kLastKept = sys_days{2105y / 12 / 31} + 23h + 59min + 59s;  // 4291747199
const Instant kYear2106 = sys_days{2106y / 1 / 1};                        // 4291747200
const Instant kYearOne = sys_days{1y / 1 / 1};

const std::vector<std::string> kTables = {"dwd_f_order", "dwd_f_performance_change", "dwd_f_return",
                                          "dwd_f_return_change"};

void execOk(const ClickhouseClient& db, const std::string& sql) {
  Status status = db.exec(sql);
  ASSERT_TRUE(status.ok()) << sql << ": " << status.error();
}

std::string code(int i) {
  char code[16];
  std::snprintf(code, sizeof code, "DD%04d", i);
  return code;
}

std::string unix(const OptInstant& time) {
  return time ? std::to_string(floor<seconds>(*time).time_since_epoch().count()) : "\\N";
}

// Order detail i of a run: absent and present times, Chinese texts, negative amounts. Record 1
// holds times outside the stored range in the clamped fields (and a late one in a field that is
// not clamped), record 2 the bounds of the range.
DwdFAccountOrder sampleOrder(int i) {
  DwdFAccountOrder order;
  order.OrderCode = code(i);
  order.SalerDept = i % 3 == 0 ? "华东一部" : "";
  order.CreateTime = i % 5 == 4 ? OptInstant() : kMayDay + i * 1s;
  order.ReturnTime = i % 2 == 0 ? OptInstant(kMayDay + days(i)) : std::nullopt;
  order.SaleTime = kMayDay - hours(i);
  order.ContractMoney = -123456 * i;
  order.TotalReceived = i;
  order.DataSpec = "数据导出（年度）";
  if (i == 1) {
    order.ReturnTime = kYear2106;
    order.SaleTime = kYearOne;
    order.RefundTime = kEpoch - 1s;
    order.VipEndtime = kYear2106;
  } else if (i == 2) {
    order.ReturnTime = kLastKept;
    order.SaleTime = kEpoch;
    order.RefundTime = kLastKept;
  }
  return order;
}

// The row sampleOrder(i) leaves in dwd_f_order, as SelectOrders reads it.
std::string storedOrder(int i) {
  DwdFAccountOrder order = sampleOrder(i);
  if (i == 1) order.ReturnTime = order.SaleTime = order.RefundTime = std::nullopt;
  return "0\t" + order.OrderCode + "\t" + order.SalerDept + "\t" + unix(order.CreateTime) + "\t" +
         unix(order.ReturnTime) + "\t" + unix(order.SaleTime) + "\t" + unix(order.RefundTime) +
         "\t" + std::to_string(order.ContractMoney) + "\t" + std::to_string(order.TotalReceived) +
         "\t" + order.DataSpec + "\t" + unix(order.VipEndtime) + "\n";
}

const char* const kSelectOrders =
    "SELECT id, order_code, saler_dept, toUnixTimestamp(create_time), "
    "toUnixTimestamp(return_time), toUnixTimestamp(sale_time), toUnixTimestamp(refund_time), "
    "contract_money, total_received, data_spec, toUnixTimestamp(vip_endtime) "
    "FROM dwd_f_order ORDER BY order_code";

class ClickhouseWriterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new test::ScratchClickhouseDatabase("ck_writer");
    test::loadClickhouseTargets(ClickhouseClient::open(clickhouseTestSettings(scratch_->name())),
                                AO_SOURCE_DIR);
  }
  static void TearDownTestSuite() { delete scratch_; }

  void SetUp() override {
    db_ = ClickhouseClient::open(clickhouseTestSettings(scratch_->name()));
    ASSERT_TRUE(db_.isOpen()) << db_.openError();
    for (const std::string& table : kTables) execOk(db_, "TRUNCATE TABLE " + table);
  }

  std::string query(const std::string& sql) const {
    Result<std::string> reply = db_.query(sql);
    EXPECT_TRUE(reply.ok()) << sql << ": " << reply.error();
    return reply.ok() ? *reply : "";
  }

  // A run that writes into db_ and announces its end to the test's webhook.
  std::shared_ptr<RunContext> makeRun(RunTicket ticket) {
    return std::make_shared<RunContext>(RunSettings{.endTime = "2024-06-01 12:00:00",
                                                    .db = {.clickhouse = &db_},
                                                    .webhookUrl = webhook_.url("/hook")},
                                        std::move(ticket));
  }

  // Runs the writer while a producer fills the queues and closes them, as a run does.
  void runWriter(std::vector<DwdFAccountOrder> orders,
                 std::vector<DwdFAccountOrderChange> changes = {},
                 std::vector<DwdFAccountReturn> returns = {}) {
    auto gate = std::make_shared<RunGate>();
    ASSERT_TRUE(gate->tryBegin());
    const std::shared_ptr<RunContext> run = makeRun(RunTicket(gate));
    std::thread producer([&] {
      for (auto& order : orders) run->accountOrderPool.push(std::move(order));
      for (auto& change : changes) run->accountOrderChangePool.push(std::move(change));
      for (auto& ret : returns) run->accountReturnPool.push(std::move(ret));
      run->accountOrderPool.close();
      run->accountOrderChangePool.close();
      run->accountReturnPool.close();
      run->accountReturnChangePool.close();
    });
    ClickhouseTarget target(db_);
    truncateClickhouse(*run, target);
    saveDataClickhouse(*run, target);
    producer.join();
    EXPECT_FALSE(gate->going()) << "the writer ends the run";
  }

  std::string endMessage() {
    EXPECT_TRUE(webhook_.waitForRequests(1, seconds(5)));
    const auto requests = webhook_.requests();
    return requests.empty() ? "" : requests.back().body;
  }

  static test::ScratchClickhouseDatabase* scratch_;
  ClickhouseClient db_;
  test_support::HttpServer webhook_;
};

test::ScratchClickhouseDatabase* ClickhouseWriterTest::scratch_ = nullptr;

TEST_F(ClickhouseWriterTest, RunStoresEveryRecordAndAnnouncesItsEnd) {
  LockedJsonLog log;
  std::vector<DwdFAccountOrder> orders;
  for (int i = 0; i < 250; ++i) orders.push_back(sampleOrder(i));
  DwdFAccountOrderChange change;
  change.OrderCode = code(7);
  change.CreateTime = kMayDay;
  change.ContractTime = kYearOne;
  change.ChangeValue = -5000;
  DwdFAccountReturn ret;
  ret.OrderCode = code(8);
  ret.ReturnTime = kYear2106;
  ret.ReturnMoney = 99;

  const auto before = floor<seconds>(system_clock::now());
  runWriter(orders, {change}, {ret});
  const auto after = system_clock::now();

  std::istringstream stored(query(kSelectOrders));
  std::string row;
  int rows = 0;
  while (std::getline(stored, row)) {
    ASSERT_EQ(row + "\n", storedOrder(rows)) << "row " << rows;  // the first difference only
    ++rows;
  }
  EXPECT_EQ(rows, 250);
  // Both stamps are the time of the insert.
  const std::string stamps = query(
      "SELECT countIf(comeintime = updatetime), min(toUnixTimestamp(comeintime)), "
      "max(toUnixTimestamp(updatetime)) FROM dwd_f_order");
  int64_t equal = 0, first = 0, last = 0;
  std::istringstream(stamps) >> equal >> first >> last;
  EXPECT_EQ(equal, 250) << stamps;
  EXPECT_GE(first, before.time_since_epoch().count()) << stamps;
  EXPECT_LE(last, floor<seconds>(after).time_since_epoch().count()) << stamps;
  // The other kinds leave their stamps to the table's defaults, and are clamped on their own
  // fields: the change's contract time, the return's return time.
  EXPECT_EQ(query("SELECT order_code, toUnixTimestamp(create_time), contract_time, change_value, "
                  "isNotNull(comeintime) FROM dwd_f_performance_change"),
            code(7) + "\t1714500000\t\\N\t-5000\t1\n");
  EXPECT_EQ(query("SELECT order_code, return_time, return_money, isNotNull(updatetime) "
                  "FROM dwd_f_return"),
            code(8) + "\t\\N\t99\t1\n");
  EXPECT_EQ(query("SELECT count() FROM dwd_f_return_change"), "0\n");

  const auto final = log.fieldsOf("All clickhouse data has been processed and saved successfully.");
  ASSERT_EQ(final.size(), 1u);
  EXPECT_TRUE(final[0].empty()) << final[0];
  EXPECT_EQ(endMessage(), webhookBody(kCkEndContent));
  const auto summary = log.fieldsOf("run summary");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0]["status"], "succeeded");
  EXPECT_EQ(summary[0]["written"],
            "dwd_f_order=250,dwd_f_performance_change=1,dwd_f_return=1,dwd_f_return_change=0");
  EXPECT_EQ(summary[0]["refused"],
            "dwd_f_order=0,dwd_f_performance_change=0,dwd_f_return=0,dwd_f_return_change=0");
  EXPECT_EQ(summary[0]["failed_scans"], 0);
  EXPECT_GE(summary[0]["duration"].get<double>(), 0.0);
  EXPECT_EQ(log.messages().back(), "run summary");
}

TEST_F(ClickhouseWriterTest, TimeTheColumnCannotHoldIsStoredAsNullAndTheRunSaysSo) {
  LockedJsonLog log;
  std::vector<DwdFAccountOrder> orders;
  for (int i = 0; i < 100; ++i) orders.push_back(sampleOrder(i));
  orders[37].CreateTime = kEpoch - 1s;  // not clamped: DateTime would wrap it, so never sent
  runWriter(orders);

  EXPECT_EQ(query("SELECT count(), countIf(order_code = '" + code(37) +
                  "' AND isNull(create_time)) FROM dwd_f_order"),
            "100\t1\n");
  const auto nulled = log.fieldsOf("saveDataClickhouse DwdFOrder");
  ASSERT_EQ(nulled.size(), 1u);
  EXPECT_EQ(nulled[0]["order_code"], code(37));
  EXPECT_EQ(nulled[0]["error"],
            "column create_time: time 1969-12-31 23:59:59 UTC is outside the range of "
            "Nullable(DateTime); stored as NULL");

  EXPECT_TRUE(
      log.fieldsOf("All clickhouse data has been processed and saved successfully.").empty());
  const auto final = log.fieldsOf("Clickhouse data processing finished with failures");
  ASSERT_EQ(final.size(), 1u);
  EXPECT_EQ(final[0], (LockedJsonLog::Line{{"failed_scans", 0},
                                           {"failed_truncations", 0},
                                           {"refused_rows", 0},
                                           {"unknown_rows", 0},
                                           {"nulled_values", 1},
                                           {"unread_rows", 0},
                                           {"failed_lookups", 0}}));
  EXPECT_EQ(endMessage(),
            webhookBody("Clickhouse 订单回款数据处理结束，但有失败：数据读取失败 0 处，"
                        "数据表清空失败 0 张，未写入 0 行，时间值置空 1 个"));
  const auto summary = log.fieldsOf("run summary");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0]["nulled"],
            "dwd_f_order=1,dwd_f_performance_change=0,dwd_f_return=0,dwd_f_return_change=0");
}

// Counts the inserts of a real sink.
struct CountingSink {
  using Row = ClickhouseSink<DwdFAccountOrder>::Row;
  Result<Row> prepare(DwdFAccountOrder record) { return sink.prepare(std::move(record)); }
  std::size_t bytesOf(const Row& row) const { return sink.bytesOf(row); }
  Status insert(std::span<Row> rows) {
    inserts.push_back(rows.size());
    return sink.insert(rows);
  }
  ClickhouseSink<DwdFAccountOrder> sink;
  std::vector<std::size_t> inserts;
};

TEST_F(ClickhouseWriterTest, TargetThatFailsAsAWholeIsRetriedNeverSplit) {
  // The plan of the test's own dwd_f_order, used against targets that fail whole: a database
  // without the table, a user who may not write (the table refuses itself: one try, then its
  // rows are refused unsent, in one line more), a server that cannot be reached (four tries per
  // batch, one line for each batch).
  const Result<std::vector<ClickhouseColumn>> columns = tableColumns(db_, "dwd_f_order");
  ASSERT_TRUE(columns.ok()) << columns.error();
  const Result<TablePlan<DwdFAccountOrder>> plan = TablePlan<DwdFAccountOrder>::forTable(*columns);
  ASSERT_TRUE(plan.ok()) << plan.error();
  const test::ScratchClickhouseDatabase empty("ck_writer_empty");
  ClickhouseSettings reader = clickhouseTestSettings(scratch_->name());
  reader.user = test::serverSetting("AO_CK_READER");
  const test::LoopbackPort closed(false);
  ClickhouseSettings gone = clickhouseTestSettings();
  gone.host = closed.address();
  const struct {
    const char* name;
    ClickhouseClient db;
    int records;
    std::vector<std::size_t> inserts;
    const char* error;
  } cases[] = {
      {"no such table",
       ClickhouseClient::open(clickhouseTestSettings(empty.name())),
       3,
       {3},
       "dwd_f_order doesn't exist"},
      {"read-only", ClickhouseClient::open(reader), 150, {100}, "readonly"},
      {"gone",
       ClickhouseClient::open(gone),
       150,
       {100, 100, 100, 100, 50, 50, 50, 50},
       "Failed to connect"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LockedJsonLog log;
    BoundedQueue<DwdFAccountOrder> queue(kQueueCapacity);
    for (int i = 0; i < c.records; ++i) queue.push(sampleOrder(i));
    queue.close();
    RunTally tally;
    CountingSink sink{ClickhouseSink<DwdFAccountOrder>(c.db, *plan, "m", tally.nulled[0]), {}};
    drainQueue(queue, sink, tally,
               DrainSettings{"saveDataClickhouse DwdFOrder", 0, milliseconds(0)});
    EXPECT_EQ(sink.inserts, c.inserts);
    EXPECT_EQ(tally.written[0], 0);
    EXPECT_EQ(tally.refused[0], c.records);
    const auto lines = log.fieldsOf("saveDataClickhouse DwdFOrder");
    const bool tableRefused = tally.tableRefused[0].load();
    EXPECT_EQ(tableRefused, c.inserts.size() == 1)
        << "only the refusal of the table is not retried";
    std::string codes;
    int64_t unsent = 0;
    for (const auto& fields : lines) {
      EXPECT_NE(std::string(fields["error"]).find(c.error), std::string::npos) << fields;
      if (fields.contains("rows")) {
        unsent += fields["rows"].get<int64_t>();
        continue;
      }
      EXPECT_EQ(fields["attempts"], tableRefused ? 1 : 4);
      codes += (codes.empty() ? "" : ",") + std::string(fields["order_codes"]);
    }
    EXPECT_EQ(lines.size(), tableRefused ? (c.records > 100 ? 2u : 1u) : c.inserts.size() / 4);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), ',') + 1 + unsent, c.records);
  }
}

// An insert whose answer is lost, through a proxy in front of the server: the writer asks the
// server's query log what became of it and never sends stored rows again, whether the client
// waited in vain or its kept-alive connection died (which libcurl would answer by sending the
// request again on a new one, had the insert not a connection of its own). Rows the server never
// stored are sent again; rows whose fate the server cannot tell count as of unknown outcome.
TEST_F(ClickhouseWriterTest, InsertWhoseAnswerIsLostIsNeverStoredTwice) {
  using Proxy = test_support::StallingProxy;
  const Result<std::vector<ClickhouseColumn>> columns = tableColumns(db_, "dwd_f_order");
  ASSERT_TRUE(columns.ok()) << columns.error();
  const Result<TablePlan<DwdFAccountOrder>> plan = TablePlan<DwdFAccountOrder>::forTable(*columns);
  ASSERT_TRUE(plan.ok()) << plan.error();
  const std::string host = test::serverSetting("AO_CK_HOST");
  const std::size_t colon = host.rfind(':');
  const struct {
    const char* name;
    Proxy::Mode mode;
    milliseconds goneFor;
    std::vector<std::size_t> inserts;
    int64_t written;
    int64_t unknown;
    int64_t stored;
  } cases[] = {
      {"answer never comes", Proxy::Mode::kSwallow, milliseconds(0), {30}, 30, 0, 30},
      {"connection dies", Proxy::Mode::kDrop, milliseconds(0), {30}, 30, 0, 30},
      {"cut short", Proxy::Mode::kCut, milliseconds(0), {30, 30}, 30, 0, 30},
      // The server is away for a moment after the answer was lost: its fate is asked once back.
      {"server back", Proxy::Mode::kDrop, milliseconds(600), {30}, 30, 0, 30},
      {"server gone", Proxy::Mode::kDrop, hours(1), {30}, 0, 30, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    execOk(db_, "TRUNCATE TABLE dwd_f_order");
    Proxy proxy(host.substr(0, colon),
                static_cast<std::uint16_t>(std::stoi(host.substr(colon + 1))),
                Proxy::Stall{.marker = "INSERT", .mode = c.mode, .goneFor = c.goneFor});
    ClickhouseSettings settings = clickhouseTestSettings(scratch_->name());
    settings.host = proxy.address();
    settings.reply_timeout = seconds(1);
    settings.retry_for = milliseconds(3000);
    const ClickhouseClient viaProxy = ClickhouseClient::open(settings);
    ASSERT_TRUE(viaProxy.isOpen()) << viaProxy.openError();
    // A kept-alive connection for the insert to reuse, were it allowed to.
    ASSERT_TRUE(viaProxy.query("SELECT 1").ok());

    LockedJsonLog log;
    BoundedQueue<DwdFAccountOrder> queue(kQueueCapacity);
    for (int i = 0; i < 30; ++i) queue.push(sampleOrder(i));
    queue.close();
    RunTally tally;
    CountingSink sink{ClickhouseSink<DwdFAccountOrder>(viaProxy, *plan, "m", tally.nulled[0]), {}};
    drainQueue(queue, sink, tally,
               DrainSettings{.failureMessage = "saveDataClickhouse DwdFOrder",
                             .kind = 0,
                             .retryPause = milliseconds(0),
                             .server = viaProxy.serverView(),
                             .waitsForServer = true});

    EXPECT_EQ(proxy.stalled(), 1);
    // A cut request may all be in the sockets' buffers before the cut comes: the client then
    // waits for an answer that never comes, the server's log does not hold the insert, and its
    // fate is rightly unknown. Either way nothing is sent twice.
    const bool sentBeforeTheCut = c.mode == Proxy::Mode::kCut && sink.inserts.size() == 1;
    const int64_t written = sentBeforeTheCut ? 0 : c.written;
    const int64_t unknown = sentBeforeTheCut ? 30 : c.unknown;
    const int64_t stored = sentBeforeTheCut ? 0 : c.stored;
    if (!sentBeforeTheCut) {
      EXPECT_EQ(sink.inserts, c.inserts);
    }
    EXPECT_EQ(tally.written[0], written);
    EXPECT_EQ(tally.unknown[0], unknown);
    EXPECT_EQ(tally.refused[0], 0);
    EXPECT_EQ(query("SELECT count(), uniqExact(order_code) FROM dwd_f_order"),
              std::to_string(stored) + "\t" + std::to_string(stored) + "\n");
    const auto lines = log.fieldsOf("saveDataClickhouse DwdFOrder");
    EXPECT_EQ(lines.size(), unknown > 0 ? 1u : 0u);
    for (const auto& fields : lines) {
      EXPECT_TRUE(std::string(fields["error"]).starts_with("outcome unknown")) << fields;
    }
  }
}

// A statement whose answer does not come waits for the reply time-out; once the run is stopped,
// a second without a byte moving ends it.
TEST_F(ClickhouseWriterTest, AStopCutsAStatementThatWaitsForItsAnswer) {
  const std::string host = test::serverSetting("AO_CK_HOST");
  const std::size_t colon = host.rfind(':');
  test_support::StallingProxy proxy(host.substr(0, colon),
                                    static_cast<std::uint16_t>(std::stoi(host.substr(colon + 1))),
                                    "ao_never_answered", 1);
  ClickhouseSettings settings = clickhouseTestSettings(scratch_->name());
  settings.host = proxy.address();
  settings.reply_timeout = seconds(60);
  const ClickhouseClient viaProxy = ClickhouseClient::open(settings);
  ASSERT_TRUE(viaProxy.isOpen()) << viaProxy.openError();
  const auto start = steady_clock::now();
  std::thread stopper([&] {
    while (proxy.stalled() == 0) std::this_thread::sleep_for(milliseconds(10));
    viaProxy.serverView()->stop();
  });
  const Result<std::string> answer = viaProxy.query("SELECT 'ao_never_answered'");
  stopper.join();
  EXPECT_FALSE(answer.ok());
  EXPECT_LT(steady_clock::now() - start, seconds(10));
}

TEST_F(ClickhouseWriterTest, TruncationQuotesTheDatabaseAndGoesOnPastAFailure) {
  const std::string name = "ao-it trunc " + std::to_string(getpid());
  const std::string quoted = quoteClickhouseIdentifier(name);
  const ClickhouseClient admin = ClickhouseClient::open(clickhouseTestSettings());
  execOk(admin, "CREATE DATABASE " + quoted);
  struct Dropper {
    const ClickhouseClient& admin;
    std::string quoted;
    ~Dropper() { (void)admin.exec("DROP DATABASE IF EXISTS " + quoted); }
  } dropper{admin, quoted};

  db_ = ClickhouseClient::open(clickhouseTestSettings(name));
  ASSERT_TRUE(db_.isOpen()) << db_.openError();
  test::loadClickhouseTargets(db_, AO_SOURCE_DIR);
  for (const std::string& table : kTables) {
    execOk(db_, "INSERT INTO " + table + " (order_code) VALUES ('old')");
  }
  execOk(db_, "DROP TABLE dwd_f_return");

  LockedJsonLog log;
  ClickhouseTarget target(db_);
  EXPECT_EQ(target.truncate(), 1);
  EXPECT_EQ(query("SELECT count() FROM dwd_f_order") +
                query("SELECT count() FROM "
                      "dwd_f_performance_change") +
                query("SELECT count() FROM dwd_f_return_change"),
            "0\n0\n0\n");
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"清空成功", "清空成功", "清空失败",
                                                      "清空成功", "所有数据表清空完毕"}));
  std::vector<std::string> statements;
  for (const char* msg : {"清空成功", "清空失败"}) {
    for (const auto& fields : log.fieldsOf(msg)) statements.push_back(fields["数据表"]);
  }
  const std::string prefix = "TRUNCATE TABLE " + quoted + ".";
  EXPECT_EQ(statements,
            (std::vector<std::string>{prefix + "dwd_f_order", prefix + "dwd_f_performance_change",
                                      prefix + "dwd_f_return_change", prefix + "dwd_f_return"}));
  EXPECT_EQ(log.fieldsOf("所有数据表清空完毕")[0],
            (LockedJsonLog::Line{{"数据表是：",
                                  "dwd_f_order,dwd_f_performance_change,dwd_f_return,"
                                  "dwd_f_return_change"}}));

  // A handle whose server cannot be reached still has its pool: every table fails, the
  // process goes on.
  const test::LoopbackPort closed(false);
  ClickhouseSettings gone = clickhouseTestSettings(name);
  gone.host = closed.address();
  db_ = ClickhouseClient::open(gone);
  EXPECT_EQ(ClickhouseTarget(db_).truncate(), 4);
}

}  // namespace
}  // namespace ao
