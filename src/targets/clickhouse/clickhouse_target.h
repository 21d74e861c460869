#pragma once
// The ClickHouse target of account_order_ck: the four tables dwd_f_order,
// dwd_f_performance_change, dwd_f_return and dwd_f_return_change in the database Clickhouse.DB.

#include "db/clickhouse/clickhouse_client.h"
#include "flow/run_context.h"
#include "targets/clickhouse/clickhouse_sink.h"
#include "targets/writer.h"

namespace ao {

class ClickhouseTarget {
 public:
  // The tables are those of the handle's database (Clickhouse.DB).
  explicit ClickhouseTarget(const ClickhouseClient& db) : db_(db) {}

  static const TargetTexts texts;

  template <class Detail>
  ClickhouseSink<Detail> sinkFor() const {
    return ClickhouseSink<Detail>(db_);
  }

  // TRUNCATE TABLE <Clickhouse.DB>.<table> for the four tables, in the order of the kinds, each
  // logged "清空成功" or "清空失败" with the statement under "数据表"; then
  // "所有数据表清空完毕". A failure does not stop the other tables. Returns how many tables
  // were not emptied: their old rows stay beside the run's new ones, a failure of the run.
  int truncate() const;

 private:
  const ClickhouseClient& db_;
};

// The run's truncation step in account_order_ck.
[[nodiscard]] int truncateClickhouse(const RunContext& run);

// The writer task of account_order_ck: drains the run's four queues into the ClickHouse tables,
// then reports the run's end: "All clickhouse data has been processed and saved successfully."
// and "Clickhouse 订单回款数据处理完毕" when the run lost nothing, otherwise the failure forms
// with the counts.
void saveDataClickhouse(RunContext& run);

}  // namespace ao
