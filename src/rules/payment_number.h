#pragma once
// Which payment channel holds the number of an order paid online.

#include "records/source_records.h"

namespace ao {

// By the order's pay_way: WeChat (weixin_pay) or Alipay (ali_pay). None for an empty
// out_trade_no or any other pay way: then nothing is looked up and the number stays empty.
enum class PaymentChannel { kNone, kWeixin, kAli };
PaymentChannel paymentChannelOf(const DataexportOrder& order);

}  // namespace ao
