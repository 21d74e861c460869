// The rows the pipelines build from a source row and its facts, on plain values: the forms in
// which the kinds of change and return differ, and the rows of an order that was not found.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "rules/account_return.h"
#include "rules/performance_change.h"
#include "rules/return_change.h"

namespace ao {
namespace {

using namespace std::chrono;

// 10:00 UTC on 1 February 2024, shared as the reference time so that copied times can be compared
// exactly.
const Instant kReturned = sys_days{2024y / 2 / 1} + 10h;

// The amount travels as a JSON number and may have a fraction; the builders turn it into the whole
// number of the row's money column.
OrderFilter filterWithAmount(double amount) {
  return OrderFilter{{"originalAmount", nlohmann::json(amount)}};
}

TEST(PerformanceChangeTest, SaleRecordAndRefundOfAMissingOrder) {
  OrderSaleRecord sale;
  sale.ID = 7;
  sale.Ordercode = "DD-GONE";
  sale.SalerName = "-";
  sale.ChangeValue = -1500;
  sale.ChangeReason = "业绩红冲";
  sale.StatisticsTime = kReturned;
  const PerformanceChangeFacts none;  // no order, no detail row, no contract

  // With default facts, each status column still gets a definite text: the zero values of a
  // missing order read as unfinished, unpaid and not refunded, never as an empty string. Only the
  // order code, value, reason and time can come from the sale record itself.
  const DwdFAccountOrderChange fromSale = changeOfSaleRecord(sale, none);
  EXPECT_EQ(fromSale.OrderCode, "DD-GONE");
  // The placeholder name "-" is replaced in this kind of row.
  EXPECT_EQ(fromSale.SalerName, "运营");
  EXPECT_EQ(fromSale.ChangeValue, -1500);
  EXPECT_EQ(fromSale.SaleTime, kReturned);
  EXPECT_EQ(fromSale.OrderStatus, "未完成");
  EXPECT_EQ(fromSale.ReturnStatus, "未回款");
  EXPECT_EQ(fromSale.RefundStatus, "未退款");
  EXPECT_EQ(fromSale.VipType, "购买");
  EXPECT_EQ(fromSale.IsBackstageOrder, "否");
  EXPECT_EQ(fromSale.ContractStatus, "未签协议");
  EXPECT_EQ(fromSale.OrderSaleRecordID, 7);
  EXPECT_EQ(fromSale.RefundRecordID, 0);

  RefundRecord refund;
  refund.ID = 9;
  refund.OrderCode = "DD-GONE";
  refund.RefundMoney = 500;
  refund.RefundReason = "质量问题";
  refund.RefundTime = kReturned;
  // The same empty facts give a different order status here than in the sale row, because each
  // kind of change has its own wording for status 0. The refunded money enters with its sign
  // turned, 500 becoming -500, since a refund lowers the performance.
  const DwdFAccountOrderChange fromRefund = changeOfRefund(refund, OrderSaleRecord{}, none);
  EXPECT_EQ(fromRefund.SalerName, "");  // no sale record: no "运营"
  EXPECT_EQ(fromRefund.ChangeValue, -500);
  EXPECT_EQ(fromRefund.ChangeReason, "质量问题");
  EXPECT_EQ(fromRefund.OrderStatus, "未支付");
  EXPECT_EQ(fromRefund.OrderSaleRecordID, 0);
  EXPECT_EQ(fromRefund.RefundRecordID, 9);
}

TEST(PerformanceChangeTest, TheFormsOfTheOrderColumns) {
  struct Case {
    std::string name;
    int64_t orderStatus;
    int64_t refundStatus;
    int64_t isBackstage;
    std::string detailStatus;  // of the stored order detail
    std::string saleStatus, refundRowStatus, returnStatus, backstage;
  };
  // Columns after the name are positional: three order codes, the stored detail status, then the
  // four expected texts. A refund status of 2 makes order status 0 count as finished, where the
  // missing order above was not. "refunded" and "neither" share the stored detail status but
  // differ in return status, so that text alone does not decide it. A backstage flag of 2 is
  // neither yes nor no and gives an empty text.
  const std::vector<Case> cases = {
      {"cancelled", -3, 0, 0, "", "已取消", "已退款", "未回款", "否"},
      {"refunded", 0, 2, 0, "已完成", "已完成", "已支付", "全额回款", "否"},
      {"backstage", 1, 0, 1, "", "已完成", "已支付", "未回款", "是"},
      {"neither", 1, 0, 2, "已完成", "已完成", "已支付", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PerformanceChangeFacts facts;
    facts.order.OrderStatus = c.orderStatus;
    facts.order.RefundStatus = c.refundStatus;
    facts.order.IsBackstageOrder = c.isBackstage;
    facts.orderDetail.OrderStatus = c.detailStatus;
    // The source records are left at their defaults, so differences between the cases come from
    // the facts alone.
    EXPECT_EQ(changeOfSaleRecord(OrderSaleRecord{}, facts).OrderStatus, c.saleStatus);
    const DwdFAccountOrderChange refund = changeOfRefund(RefundRecord{}, OrderSaleRecord{}, facts);
    EXPECT_EQ(refund.OrderStatus, c.refundRowStatus);
    EXPECT_EQ(refund.ReturnStatus, c.returnStatus);
    EXPECT_EQ(refund.IsBackstageOrder, c.backstage);
  }
}

TEST(ReturnTest, PaidOrderIsAlwaysReceivedByTheVelmorCompany) {
  // The receiving company is fixed for a paid order, so the check depends on the signing subject
  // only: h01 agrees with it, while h02 and an empty subject do not.
  for (const auto& [subject, check] : std::vector<std::pair<std::string, std::string>>{
           {"h01", "一致"}, {"h02", "不一致"}, {"", "不一致"}}) {
    ReturnFacts facts;
    facts.order.ID = 42;
    facts.order.OrderCode = "DD1";
    facts.order.SigningSubject = subject;
    facts.order.PayWay = "ali_pc";
    facts.filter = filterWithAmount(19.9);
    const DwdFAccountReturn row = returnOfPaidOrder(facts);
    EXPECT_EQ(row.ReturnSubject, "北京Velmor信息技术有限公司");
    EXPECT_EQ(row.SubjectCheck, check) << subject;
    EXPECT_EQ(row.ReturnType, "支付宝");
    // The fraction is cut off, not rounded: 19.9 gives 19, not 20.
    EXPECT_EQ(row.ReturnMoney, 19);
    // A paid order has no return record behind it, so the operator and the state are constants and
    // the record ID stays 0, while the order's own ID is carried over.
    EXPECT_EQ(row.OperateType, "自动回款");
    EXPECT_EQ(row.OperatePerson, "wiuzmo@epryf");
    EXPECT_EQ(row.ReturnMoneyRecordState, 1);
    EXPECT_EQ(row.DataexportOrderID, 42);
    EXPECT_EQ(row.ReturnMoneyRecordID, 0);
  }
}

TEST(ReturnTest, ReturnMoneyRecordOfAMissingOrder) {
  ReturnMoneyRecord record;
  record.ID = 5;
  record.OrderCode = "DD-GONE";
  record.BankName = "招商银行北三环支行";
  record.ReturnType = 4;
  record.OperateType = 3;
  record.OperatePerson = "alice";
  record.State = 1;
  // The receiving company is found from the bank name, which needs no order. The return type 4 and
  // the operate type 3 both end as empty texts, and the empty signing subject counts as a
  // mismatch.
  const DwdFAccountReturn row = returnOfReturnMoneyRecord(record, ReturnFacts{});
  EXPECT_EQ(row.OrderCode, "DD-GONE");
  EXPECT_EQ(row.ReturnType, "");  // no fall-back to the pay way here
  EXPECT_EQ(row.ReturnSubject, "北京Corvask信息科技股份有限公司");
  EXPECT_EQ(row.SigningSubject, "");
  EXPECT_EQ(row.SubjectCheck, "不一致");
  EXPECT_EQ(row.RefundStatus, "未退款");
  EXPECT_EQ(row.OperateType, "");
  EXPECT_EQ(row.OperatePerson, "alice");
  EXPECT_EQ(row.ReturnMoneyRecordID, 5);
  EXPECT_EQ(row.ReturnMoneyRecordState, 1);
}

// The comparison is strict, so equal times give no row, and a missing time on either side gives
// none either: an unknown order of events is not taken as "after".
TEST(ReturnChangeTest, OnlyACorrectionKnownToComeAfterTheReturn) {
  const struct {
    const char* name;
    OptInstant created;
    OptInstant returned;
    bool row;
  } cases[] = {
      {"a second later", kReturned + 1s, kReturned, true},
      {"the same instant", kReturned, kReturned, false},
      {"before", kReturned - 1h, kReturned, false},
      {"no creation time", std::nullopt, kReturned, false},
      {"no return", kReturned, std::nullopt, false},
  };
  for (const auto& c : cases) {
    OrderSaleRecord sale;
    sale.CreateTime = c.created;
    ReturnMoneyRecord ret;
    ret.ReturnTime = c.returned;
    EXPECT_EQ(correctionAfterReturn(sale, ret), c.row) << c.name;
  }
}

// One set of facts goes through both builders. Its first return and its order deliberately
// disagree on money and company, so each expected value shows which of the two was read.
TEST(ReturnChangeTest, TheFormsOfTheTwoSources) {
  ReturnChangeFacts facts;
  facts.order.PayWay = "wx_app";
  facts.order.SigningSubject = "h02";
  facts.order.PayTime = kReturned;
  facts.filter = filterWithAmount(1990);
  facts.firstReturn.ReturnType = 0;
  facts.firstReturn.BankName = "招商银行北三环支行";
  facts.firstReturn.ReturnMoney = 700;
  facts.latestSale.SalerName = "-";

  OrderSaleRecord sale;
  sale.SalerName = "-";
  sale.ChangeValue = -20;
  // The sale row describes the first return: its money is 700, and its bank leads to the company
  // that h02 stands for, so the check agrees. A return type of 0 falls back to the order's pay
  // way.
  const DwdFAccountReturnChange fromSale = returnChangeOfSaleRecord(sale, facts);
  EXPECT_EQ(fromSale.SalerName, "-");  // unchanged here
  EXPECT_EQ(fromSale.ReturnType, "微信");
  EXPECT_EQ(fromSale.ReturnMoney, 700);
  EXPECT_EQ(fromSale.ReturnSubject, "北京Corvask信息科技股份有限公司");
  EXPECT_EQ(fromSale.SubjectCheck, "一致");

  RefundRecord refund;
  refund.RefundMoney = -300;
  refund.RefundReasonType = "全额退款";
  // The refund row takes the order's payment instead: its pay time, the filter's 1990 and the
  // fixed company of paid orders, which h02 does not match. The name comes from the latest sale
  // with "-" replaced, and the value changes sign, -300 becoming 300. With no refund reason set,
  // the reason type fills the column.
  const DwdFAccountReturnChange fromRefund = returnChangeOfRefund(refund, facts);
  EXPECT_EQ(fromRefund.SalerName, "运营");
  EXPECT_EQ(fromRefund.ChangeValue, 300);
  EXPECT_EQ(fromRefund.ChangeReason, "全额退款");
  EXPECT_EQ(fromRefund.ReturnTime, kReturned);
  EXPECT_EQ(fromRefund.ReturnMoney, 1990);
  EXPECT_EQ(fromRefund.ReturnSubject, "北京Velmor信息技术有限公司");
  EXPECT_EQ(fromRefund.SubjectCheck, "不一致");
  EXPECT_EQ(fromRefund.BankName, "");
}

}  // namespace
}  // namespace ao
