#pragma once
// The times of an order that need more than a copy: the service period, the customer's
// registration and the performance (sale) time.

#include <string>

#include "base/instant.h"
#include "common_utils/log/log.h"
#include "records/source_records.h"
#include "rules/rule_lookups.h"

namespace ao {

struct VipPeriod {
  OptInstant VipStarttime;
  OptInstant VipEndtime;
};

// Start and end copied from the order, unless the start is a MySQL zero date (read as a time of
// year 1; any year up to 1000 counts as one): then neither is. An absent start still copies the
// end.
VipPeriod vipPeriod(const DataexportOrder& order);

struct RegisterTimeLookups {
  LookupOne<RegistrationTimeRow> enterpriseRegisterTime;  // by position id
  LookupOne<DwdFUserbaseBaseinfo> userOfUserid;           // by user id
};

// The registration time of the order's customer, by the byte length of its user_id: empty,
// nothing looked up; 1 to 20 bytes, a position id of an enterprise user
// (`enterpriseRegisterTime`); 21 bytes or more, a user id (`userOfUserid`). Absent when nothing
// is found. A failed enterprise query is logged as "处理用户订单表数据" with the position id, a
// failed user query under `message` with the field "error"; both give an absent time.
OptInstant userRegisterTime(const std::string& userId, const RegisterTimeLookups& lookups,
                            const common_utils::log::Message& message);

// The order's sale_time; when absent, the statistics_time of the order's first effective sale
// record (`firstEffectiveSaleRecord` by `orderCode`), looked up only then. A failed lookup is
// logged under `message` with the field "error" and gives an absent time.
OptInstant saleTimeFallback(const OptInstant& saleTime, const std::string& orderCode,
                            const LookupOne<OrderSaleRecord>& firstEffectiveSaleRecord,
                            const common_utils::log::Message& message);

}  // namespace ao
