#pragma once
// The order detail pipeline (allDataDataexportOrderForAccountOrder, detail_pipelines.h): every
// order of dataexport_order changed before the run's cut-off becomes one order detail on
// accountOrderPool, five pages of 100 orders at a time.

#include "pipelines/paged_scan.h"
#include "records/source_records.h"

namespace ao {

// The log texts of the scan of the orders.
ScanTexts orderScanTexts();

}  // namespace ao
