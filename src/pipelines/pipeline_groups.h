#pragma once
// The three group drivers: each runs its two pipelines one after the other in one task and
// then closes its queue, so that the writer learns the end of that detail.

namespace ao {

// Performance changes: from sale records, then from refunds; logs its start and end.
void dealAllDataAccountOrderChangeRecord();

// Returns: from return-money records, then from orders paid online.
void dealAllDataAccountReturn();

// Return changes: from sale records, then from refunds.
void dealAllDataAccountReturnChange();

}  // namespace ao
