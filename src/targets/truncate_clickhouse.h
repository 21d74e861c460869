#pragma once
// Empties the four ClickHouse detail tables at the start of a run, before any of its tasks
// exists, so that every run writes into empty tables.

namespace ao {

// TRUNCATE TABLE <Clickhouse.DB quoted>.<table> for dwd_f_order, dwd_f_performance_change,
// dwd_f_return and dwd_f_return_change, in that order, each logged "清空成功" or "清空失败"
// with the statement under "数据表"; then "所有数据表清空完毕". A failure does not stop the
// other tables. Returns how many tables were not emptied: their old rows stay beside the run's
// new ones, so the run driver counts them as failures of the run (RunTally::failedTruncations).
//
// When ClickhouseDB has no connection pool at all, nothing can be emptied or written: prints
// and logs "获取数据库连接对象失败：" with the error and ends the process with status 1.
[[nodiscard]] int truncateClickhouse();

}  // namespace ao
