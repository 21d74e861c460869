// The run ledger and the trust between the two programs: account_order_mysql and
// account_order_ck write a row per run; account_order_ck rebuilds its performance changes only
// over a whole rebuild of the MySQL order details, and waits for one going on.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "db/clickhouse/clickhouse_client.h"
#include "db/mysql/mysql_db.h"
#include "db/mysql/mysql_named_lock.h"
#include "support/clickhouse_scratch.h"
#include "support/http_server.h"
#include "support/job_config.h"
#include "support/mysql_test_db.h"
#include "support/plain_orders.h"
#include "support/program_run.h"

namespace ao::test {
namespace {

using std::chrono::seconds;

constexpr int kOrders = 120;

class SourceCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sources_ = new ScratchSources("ao_it_src", AO_SOURCE_DIR);
    loadMysqlDdl(sources_->analysis.db(), AO_SOURCE_DIR, "run_ledger.sql");
    execOk(sources_->analysis.db(), plainOrdersInsert("SC", kOrders));
    clickhouse_ = new ScratchClickhouseDatabase("source_check");
    target_ =
        new ClickhouseClient(ClickhouseClient::open(clickhouseTestSettings(clickhouse_->name())));
    loadClickhouseTargets(*target_, AO_SOURCE_DIR);
  }

  static void TearDownTestSuite() {
    delete target_;
    delete clickhouse_;
    delete sources_;
  }

  // The config.toml of both programs, `run` a [Run] section's lines.
  static std::string config(const std::string& url, const std::string& run = "") {
    return jobConfigText(JobConfig{.url = url,
                                   .analysisDb = sources_->analysis.name(),
                                   .velmorDb = sources_->velmor.name(),
                                   .subjectDb = sources_->subject.name(),
                                   .clickhouseDb = clickhouse_->name(),
                                   .extra = run.empty() ? "" : "[Run]\n" + run});
  }

  // Runs `program --once` in a fresh folder; its exit status, with the end message in end_.
  int runOnce(const std::string& program, const std::string& run = "") {
    test_support::HttpServer webhook;
    TempDir dir;
    dir.write("config.toml", config(webhook.url("/send"), run));
    ProgramRun process(program, dir.path(), {"--once"});
    const int status = process.waitExit(seconds(120));
    log_ = readFile(dir.path() / "logs/job.log");
    end_ = webhook.requests().size() == 2 ? webhook.requests()[1].body : "";
    return status;
  }

  static std::string ledger(const std::string& program) {
    Result<RowSet> rows = sources_->analysis.db().query(
        "SELECT status, written FROM account_order_runs WHERE program = ? ORDER BY started_at "
        "DESC LIMIT 1",
        {program});
    EXPECT_TRUE(rows.ok()) << rows.error();
    if (!rows.ok() || rows->empty()) return "none";
    std::string status;
    int64_t written = -1;
    (void)assignCell(rows->at(0, 0), status);
    (void)assignCell(rows->at(0, 1), written);
    return status + " " + std::to_string(written);
  }

  static std::string clickhouse(const std::string& sql) {
    Result<std::string> reply = target_->query(sql);
    EXPECT_TRUE(reply.ok()) << sql << ": " << reply.error();
    return reply.ok() ? *reply : "";
  }

  static ScratchSources* sources_;
  static ScratchClickhouseDatabase* clickhouse_;
  static ClickhouseClient* target_;
  std::string log_;
  std::string end_;
};

ScratchSources* SourceCheck::sources_ = nullptr;
ScratchClickhouseDatabase* SourceCheck::clickhouse_ = nullptr;
ClickhouseClient* SourceCheck::target_ = nullptr;

