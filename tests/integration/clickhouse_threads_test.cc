// Many tasks inserting through one ClickHouse handle at once, as the writer's draining tasks do.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "db/clickhouse/clickhouse_client.h"
#include "db/clickhouse/row_binary.h"
#include "support/clickhouse_scratch.h"

namespace ao {
namespace {

TEST(ClickhouseThreadsTest, ConcurrentInsertsThroughOneHandleAllArrive) {
  const test::ScratchClickhouseDatabase scratch("ck_threads");
  const ClickhouseClient db = ClickhouseClient::open(test::clickhouseTestSettings(scratch.name()));
  ASSERT_TRUE(db.isOpen()) << db.openError();
  ASSERT_TRUE(db.exec("CREATE TABLE rows (task Int64, n Int64, note String) ENGINE = Memory").ok());

  constexpr int kTasks = 8;
  constexpr int kBatches = 20;
  constexpr int kRowsPerBatch = 5;
  std::atomic<int> failures{0};
  std::vector<std::thread> tasks;
  for (int task = 0; task < kTasks; ++task) {
    tasks.emplace_back([&, task] {
      for (int batch = 0; batch < kBatches; ++batch) {
        RowBinaryWriter out;
        for (int row = 0; row < kRowsPerBatch; ++row) {
          out.appendInt64(task);
          out.appendInt64(batch * kRowsPerBatch + row);
          out.appendString("第" + std::to_string(task) + "组");
        }
        if (!db.insertRowBinary("rows", {"task", "n", "note"}, out.data()).ok()) ++failures;
        // Reads interleave with the writes, as the pipelines' queries do.
        if (!db.query("SELECT count() FROM rows").ok()) ++failures;
      }
    });
  }
  for (std::thread& task : tasks) task.join();
  EXPECT_EQ(failures.load(), 0);

  // Every task's rows, each exactly once, with its own text.
  Result<std::string> summary = db.query(
      "SELECT count(), uniqExact(task, n), countIf(note != concat('第', toString(task), '组')) "
      "FROM rows");
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(*summary, std::to_string(kTasks * kBatches * kRowsPerBatch) + "\t" +
                          std::to_string(kTasks * kBatches * kRowsPerBatch) + "\t0\n");
  // The reads' connections were kept and reused, not opened per statement (each insert has a
  // connection of its own).
  EXPECT_LT(db.connectionsOpened(), static_cast<uint64_t>(2 * kTasks * kBatches));
}

}  // namespace
}  // namespace ao
