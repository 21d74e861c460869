#pragma once
// The run drivers: one per program, started by each tick of the schedule. A driver makes the
// run (its cut-off time, handles, tables and queues), announces it, empties the targets, starts
// the writer and the four producer tasks and returns; the writer ends the run.

#include <memory>

#include "app/program_options.h"
#include "flow/run_context.h"
#include "run/run_gate.h"
#include "run/run_tasks.h"

namespace ao {

// Starts one run in `tasks` and returns it, with its tasks going. `run` is the run's ticket:
// the run holds it until its end has been reported.
using RunDriver = std::shared_ptr<RunContext> (*)(RunTicket run, RunTasks& tasks,
                                                  const ProgramOptions& options);

// account_order_ck: rebuilds the ClickHouse tables.
std::shared_ptr<RunContext> dealDataForClickhouse(RunTicket run, RunTasks& tasks,
                                                  const ProgramOptions& options);

// account_order_mysql: rebuilds the MySQL detail tables (or their "_test" namesakes).
std::shared_ptr<RunContext> dealData(RunTicket run, RunTasks& tasks, const ProgramOptions& options);

}  // namespace ao
