// The payment channel of an order paid online: which payment table holds its number.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/payment_number.h"

namespace ao {
namespace {

// Two conditions must hold: the pay way is one of the listed WeChat or Alipay codes, and the trade
// number is not empty. Either one failing gives kNone.
TEST(PaymentChannelTest, ThePayWayChoosesTheChannel) {
  struct Case {
    std::string payWay;
    std::string outTradeNo;
    PaymentChannel want;
  };
  // The codes are compared whole and with case, as for the pay way's text, so WX and alipay have
  // no channel even with a trade number. A transfer has none either, although its pay way does
  // have a word.
  const std::vector<Case> cases = {
      {"wx", "T1", PaymentChannel::kWeixin},
      {"wx_js", "T1", PaymentChannel::kWeixin},
      {"wx_pc", "T1", PaymentChannel::kWeixin},
      {"wx_app", "T1", PaymentChannel::kWeixin},
      {"ali", "T2", PaymentChannel::kAli},
      {"ali_pc", "T2", PaymentChannel::kAli},
      {"ali_app", "T2", PaymentChannel::kAli},
      {"wx", "", PaymentChannel::kNone},  // no trade number: nothing asked
      {"ali_app", "", PaymentChannel::kNone},
      {"transferAccounts", "T3", PaymentChannel::kNone},
      {"alipay", "T3", PaymentChannel::kNone},
      {"WX", "T3", PaymentChannel::kNone},
      {"", "T3", PaymentChannel::kNone},
  };
  for (const Case& c : cases) {
    DataexportOrder order;
    order.PayWay = c.payWay;
    order.OutTradeNo = c.outTradeNo;
    EXPECT_EQ(paymentChannelOf(order), c.want) << c.payWay << " " << c.outTradeNo;
  }
}

}  // namespace
}  // namespace ao
