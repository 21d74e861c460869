#pragma once
// The run drivers: one per program, started by each tick of the schedule. Both are the same
// driver over what sets the program apart (its target: the lock on its tables, its texts, its
// truncation and writer). A driver makes the run (its cut-off time, handles, tables and queues),
// announces it, empties the targets, starts the writer and the four producer tasks and returns;
// the writer ends the run. A third target is one folder in src/targets/ and one more such
// description in run_driver.cc.

#include <filesystem>
#include <memory>

#include "app/program_options.h"
#include "base/result.h"
#include "flow/run_context.h"
#include "run/run_gate.h"
#include "run/run_tasks.h"
#include "targets/clickhouse/clickhouse_target.h"

namespace ao {

// Starts one run in `tasks` and returns it, with its tasks going. `run` is the run's ticket:
// the run holds it until its end has been reported, and with it the lock of its target tables
// (run/run_lock.h). No run, logged, when the lock cannot be had: refused (kRefused) when another
// process holds it, failed when the lock file cannot be opened.
using StartedRun = Result<std::shared_ptr<RunContext>>;
using RunDriver = StartedRun (*)(RunTicket run, RunTasks& tasks, const ProgramOptions& options);

// account_order_ck: rebuilds the ClickHouse tables.
StartedRun dealDataForClickhouse(RunTicket run, RunTasks& tasks, const ProgramOptions& options);

// account_order_mysql: rebuilds the MySQL detail tables (or their "_test" namesakes).
StartedRun dealData(RunTicket run, RunTasks& tasks, const ProgramOptions& options);

// The MySQL detail tables of the runs: plain or "_test" (Mysql.Test).
MysqlTableSet mysqlTableSet();

// What the configuration asks of the ClickHouse target (Run.AllOrNothing, Clickhouse.Cluster).
ClickhouseTargetOptions clickhouseTargetOptions();

// The lock files of the two targets, as the configuration names them.
std::filesystem::path clickhouseRunLock();
std::filesystem::path mysqlRunLock();

}  // namespace ao
