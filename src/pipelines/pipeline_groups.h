#pragma once
// The four producer tasks of a run. Each runs its pipelines one after the other and then closes
// its queue, so that the writer learns the end of that detail kind.

#include "flow/run_context.h"

namespace ao {

// Order details, five pages at a time.
void dealAllDataAccountOrder2(RunContext& run);

// Performance changes: from sale records, then from refunds; logs its start and end.
void dealAllDataAccountOrderChangeRecord(RunContext& run);

// Returns: from return-money records, then from orders paid online.
void dealAllDataAccountReturn(RunContext& run);

// Return changes: from sale records, then from refunds.
void dealAllDataAccountReturnChange(RunContext& run);

}  // namespace ao
