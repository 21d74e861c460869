// account_order_ck --once while its ClickHouse is down for five seconds, on a server instance of
// the test's own (scripts/test-servers start-clickhouse / restart-clickhouse): the inserts that
// meet the outage wait for the server, and the run stores every row once.

#include <gtest/gtest.h>
#include <mysql.h>

#include <chrono>
#include <string>
#include <thread>

#include "db/clickhouse/clickhouse_client.h"
#include "db/mysql/mysql_db.h"
#include "support/clickhouse_scratch.h"
#include "support/down_for_good.h"
#include "support/job_config.h"
#include "support/mysql_test_db.h"
#include "support/own_server.h"
#include "support/plain_orders.h"
#include "support/program_run.h"

namespace ao::test {
namespace {

using std::chrono::seconds;

constexpr int kOrders = 250;

TEST(ClickhouseOutage, FiveSecondsDownWhileBatchesAreWrittenIsRiddenOut) {
  OwnServer server(OwnServer::Kind::kClickhouse, AO_SOURCE_DIR);
  const ScratchSources sources("ao_it_ckout", AO_SOURCE_DIR);
  const ScratchMysqlDatabase& analysis = sources.analysis;
  execOk(analysis.db(), plainOrdersInsert("CKO", kOrders));

  // The orders stay locked until the tables have been emptied and the server has gone down, so
  // that the inserts meet the outage.
  Result<MysqlPool::Lease> locker = analysis.db().pool()->connect();
  ASSERT_TRUE(locker.ok()) << locker.error();
  ASSERT_EQ(mysql_query(locker->get(), "LOCK TABLES dataexport_order WRITE"), 0);
  TempDir dir;
  dir.write("config.toml", jobConfigText(JobConfig{.analysisDb = analysis.name(),
                                                   .velmorDb = sources.velmor.name(),
                                                   .subjectDb = sources.subject.name(),
                                                   .clickhouseDb = "dw",
                                                   .clickhouseHost = server.address()}));
  ProgramRun run(AO_CK_BIN, dir.path(), {"--once"});
  ASSERT_TRUE(run.waitForText("logs/job.log", "所有数据表清空完毕", seconds(30)))
      << readFile(dir.path() / "logs/job.log");
  const auto down = std::chrono::steady_clock::now();
  ASSERT_EQ(server.stop(), 0);
  ASSERT_EQ(mysql_query(locker->get(), "UNLOCK TABLES"), 0);
  EXPECT_TRUE(run.waitForText("logs/job.log", "\"msg\":\"insert retried\"", seconds(30)));
  std::this_thread::sleep_until(down + seconds(5));  // the length of the outage
  ASSERT_EQ(server.restart(), 0);

  EXPECT_EQ(run.waitExit(seconds(120)), 0) << readFile(dir.path() / "logs/job.log");
  ClickhouseSettings settings = clickhouseTestSettings("dw");
  settings.host = server.address();
  const ClickhouseClient after = ClickhouseClient::open(settings);
  Result<std::string> stored = after.query(
      "SELECT (SELECT count() FROM dwd_f_order), (SELECT uniqExact(order_code) FROM dwd_f_order), "
      "(SELECT count() FROM dwd_f_return)");
  ASSERT_TRUE(stored.ok()) << stored.error();
  EXPECT_EQ(*stored, "250\t250\t250\n");
}

// The server goes down for good while the batches are written. The run holds it for down after
// Run.RetryFor and ends with its failure; a run that would wait much longer for it ends within
// seconds of a second stop signal.
TEST(ClickhouseOutage, DownForGoodEndsTheRunSoonAndAStopEndsItAtOnce) {
  OwnServer server(OwnServer::Kind::kClickhouse, AO_SOURCE_DIR);
  const ScratchSources sources("ao_it_ckdown", AO_SOURCE_DIR);
  const ScratchMysqlDatabase& analysis = sources.analysis;
  execOk(analysis.db(), plainOrdersInsert("CKD", kOrders));
  for (const DownForGoodCase& c : kDownForGoodCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(server.restart(), 0);
    Result<MysqlPool::Lease> locker = analysis.db().pool()->connect();
    ASSERT_TRUE(locker.ok()) << locker.error();
    ASSERT_EQ(mysql_query(locker->get(), "LOCK TABLES dataexport_order WRITE"), 0);
    TempDir dir;
    dir.write("config.toml", jobConfigText(JobConfig{.analysisDb = analysis.name(),
                                                     .velmorDb = sources.velmor.name(),
                                                     .subjectDb = sources.subject.name(),
                                                     .clickhouseDb = "dw",
                                                     .extra = runSectionOf(c),
                                                     .clickhouseHost = server.address()}));
    ProgramRun run(AO_CK_BIN, dir.path(), {"--once"});
    ASSERT_TRUE(run.waitForText("logs/job.log", "所有数据表清空完毕", seconds(30)))
        << readFile(dir.path() / "logs/job.log");
    ASSERT_EQ(server.stop(), 0);
    ASSERT_EQ(mysql_query(locker->get(), "UNLOCK TABLES"), 0);
    expectEndOf(run, dir.path(), c, "\"msg\":\"insert retried\"",
                "Clickhouse data processing finished with failures", "server considered down");
  }
}

}  // namespace
}  // namespace ao::test
