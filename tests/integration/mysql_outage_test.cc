// account_order_mysql --once while its MariaDB restarts, on a server instance of the test's own
// (scripts/test-servers start-mysql / restart-mysql): the statements that meet the outage are
// tried again until the server is back, and the run stores every row once.

#include <gtest/gtest.h>
#include <mysql.h>

#include <chrono>
#include <string>
#include <thread>

#include "db/mysql/mysql_db.h"
#include "support/down_for_good.h"
#include "support/http_server.h"
#include "support/job_config.h"
#include "support/mysql_test_db.h"
#include "support/own_server.h"
#include "support/plain_orders.h"
#include "support/program_run.h"

namespace ao::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kOrders = 250;

MysqlSettings settingsOf(const OwnServer& server, const std::string& database) {
  MysqlSettings settings = testMysqlSettings(database);
  settings.address = server.address();
  return settings;
}

// The job's configuration on the server; `url`: the webhook; `extra`: more of the file.
std::string configOn(const OwnServer& server, const std::string& url = "",
                     const std::string& extra = "") {
  return jobConfigText(JobConfig{.url = url,
                                 .analysisDb = "data_analysis",
                                 .velmorDb = "velmor",
                                 .subjectDb = "Velmor_subjectdb",
                                 .extra = extra,
                                 .mysqlAddress = server.address()});
}

// Every order once in the order-detail table.
void expectOneCopyOfEachOrder(const OwnServer& server) {
  MysqlDB after;
  ASSERT_TRUE(after.open(settingsOf(server, "data_analysis")).ok());
  Result<RowSet> counts =
      after.query("SELECT COUNT(*), COUNT(DISTINCT order_code) FROM dwd_f_account_order");
  ASSERT_TRUE(counts.ok()) << counts.error();
  int64_t rows = 0;
  int64_t codes = 0;
  ASSERT_TRUE(assignCell(counts->at(0, 0), rows).ok());
  ASSERT_TRUE(assignCell(counts->at(0, 1), codes).ok());
  EXPECT_EQ(rows, kOrders);
  EXPECT_EQ(codes, kOrders);
}

TEST(MysqlOutage, ARestartDuringTheRunIsRiddenOut) {
  OwnServer server(OwnServer::Kind::kMariadb, AO_SOURCE_DIR);
  MysqlDB analysis;
  ASSERT_TRUE(analysis.open(settingsOf(server, "data_analysis")).ok());
  execOk(analysis, plainOrdersInsert("OUT", kOrders));

  // The start message is answered late; meanwhile the server goes down. It comes back once the
  // run has met the outage.
  test_support::HttpServer webhook;
  webhook.setReply({200, "", milliseconds(5000), test_support::Reply::Mode::kComplete});
  TempDir dir;
  dir.write("config.toml", configOn(server, webhook.url("/send")));
  ProgramRun run(AO_MYSQL_BIN, dir.path(), {"--once"});
  ASSERT_TRUE(webhook.waitForRequests(1, seconds(20))) << run.output();
  ASSERT_EQ(server.stop(), 0);
  EXPECT_TRUE(run.waitForText("logs/job.log", "\"msg\":\"MySQL statement retried\"", seconds(30)));
  EXPECT_EQ(server.restart(), 0);

  EXPECT_EQ(run.waitExit(seconds(120)), 0) << readFile(dir.path() / "logs/job.log");
  expectOneCopyOfEachOrder(server);
}

// The server restarts while the pipelines' reads wait for a locked source table: the reads that
// the restart breaks are sent again once it is back, and nothing is lost or stored twice.
TEST(MysqlOutage, ARestartWhileThePipelinesReadIsRiddenOut) {
  OwnServer server(OwnServer::Kind::kMariadb, AO_SOURCE_DIR);
  MysqlDB analysis;
  ASSERT_TRUE(analysis.open(settingsOf(server, "data_analysis")).ok());
  execOk(analysis, plainOrdersInsert("OUT", kOrders));
  Result<MysqlPool::Lease> locker = analysis.pool()->connect();
  ASSERT_TRUE(locker.ok()) << locker.error();
  ASSERT_EQ(mysql_query(locker->get(), "LOCK TABLES dataexport_order WRITE"), 0);

  TempDir dir;
  dir.write("config.toml", configOn(server));
  ProgramRun run(AO_MYSQL_BIN, dir.path(), {"--once"});
  const auto limit = std::chrono::steady_clock::now() + seconds(30);
  int64_t waiting = 0;
  while (waiting == 0 && std::chrono::steady_clock::now() < limit) {
    Result<RowSet> found = analysis.query(
        "SELECT COUNT(*) FROM information_schema.processlist WHERE state LIKE 'Waiting for "
        "table metadata lock' AND db = 'data_analysis'");
    if (found.ok() && !found->empty()) (void)assignCell(found->at(0, 0), waiting);
    if (waiting == 0) std::this_thread::sleep_for(milliseconds(20));
  }
  ASSERT_GT(waiting, 0) << "the pipelines read the locked table";
  EXPECT_EQ(server.restart(), 0);

  EXPECT_EQ(run.waitExit(seconds(120)), 0) << readFile(dir.path() / "logs/job.log");
  EXPECT_NE(readFile(dir.path() / "logs/job.log").find("\"msg\":\"MySQL statement retried\""),
            std::string::npos);
  expectOneCopyOfEachOrder(server);
}

// The server goes down for good once the tables are emptied. The run holds it for down after
// Run.RetryFor and ends with its failure, whatever the number of its rows; and a run that would
// wait much longer for it ends within seconds of a second stop signal.
TEST(MysqlOutage, DownForGoodEndsTheRunSoonAndAStopEndsItAtOnce) {
  OwnServer server(OwnServer::Kind::kMariadb, AO_SOURCE_DIR);
  {
    MysqlDB analysis;
    ASSERT_TRUE(analysis.open(settingsOf(server, "data_analysis")).ok());
    execOk(analysis, plainOrdersInsert("OUT", kOrders));
  }
  for (const DownForGoodCase& c : kDownForGoodCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(server.restart(), 0);
    MysqlDB analysis;
    ASSERT_TRUE(analysis.open(settingsOf(server, "data_analysis")).ok());
    // The pipelines wait on the orders until the server goes down.
    Result<MysqlPool::Lease> locker = analysis.pool()->connect();
    ASSERT_TRUE(locker.ok()) << locker.error();
    ASSERT_EQ(mysql_query(locker->get(), "LOCK TABLES dataexport_order WRITE"), 0);
    TempDir dir;
    dir.write("config.toml", configOn(server, "", runSectionOf(c)));
    ProgramRun run(AO_MYSQL_BIN, dir.path(), {"--once"});
    ASSERT_TRUE(run.waitForText("logs/job.log", "所有数据表清空完毕", seconds(30)))
        << readFile(dir.path() / "logs/job.log");
    ASSERT_EQ(server.stop(), 0);
    expectEndOf(run, dir.path(), c, "\"msg\":\"MySQL statement retried\"",
                "Account data processing finished with failures", "server considered down");
  }
}

}  // namespace
}  // namespace ao::test
