#pragma once
// The writer of account_order_ck: the task that ends a run.

#include "run/run_gate.h"

namespace ao {

// Drains the run's four queues into dwd_f_order, dwd_f_performance_change, dwd_f_return and
// dwd_f_return_change, one draining task per queue, in batches of 100 rows. When all four have
// ended: "All clickhouse data has been processed and saved successfully." and the end message
// "Clickhouse 订单回款数据处理完毕" if the run lost nothing, otherwise a final line and an end
// message that give the failures; then the run summary. Finishes `run` last.
void saveDataClickhouse(RunTicket run = RunTicket());

}  // namespace ao
