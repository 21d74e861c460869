#pragma once
// --check: what an operator wants to know after editing config.toml, without changing anything.
// One line per check on standard output, "ok" or "FAIL" first: the configuration, the next
// three ticks of the schedule (in Asia/Shanghai and in the process's local zone), the process's
// time zone (Asia/Shanghai's offset, or every cut-off is off by the difference), every database
// handle, the lock directory and the target tables.

#include <string>

namespace ao {

enum class CheckedTarget { kClickhouse, kMysql };

// Runs every check after start-up has read the configuration at `configPath`; kExitSucceeded
// when all passed, kExitFailed otherwise.
int runChecks(CheckedTarget target, const std::string& configPath);

}  // namespace ao
