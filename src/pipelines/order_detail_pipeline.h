#pragma once
// The order detail pipeline: every order of dataexport_order changed before the run's cut-off
// becomes one order detail on accountOrderPool, five pages of 100 orders at a time.

#include "pipelines/paged_scan.h"
#include "records/source_records.h"

namespace ao {

// The scan of the orders: dataexport_order on AnalysisDB before endTime, with the
// pipeline's log texts. No skip key: an order's filter is parsed before its key is tested.
ScanSpec<DataexportOrder> orderScanSpec();

// Scans the orders, pushes one detail per order with an order_code onto this run's
// accountOrderPool and closes that queue once every page task has ended, on every path.
void dealAllDataAccountOrder2();

}  // namespace ao
