#pragma once
// The run drivers: one per program, started by each tick of the schedule. A driver sets the
// run's cut-off time, announces the run, empties the targets, creates the queues, starts the
// writer and the producers and returns; the writer ends the run.

#include "run/run_gate.h"

namespace ao {

// account_order_ck: rebuilds the ClickHouse tables.
void dealDataForClickhouse(RunTicket run);

// account_order_mysql: so far only the steps up to the queues; its writer is not built yet.
void dealData(RunTicket run);

// Waits until every task of the runs started so far has ended.
void waitForRunTasks();

}  // namespace ao
