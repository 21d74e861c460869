#pragma once
// The run drivers: one per program, started by each tick of the schedule.

#include "run/run_gate.h"

namespace ao {

// account_order_ck: rebuilds the ClickHouse tables.
void dealDataForClickhouse(RunTicket run);

// account_order_mysql: rebuilds the MySQL detail tables.
void dealData(RunTicket run);

}  // namespace ao