TEST_F(SourceCheck, PerformanceChangesOnlyOverAWholeRebuildOfTheOrderDetails) {
  {
    TempDir dir;
    dir.write("config.toml", config(""));
    ProgramRun check(AO_MYSQL_BIN, dir.path(), {"--check"}, {"TZ=Asia/Shanghai"});
    EXPECT_EQ(check.waitExit(seconds(30)), 0) << check.output();
    EXPECT_NE(check.output().find("\nok    run ledger account_order_runs\n"), std::string::npos)
        << check.output();
  }
  ASSERT_EQ(runOnce(AO_MYSQL_BIN), 0) << log_;
  const std::string mysqlRun = ledger("account_order_mysql");
  EXPECT_EQ(mysqlRun.substr(0, mysqlRun.find(' ')), "succeeded");
  ASSERT_EQ(runOnce(AO_CK_BIN), 0) << log_;
  EXPECT_EQ(ledger("account_order_ck"), mysqlRun) << "the same rows stored";
  // The log's run summary names the run as the ledger does, with its outcome.
  Result<RowSet> id = sources_->analysis.db().query(
      "SELECT run_id FROM account_order_runs WHERE program = 'account_order_ck' ORDER BY "
      "started_at DESC LIMIT 1");
  ASSERT_TRUE(id.ok() && !id->empty());
  std::string runId;
  ASSERT_TRUE(assignCell(id->at(0, 0), runId).ok());
  EXPECT_NE(
      log_.find("\"msg\":\"run summary\",\"run_id\":\"" + runId + "\",\"status\":\"succeeded\","),
      std::string::npos)
      << log_.substr(log_.rfind("run summary"));
  const std::string changes = "SELECT count() FROM dwd_f_performance_change";
  const std::string stored = clickhouse(changes);

  // The last MySQL rebuild was killed (its row stays "running", its lock goes with its
  // connection), or interrupted by two stop signals, once its start message was out: the
  // performance changes keep the previous run's rows, the other tables are rebuilt (the second
  // time all or nothing: beside the table kept under its own name).
  const struct {
    const char* name;
    std::vector<int> signals;
    int status;
    const char* state;
    const char* run;
  } cases[] = {{"killed", {SIGKILL}, -1, "未正常结束", ""},
               {"interrupted", {SIGTERM, SIGINT}, 4, "被中断", "AllOrNothing = true\n"}};
  ASSERT_TRUE(
      target_->exec("INSERT INTO dwd_f_performance_change (order_code) VALUES ('KEEP')").ok());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      test_support::HttpServer webhook;
      webhook.setReply(
          {200, "", std::chrono::milliseconds(1500), test_support::Reply::Mode::kComplete});
      TempDir dir;
      dir.write("config.toml", config(webhook.url("/send")));
      ProgramRun mysql(AO_MYSQL_BIN, dir.path(), {"--once"});
      ASSERT_TRUE(webhook.waitForRequests(1, seconds(20))) << mysql.output();
      for (int signal : c.signals) mysql.signal(signal);
      const int status = mysql.waitExit(seconds(60));
      if (c.status >= 0) {
        EXPECT_EQ(status, c.status);
      }
    }
    const std::string mysqlLedger = ledger("account_order_mysql");
    EXPECT_EQ(mysqlLedger.substr(0, mysqlLedger.find(' ')),
              c.status >= 0 ? "interrupted" : "running");
    ASSERT_TRUE(target_->exec("INSERT INTO dwd_f_order (order_code) VALUES ('STALE')").ok());
    EXPECT_EQ(runOnce(AO_CK_BIN, c.run), 1) << log_;
    EXPECT_NE(log_.find("\"msg\":\"数据表保留\",\"数据表\":\"" + clickhouse_->name() +
                        ".dwd_f_performance_change\""),
              std::string::npos)
        << log_;
    EXPECT_NE(end_.find("，dwd_f_performance_change 保留上次运行的数据：源表 dwd_f_account_order "
                        "最近一次重建" +
                        std::string(c.state)),
              std::string::npos)
        << end_;
    EXPECT_EQ(clickhouse("SELECT countIf(order_code = 'KEEP') FROM dwd_f_performance_change"),
              "1\n");
    EXPECT_EQ(clickhouse(changes), std::to_string(std::stoll(stored) + 1) + "\n");
    // All or nothing, the run that held a table back swaps nothing in.
    const bool allOrNothing = *c.run != '\0';
    EXPECT_EQ(
        clickhouse("SELECT count(), countIf(order_code = 'STALE') FROM dwd_f_order"),
        allOrNothing ? std::to_string(kOrders + 1) + "\t1\n" : std::to_string(kOrders) + "\t0\n");
    EXPECT_EQ(ledger("account_order_ck").substr(0, 6), "failed");
  }
  ASSERT_EQ(runOnce(AO_MYSQL_BIN), 0) << log_;

  // A MySQL rebuild going on (its lock taken): the run waits for it to end, up to
  // Run.SourceWait.
  Result<RowSet> server = sources_->analysis.db().query("SELECT @@hostname, @@port, DATABASE()");
  ASSERT_TRUE(server.ok()) << server.error();
  std::string host;
  int64_t port = 0;
  std::string database;
  ASSERT_TRUE(assignCell(server->at(0, 0), host).ok());
  ASSERT_TRUE(assignCell(server->at(0, 1), port).ok());
  ASSERT_TRUE(assignCell(server->at(0, 2), database).ok());
  const std::string lock =
      namedLockName("mysql " + host + ":" + std::to_string(port) + "/" + database);
  {
    Result<MysqlNamedLock> rebuilding = MysqlNamedLock::take(sources_->analysis.db(), lock);
    ASSERT_TRUE(rebuilding.ok()) << rebuilding.error();
    EXPECT_EQ(runOnce(AO_CK_BIN, "SourceWait = \"1s\"\n"), 1) << log_;
    EXPECT_NE(end_.find("最近一次重建仍在进行"), std::string::npos) << end_;

    test_support::HttpServer webhook;
    TempDir dir;
    dir.write("config.toml", config(webhook.url("/send")));
    ProgramRun waiting(AO_CK_BIN, dir.path(), {"--once"});
    ASSERT_TRUE(
        waiting.waitForText("logs/job.log", "waiting for the rebuild of the source", seconds(30)));
    rebuilding->release();
    EXPECT_EQ(waiting.waitExit(seconds(120)), 0) << readFile(dir.path() / "logs/job.log");
  }
  EXPECT_EQ(clickhouse("SELECT countIf(order_code = 'KEEP') FROM dwd_f_performance_change"), "0\n");
  EXPECT_EQ(clickhouse(changes), stored);
}

}  // namespace
}  // namespace ao::test
