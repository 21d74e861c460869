#pragma once
// The order detail pipeline: every order of dataexport_order changed before the run's cut-off
// becomes one order detail on accountOrderPool, five pages of 100 orders at a time.

#include "flow/run_context.h"
#include "pipelines/paged_scan.h"
#include "records/source_records.h"

namespace ao {

// The log texts of the scan of the orders.
ScanTexts orderScanTexts();

// Pushes one detail per order with an order_code onto the run's accountOrderPool.
void allDataDataexportOrderForAccountOrder(RunContext& run);

}  // namespace ao
