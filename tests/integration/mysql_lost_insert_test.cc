// A MySQL insert whose answer is lost, through a proxy in front of the test server that breaks
// the connection of the insert's execution: the writer asks the table what became of it, and
// stores every row once, sends rows the server never stored again, or counts them as of unknown
// outcome when the server cannot be asked, never as written or refused.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "support/locked_json_log.h"
#include "support/mysql_test_db.h"
#include "support/stalling_proxy.h"
#include "targets/batch_drain.h"
#include "targets/mysql/mysql_sink.h"

namespace ao::test {
namespace {

using Proxy = test_support::StallingProxy;
using std::chrono::milliseconds;

constexpr const char* kTable = "dwd_f_account_return";
constexpr int kRecords = 150;

TEST(MysqlLostInsert, TheTableTellsWhatBecameOfTheRows) {
  const struct {
    const char* name;
    Proxy::Mode mode;
    milliseconds goneFor;
    int64_t written;
    int64_t unknown;
    int64_t refused;
    int64_t stored;  // rows the table holds at the end
  } cases[] = {
      // The server stored the first batch; its answer never came.
      {"stored", Proxy::Mode::kDrop, milliseconds(0), kRecords, 0, 0, kRecords},
      // The execution never reached the server whole: the batch is sent again.
      {"not stored", Proxy::Mode::kCut, milliseconds(0), kRecords, 0, 0, kRecords},
      // The server is away for a moment after the answer was lost: the table is asked once back.
      {"server back", Proxy::Mode::kDrop, milliseconds(600), kRecords, 0, 0, kRecords},
      // The server stored it and then could not be reached: nobody can tell; the next batch
      // finds the server down and is not sent.
      {"server gone", Proxy::Mode::kDrop, std::chrono::hours(1), 0, 100, 50, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchMysqlDatabase scratch("ao_it_lost");
    loadMysqlDdl(scratch.db(), AO_SOURCE_DIR, "analysis_targets.sql");
    const std::string address = serverSetting("AO_MYSQL_ADDRESS");
    const std::size_t colon = address.rfind(':');
    // The insert is prepared in one request and carried out in the next.
    Proxy proxy(address.substr(0, colon),
                static_cast<uint16_t>(std::stoi(address.substr(colon + 1))),
                Proxy::Stall{.marker = "INSERT INTO `dwd_f_account_return`",
                             .mode = c.mode,
                             .requestsAfterMarker = 1,
                             .goneFor = c.goneFor});
    MysqlSettings settings = testMysqlSettings(scratch.name());
    settings.address = proxy.address();
    MysqlDB db;
    ASSERT_TRUE(db.open(settings, MysqlPoolOptions{.retryFor = milliseconds(3000)}).ok());

    testing::LockedJsonLog log;
    BoundedQueue<DwdFAccountReturn> queue(kRecords);
    for (int i = 0; i < kRecords; ++i) {
      DwdFAccountReturn record;
      record.OrderCode = "LOST" + std::to_string(i);
      queue.push(std::move(record));
    }
    queue.close();
    RunTally tally;
    constexpr std::size_t kind = DetailKind<DwdFAccountReturn>::index;
    MysqlSink<DwdFAccountReturn> sink(db, kTable);
    const auto start = std::chrono::steady_clock::now();
    drainQueue(queue, sink, tally,
               DrainSettings{.failureMessage = "saveData DwdFAccountReturn",
                             .kind = kind,
                             .retryPause = milliseconds(0),
                             .server = db.serverView()});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    EXPECT_EQ(proxy.stalled(), 1);
    EXPECT_EQ(tally.written[kind], c.written);
    EXPECT_EQ(tally.unknown[kind], c.unknown);
    EXPECT_EQ(tally.refused[kind], c.refused);
    Result<RowSet> held =
        scratch.db().query("SELECT COUNT(*), COUNT(DISTINCT order_code) FROM dwd_f_account_return");
    ASSERT_TRUE(held.ok()) << held.error();
    int64_t rows = 0;
    int64_t distinct = 0;
    ASSERT_TRUE(assignCell(held->at(0, 0), rows).ok());
    ASSERT_TRUE(assignCell(held->at(0, 1), distinct).ok());
    EXPECT_EQ(rows, c.stored);
    EXPECT_EQ(distinct, c.stored) << "a row stored twice";
  }
}

// A statement whose answer does not come would wait for the read time-out (minutes); a stop of the
// run cuts it at once.
TEST(MysqlLostInsert, AStopCutsAStatementThatWaitsForItsAnswer) {
  const std::string address = serverSetting("AO_MYSQL_ADDRESS");
  const std::size_t colon = address.rfind(':');
  Proxy proxy(address.substr(0, colon), static_cast<uint16_t>(std::stoi(address.substr(colon + 1))),
              Proxy::Stall{.marker = "ao_never_answered", .stalls = 2});
  MysqlSettings settings = testMysqlSettings("");
  settings.address = proxy.address();
  MysqlDB db;
  ASSERT_TRUE(db.open(settings).ok());
  const auto start = std::chrono::steady_clock::now();
  std::thread stopper([&] {
    while (proxy.stalled() == 0) std::this_thread::sleep_for(milliseconds(10));
    db.serverView()->stop();
  });
  const Result<RowSet> answer = db.query("SELECT 'ao_never_answered'");
  stopper.join();
  EXPECT_FALSE(answer.ok());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // A statement sent after the stop waits for its answer only briefly.
  const auto later = std::chrono::steady_clock::now();
  EXPECT_FALSE(db.query("SELECT 'ao_never_answered'").ok());
  EXPECT_LT(std::chrono::steady_clock::now() - later, std::chrono::seconds(8));
  db.serverView()->beginRun(milliseconds(0));
  EXPECT_TRUE(db.query("SELECT 1").ok()) << "the handle goes on after the stop";
}

}  // namespace
}  // namespace ao::test
