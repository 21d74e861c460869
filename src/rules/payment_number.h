#pragma once
// The payment channel's own number for an order paid online.

#include <string>
#include <string_view>

#include "common_utils/log/log.h"
#include "records/source_records.h"
#include "rules/rule_lookups.h"

namespace ao {

// What a missing payment row is logged as: the order says it was paid through the channel, so
// a missing row is worth a line.
inline constexpr std::string_view kPaymentNotFound = "record not found";

struct PaymentLookups {
  LookupOne<WeixinPay> weixinPayOfTradeNo;  // by out_trade_no
  LookupOne<AliPay> aliPayOfTradeNo;        // by out_trade_no
};

// The transaction_id of the WeChat or Alipay payment with the order's out_trade_no, chosen by
// its pay_way. Nothing is looked up for an empty out_trade_no or another pay way: empty. A
// failed lookup, a missing row included, is logged under `message` with "error" and
// "out_trade_no", and gives an empty text.
std::string paymentNumberOf(const DataexportOrder& order, const PaymentLookups& lookups,
                            const common_utils::log::Message& message);

}  // namespace ao
