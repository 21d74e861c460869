#pragma once
// The seven detail pipelines, each in a file of its own, run by the producer groups
// (pipeline_groups.h).

#include "flow/run_context.h"

namespace ao {

// Orders -> order details (accountOrderPool), five pages at a time.
void allDataDataexportOrderForAccountOrder(RunContext& run);

// Sale records of state 1 and -1 -> performance changes (accountOrderChangePool).
void allDataOrderSaleRecordForAccountOrderChange(RunContext& run);
// Refunds -> performance changes, the refunded amount taken negative.
void allDataRefundRecordForAccountOrderChange(RunContext& run);

// Return-money records in force -> returns (accountReturnPool).
void allDataReturnMoneyRecordForAccountReturn(RunContext& run);
// Orders paid online -> returns.
void allDataDataexportOrderForAccountReturn(RunContext& run);

// Sale-record corrections made after the order's return -> return changes
// (accountReturnChangePool).
void allDataOrderSaleRecordForAccountReturnChange(RunContext& run);
// Refunds -> return changes.
void allDataRefundRecordForAccountReturnChange(RunContext& run);

}  // namespace ao
