#pragma once
// --check: what an operator wants to know after editing config.toml, without changing anything.
// One line per check on standard output, "ok" or "FAIL" first: the configuration, the next
// three ticks of the schedule (in Asia/Shanghai and in the process's local zone), the process's
// time zone (Asia/Shanghai's offset, or every cut-off is off by the difference), every database
// handle, the lock directory and the target tables.

#include <string>

#include "base/result.h"
#include "targets/table_check.h"

namespace ao {

// What the checks found of a program's target.
struct TargetCheck {
  // The target's own handle, where the MySQL handles' lines do not cover it (empty: none), and
  // whether it was reached; its tables are checked only then.
  std::string handle{};
  Status reached{};
  TableChecks tables{};
};

// What the checks ask of a program's target. One per target.
struct CheckedTarget {
  // Whether a run reads the order details an earlier run stored (account_order_ck does;
  // account_order_mysql rewrites them and checks them as its target).
  bool readsStoredOrderDetails;
  // Opens the target's handle if it has its own and checks its tables, once the MySQL handles
  // are open.
  TargetCheck (*check)();
  // Whether the configuration's settings for the target can be served at all: the program does
  // not start, and the checks fail, when they cannot.
  Status (*settingsFit)();
};

extern const CheckedTarget kClickhouseChecked;
extern const CheckedTarget kMysqlChecked;

// Runs every check after start-up has read the configuration at `configPath`; kExitSucceeded
// when all passed, kExitFailed otherwise.
int runChecks(const CheckedTarget& target, const std::string& configPath);

}  // namespace ao
