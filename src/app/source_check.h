#pragma once
// Before account_order_ck empties anything: whether the MySQL order-detail table that its
// performance changes read holds a whole rebuild by account_order_mysql.
//
// While a rebuild of that table holds its lock (the named lock of account_order_mysql's target),
// the run waits for it, up to Run.SourceWait. When the wait ends in vain, or the run ledger says
// the rebuild that decided what the table holds did not succeed (failed, interrupted, or killed:
// still "running" with its lock free), the run holds its performance changes back: their table is
// left as it was, and the run fails with an end-message clause naming the source table and the
// state of its last rebuild. Without a ledger one line says the source's completeness could not
// be checked, and the run goes on.

#include "flow/run_context.h"

namespace ao {

void checkOrderDetailSource(RunContext& run);

}  // namespace ao
