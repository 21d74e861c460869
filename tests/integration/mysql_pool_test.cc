// The connection pool against the local MariaDB: connections killed by the server are
// replaced, a statement that may have run is never run twice, and many threads share one
// pool.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "db/mysql/mysql_db.h"
#include "db/mysql/mysql_statement_log.h"
#include "support/mysql_test_db.h"

namespace ao {
namespace {

class MysqlPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setStatementLogSinkForTest([](std::string_view) {});
    ASSERT_TRUE(db_.isOpen());
  }
  void TearDown() override { setStatementLogSinkForTest(nullptr); }

  // Server ids of the connections that sit in the pool's database.
  std::vector<int64_t> poolConnectionIds() {
    Result<RowSet> rows = admin_.query(
        "SELECT id FROM information_schema.PROCESSLIST WHERE db = ? AND id <> CONNECTION_ID()",
        {scratch_.name()});
    EXPECT_TRUE(rows.ok()) << rows.error();
    std::vector<int64_t> ids;
    for (size_t i = 0; rows.ok() && i < rows->size(); ++i) {
      int64_t id = 0;
      EXPECT_TRUE(assignCell(rows->at(i, 0), id).ok());
      ids.push_back(id);
    }
    return ids;
  }

  test::ScratchMysqlDatabase scratch_{"ao_it_pool", MysqlPoolOptions{.maxIdle = 4}};
  const MysqlDB& db_ = scratch_.db();
  const MysqlDB& admin_ = scratch_.server();
};

TEST_F(MysqlPoolTest, KilledIdleConnectionsAreReplaced) {
  // Three idle connections in the pool.
  {
    std::vector<MysqlPool::Lease> leases;
    for (int i = 0; i < 3; ++i) {
      Result<MysqlPool::Lease> lease = db_.pool()->acquire();
      ASSERT_TRUE(lease.ok()) << lease.error();
      leases.push_back(std::move(*lease));
    }
  }
  ASSERT_EQ(db_.pool()->idleCount(), 3u);
  // One of them keeps the statement prepared: the dead statement must not be used again.
  ASSERT_TRUE(db_.query("SELECT CONNECTION_ID()").ok());
  const std::vector<int64_t> killed = poolConnectionIds();
  ASSERT_EQ(killed.size(), 3u);
  for (int64_t id : killed) {
    ASSERT_TRUE(admin_.exec("KILL CONNECTION ?", {id}).ok());
  }
  // Concurrent statements take the dead connections one by one; each must still succeed.
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      Result<RowSet> id = db_.query("SELECT CONNECTION_ID()");
      if (!id.ok()) {
        ++failures;
        ADD_FAILURE() << id.error();
        return;
      }
      int64_t current = 0;
      EXPECT_TRUE(assignCell(id->at(0, 0), current).ok());
      EXPECT_EQ(std::count(killed.begin(), killed.end(), current), 0);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(db_.query("SELECT 1").ok());
}

TEST_F(MysqlPoolTest, StatementThatMayHaveRunIsNotRetried) {
  ASSERT_TRUE(db_.exec("CREATE TABLE hits (n INT)").ok());
  // The statement is killed with its connection while it runs (not while it is prepared,
  // which may be retried); a retry would sleep again and then insert its row.
  Result<int64_t> result = int64_t{0};
  std::thread worker([&] { result = db_.exec("INSERT INTO hits SELECT SLEEP(30)"); });
  std::vector<int64_t> running;
  for (int attempt = 0; attempt < 2000 && running.empty(); ++attempt) {
    Result<RowSet> rows = admin_.query(
        "SELECT id FROM information_schema.PROCESSLIST WHERE db = ? AND info LIKE 'INSERT INTO "
        "hits%' AND state = 'User sleep'",
        {scratch_.name()});
    ASSERT_TRUE(rows.ok()) << rows.error();
    for (size_t i = 0; i < rows->size(); ++i) {
      int64_t id = 0;
      ASSERT_TRUE(assignCell(rows->at(i, 0), id).ok());
      running.push_back(id);
    }
    if (running.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(running.size(), 1u);
  ASSERT_TRUE(admin_.exec("KILL CONNECTION ?", {running[0]}).ok());
  worker.join();
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(db_.count({.table = "hits"}).value(), 0);
  EXPECT_TRUE(db_.query("SELECT 1").ok()) << "the pool recovers";
}

TEST_F(MysqlPoolTest, ManyThreadsShareOnePool) {
  ASSERT_TRUE(db_.exec("CREATE TABLE work (id BIGINT AUTO_INCREMENT PRIMARY KEY, thread INT, "
                       "step INT, UNIQUE KEY (thread, step))")
                  .ok());
  constexpr int kThreads = 8;
  constexpr int kSteps = 20;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int step = 0; step < kSteps; ++step) {
        Result<int64_t> inserted =
            db_.exec("INSERT INTO work (thread, step) VALUES (?, ?)", {int64_t{t}, int64_t{step}});
        ASSERT_TRUE(inserted.ok()) << inserted.error();
        Result<int64_t> mine =
            db_.count({.table = "work", .where = "thread = ?", .params = {int64_t{t}}});
        ASSERT_TRUE(mine.ok()) << mine.error();
        EXPECT_EQ(*mine, step + 1);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(db_.count({.table = "work"}).value(), kThreads * kSteps);
  EXPECT_LE(db_.pool()->idleCount(), 4u);
}

}  // namespace
}  // namespace ao
