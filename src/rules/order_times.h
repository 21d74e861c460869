#pragma once
// The times of an order that need more than a copy: the service period, whose registration
// time to look up, and the performance (sale) time.

#include <string>

#include "base/instant.h"
#include "records/source_records.h"

namespace ao {

struct VipPeriod {
  OptInstant VipStarttime;
  OptInstant VipEndtime;
};

// Start and end copied from the order, unless the start is a MySQL zero date (read as a time of
// year 1; any year up to 1000 counts as one): then neither is. An absent start still copies the
// end.
VipPeriod vipPeriod(const DataexportOrder& order);

// What an order's user_id names, by its length in bytes: nothing (empty), a position id of an
// enterprise user (1 to 20 bytes; its registration time comes from enterpriseRegisterTime) or a
// user id (21 bytes or more; from userOfUserid).
enum class UserIdKind { kNone, kPositionId, kUserId };
UserIdKind userIdKind(const std::string& userId);

// The order's sale_time; when absent, the statistics_time of the order's first effective sale
// record, which is therefore looked up only when the order has no sale_time.
bool saleTimeNeedsEffectiveRecord(const DataexportOrder& order);
OptInstant saleTimeFallback(const DataexportOrder& order, const OrderSaleRecord& firstEffective);

}  // namespace ao
