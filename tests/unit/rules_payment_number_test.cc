// The payment number: which channel is asked, and what is logged when it has no answer.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rules/payment_number.h"
#include "support/captured_json_log.h"

namespace ao {
namespace {

using testing::CapturedJsonLog;

struct Channels {
  Result<std::optional<WeixinPay>> weixin = std::optional<WeixinPay>();
  Result<std::optional<AliPay>> ali = std::optional<AliPay>();
  std::vector<std::string> asked;

  PaymentLookups lookups() {
    return PaymentLookups{
        .weixinPayOfTradeNo =
            [this](const std::string& tradeNo) {
              asked.push_back("weixin " + tradeNo);
              return weixin;
            },
        .aliPayOfTradeNo =
            [this](const std::string& tradeNo) {
              asked.push_back("ali " + tradeNo);
              return ali;
            },
    };
  }
};

TEST(PaymentNumberTest, ThePayWayChoosesTheChannel) {
  struct Case {
    std::string payWay;
    std::string outTradeNo;
    std::string want;
    std::vector<std::string> asked;
  };
  const std::vector<Case> cases = {
      {"wx", "T1", "4200001", {"weixin T1"}},
      {"wx_js", "T1", "4200001", {"weixin T1"}},
      {"wx_pc", "T1", "4200001", {"weixin T1"}},
      {"wx_app", "T1", "4200001", {"weixin T1"}},
      {"ali", "T2", "2024030122", {"ali T2"}},
      {"ali_pc", "T2", "2024030122", {"ali T2"}},
      {"ali_app", "T2", "2024030122", {"ali T2"}},
      {"wx", "", "", {}},  // no trade number: nothing asked
      {"ali_app", "", "", {}},
      {"transferAccounts", "T3", "", {}},
      {"alipay", "T3", "", {}},
      {"WX", "T3", "", {}},
      {"", "T3", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payWay + " " + c.outTradeNo);
    CapturedJsonLog log;
    Channels channels;
    WeixinPay weixin;
    weixin.TransactionID = "4200001";
    channels.weixin = std::optional(weixin);
    AliPay ali;
    ali.TransactionID = "2024030122";
    channels.ali = std::optional(ali);
    DataexportOrder order;
    order.PayWay = c.payWay;
    order.OutTradeNo = c.outTradeNo;
    EXPECT_EQ(paymentNumberOf(order, channels.lookups(), "allDataDataexportOrderForAccountReturn"),
              c.want);
    EXPECT_EQ(channels.asked, c.asked);
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST(PaymentNumberTest, MissingRowsAndFailuresAreLogged) {
  struct Case {
    std::string name;
    std::string payWay;
    Result<std::optional<WeixinPay>> weixin;
    Result<std::optional<AliPay>> ali;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"no weixin row", "wx_js", std::optional<WeixinPay>(), std::optional<AliPay>(),
       "record not found"},
      {"no ali row", "ali_app", std::optional<WeixinPay>(), std::optional<AliPay>(),
       "record not found"},
      {"failed query", "ali", std::optional<WeixinPay>(), Error{"driver: bad connection"},
       "driver: bad connection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedJsonLog log;
    Channels channels;
    channels.weixin = c.weixin;
    channels.ali = c.ali;
    DataexportOrder order;
    order.PayWay = c.payWay;
    order.OutTradeNo = "T9";
    EXPECT_EQ(
        paymentNumberOf(order, channels.lookups(), "allDataRefundRecordForAccountReturnChange"),
        "");
    ASSERT_EQ(log.lines().size(), 1u);
    const auto& line = log.lines()[0];
    EXPECT_EQ(CapturedJsonLog::keysAfterLine(line),
              (std::vector<std::string>{"msg", "error", "out_trade_no"}));
    EXPECT_EQ(line["msg"], "allDataRefundRecordForAccountReturnChange");
    EXPECT_EQ(line["error"], c.error);
    EXPECT_EQ(line["out_trade_no"], "T9");
  }
}

TEST(PaymentNumberTest, AnUnsetLookupIsAFailureNotACrash) {
  CapturedJsonLog log;
  DataexportOrder order;
  order.PayWay = "wx";
  order.OutTradeNo = "T9";
  EXPECT_EQ(paymentNumberOf(order, PaymentLookups{}, "m"), "");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0]["error"], "lookup not set");
}

}  // namespace
}  // namespace ao
