#pragma once
// One order of the sample with everything that hangs on it.

#include <cstdint>

#include "bench/sample_rows.h"
#include "bench/sample_users.h"

namespace ao {

// The last id given in each table of the sample; a new row takes the next one.
struct SampleIds {
  int64_t saleRecord = 0;
  int64_t returnMoney = 0;
  int64_t refund = 0;
  int64_t contract = 0;
  int64_t weixinPay = 0;
  int64_t aliPay = 0;
  int64_t baseinfo = 0;
  int64_t idMapping = 0;
};

// Appends order number `index` (from 0; its id is index + 1) of customer `user`, with its sale
// records, collections, refunds, contract and payment, to `rows`. The customer's own rows are
// the caller's business.
void makeSampleOrder(uint64_t seed, int64_t index, const SampleUser& user, SampleIds& ids,
                     SampleRows& rows);

}  // namespace ao
