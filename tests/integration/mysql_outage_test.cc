// account_order_mysql --once while its MariaDB restarts, on a server instance of the test's own
// (scripts/test-servers start-mysql / restart-mysql): the statements that meet the outage are
// tried again until the server is back, and the run stores every row once.

#include <gtest/gtest.h>

#include <string>

#include "db/mysql/mysql_db.h"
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
  dir.write("config.toml", jobConfigText(JobConfig{.url = webhook.url("/send"),
                                                   .analysisDb = "data_analysis",
                                                   .velmorDb = "velmor",
                                                   .subjectDb = "Velmor_subjectdb",
                                                   .mysqlAddress = server.address()}));
  ProgramRun run(AO_MYSQL_BIN, dir.path(), {"--once"});
  ASSERT_TRUE(webhook.waitForRequests(1, seconds(20))) << run.output();
  ASSERT_EQ(server.stop(), 0);
  EXPECT_TRUE(run.waitForText("logs/job.log", "\"msg\":\"MySQL statement retried\"", seconds(30)));
  EXPECT_EQ(server.restart(), 0);

  EXPECT_EQ(run.waitExit(seconds(120)), 0) << readFile(dir.path() / "logs/job.log");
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

}  // namespace
}  // namespace ao::test
