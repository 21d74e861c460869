// The order's words: product, states, contract, signing company, pay way, salesperson. One table
// per rule; the texts are compared byte for byte.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rules/order_filter.h"
#include "rules/order_texts.h"
#include "rules/product_texts.h"
#include "rules/status_texts.h"

namespace ao {
namespace {

// A filter that does not decode fails the calling test but still yields an empty map, so the
// remaining cases run; the printed text tells which filter it was.
OrderFilter filterOf(const std::string& text) {
  Result<OrderFilter> decoded = decodeOrderFilter(text);
  EXPECT_TRUE(decoded.ok()) << text;
  return decoded.ok() ? *decoded : OrderFilter{};
}

// The match covers every byte, with no trimming, case folding or prefix rule. "Mirelon-" and
// "Mirelon-子账号2" both begin like a listed product and are still refused.
TEST(ProductTextsTest, IsMemberProductComparesWholeTexts) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Mirelon", true},          {"Mirelon-子账号", true}, {"Mirelon-补充包", true},
      {"Mirelon ", false},        {" Mirelon", false},      {"mirelon", false},
      {"Mirelon-子账号2", false}, {"Mirelon-", false},      {"", false},
  };
  for (const auto& [type, want] : cases) EXPECT_EQ(isMemberProduct(type), want) << type;
}

// A member product takes both words from the filter, level for the data spec and recordPayType for
// the vip type. Other products take them from the order's own DataSpec and VipType. The two
// sources never mix: a member order with an empty filter gives two empty texts although its data
// spec is filled and its vip type is 1.
TEST(ProductTextsTest, DataSpecAndVipTypeByProduct) {
  struct Case {
    std::string name;
    std::string productType;
    std::string filter;
    std::string dataSpec;  // the order's data_spec
    int64_t vipType;       // the order's vip_type
    std::string wantDataSpec;
    std::string wantVipType;
  };
  // The two code lists for the vip type are one apart: recordPayType runs from 1 to 4 and vip_type
  // from 0 to 3 for the same four words. So 2 means 续费 for a member product but 升级 for another
  // one. Levels go through the integer reading of the filter: "3" and 3.7 both give level 3, while
  // "3a" gives 0, which has no word.
  const std::vector<Case> cases = {
      {"member, level 6, pay type 2", "Mirelon", R"({"level":6,"recordPayType":2})", "全国-1年", 0,
       "Calvetta2.0", "续费"},
      {"trailing blank: not a member product", "Mirelon ", R"({"level":6,"recordPayType":2})",
       "全国-1年", 0, "全国-1年", "购买"},
      {"member, level as text 3", "Mirelon-子账号", R"({"level":"3"})", "全国-1年", 0, "Calvetta",
       ""},
      {"member, level 3.7", "Mirelon-补充包", R"({"level":3.7})", "全国-1年", 0, "Calvetta", ""},
      {"member, level text 3a", "Mirelon", R"({"level":"3a"})", "全国-1年", 0, "", ""},
      {"member, no keys: no fallback to the order", "Mirelon", "{}", "全国-1年", 1, "", ""},
      {"member, level 1", "Mirelon", R"({"level":1,"recordPayType":1})", "", 0, "Tessaro", "购买"},
      {"member, level 2", "Mirelon", R"({"level":2,"recordPayType":3})", "", 0, "Bronwick", "升级"},
      {"member, level 4", "Mirelon", R"({"level":4,"recordPayType":4})", "", 0, "Dorvane", "试用"},
      {"member, level 5", "Mirelon", R"({"level":5,"recordPayType":5})", "", 0, "Elstrim", ""},
      {"member, level 7", "Mirelon", R"({"level":7,"recordPayType":0})", "", 0, "Tessaro2.0", ""},
      {"member, level 8", "Mirelon", R"({"level":8,"recordPayType":-1})", "", 0, "", ""},
      {"other product, vip_type 0", "数据导出", R"({"level":1})", "全国-1年", 0, "全国-1年",
       "购买"},
      {"other product, vip_type 1", "数据导出", "{}", "", 1, "", "续费"},
      {"other product, vip_type 2", "数据导出", "{}", "", 2, "", "升级"},
      {"other product, vip_type 3", "数据导出", "{}", "", 3, "", "试用"},
      {"other product, vip_type 4", "数据导出", R"({"recordPayType":1})", "", 4, "", ""},
      {"other product, vip_type -1", "数据导出", "{}", "", -1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataexportOrder order;
    order.ProductType = c.productType;
    order.DataSpec = c.dataSpec;
    order.VipType = c.vipType;
    // Both functions get the same order and filter, so each case also shows that the product type
    // switches the two texts together.
    const OrderFilter filter = filterOf(c.filter);
    EXPECT_EQ(dataSpecText(order, filter), c.wantDataSpec);
    EXPECT_EQ(vipTypeText(order, filter), c.wantVipType);
  }
}

// RefundStatus 1 or 2 decides first and gives the finished words whatever the order status is, so
// refund 1 with order status -2 reads 已完成 and not 已取消. Refund codes outside that pair, such as 3
// and -1, leave the decision to OrderStatus. The two forms differ in wording only, and an unlisted
// order status is empty in both.
TEST(StatusTextsTest, OrderStatusInBothForms) {
  struct Case {
    int64_t refundStatus;
    int64_t orderStatus;
    std::string completed;
    std::string paid;
  };
  const std::vector<Case> cases = {
      {2, 0, "已完成", "已支付"},  {1, -2, "已完成", "已支付"},  // a refund wins
      {0, 0, "未完成", "未支付"},  {0, 1, "已完成", "已支付"},      {0, -3, "已取消", "已退款"},
      {0, -2, "已取消", "已取消"}, {0, -1, "逻辑删除", "逻辑删除"}, {0, 2, "", ""},
      {3, 1, "已完成", "已支付"},  {-1, 0, "未完成", "未支付"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "refund " << c.refundStatus << " order " << c.orderStatus);
    DataexportOrder order;
    order.RefundStatus = c.refundStatus;
    order.OrderStatus = c.orderStatus;
    EXPECT_EQ(orderStatusText(order, OrderStatusForm::kCompleted), c.completed);
    EXPECT_EQ(orderStatusText(order, OrderStatusForm::kPaid), c.paid);
  }
}

// IsBackstageOrder picks the source. With 1 the ReturnStatus code decides and the order status
// text is ignored. With 0 only the text decides: 已完成 means fully collected even when the code says
// 2, and anything else means not collected. Other flags give an empty text.
TEST(StatusTextsTest, ReturnStatusInBothForms) {
  struct Case {
    int64_t isBackstage;
    int64_t returnStatus;
    std::string orderStatus;
    std::string formA;
    std::string formB;
  };
  // The forms part only for an order with flag 0 that is not completed: form A says 未支付 where form
  // B says 未回款.
  const std::vector<Case> cases = {
      {1, 0, "已完成", "未回款", "未回款"},  // a backstage order goes by its own code
      {1, 1, "", "全额回款", "全额回款"},
      {1, 2, "未完成", "部分回款", "部分回款"},
      {1, 3, "已完成", "", ""},
      {0, 2, "已完成", "全额回款", "全额回款"},
      {0, 1, "未完成", "未支付", "未回款"},
      {0, 1, "已支付", "未支付", "未回款"},  // only the completed-form text counts
      {0, 0, "", "未支付", "未回款"},        // no order-detail row
      {2, 1, "已完成", "", ""},
      {-1, 1, "已完成", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "backstage " << c.isBackstage << " return " << c.returnStatus
                                    << " status " << c.orderStatus);
    DataexportOrder order;
    order.IsBackstageOrder = c.isBackstage;
    order.ReturnStatus = c.returnStatus;
    // The order status text is passed in rather than worked out from the order, so a caller must
    // hand over the kCompleted wording. The kPaid wording 已支付 would count as not completed.
    EXPECT_EQ(returnStatusText(order, c.orderStatus, ReturnStatusForm::kOrderDetails), c.formA);
    EXPECT_EQ(returnStatusText(order, c.orderStatus, ReturnStatusForm::kPerformanceChanges),
              c.formB);
  }
}

// Refund codes outside 0 to 2 have no word. For the backstage flag the forms treat unknown codes
// differently: the order details form says 否 for everything but 1, while the performance changes
// form says 否 only for 0 and leaves 2 and -1 empty.
TEST(StatusTextsTest, RefundStatusAndBackstageOrder) {
  const std::vector<std::pair<int64_t, std::string>> refund = {
      {0, "未退款"}, {1, "全额退款"}, {2, "部分退款"}, {3, ""}, {-1, ""}};
  for (const auto& [code, want] : refund) EXPECT_EQ(refundStatusText(code), want) << code;

  struct Backstage {
    int64_t code;
    std::string formA;
    std::string formB;
  };
  const std::vector<Backstage> backstage = {
      {1, "是", "是"}, {0, "否", "否"}, {2, "否", ""}, {-1, "否", ""}};
  for (const Backstage& c : backstage) {
    EXPECT_EQ(backstageOrderText(c.code, BackstageOrderForm::kOrderDetails), c.formA) << c.code;
    EXPECT_EQ(backstageOrderText(c.code, BackstageOrderForm::kPerformanceChanges), c.formB)
        << c.code;
  }
}

// The status code becomes a word, while the contract code and time are handed on as they are,
// whether or not the status has a word.
TEST(StatusTextsTest, ContractStatus) {
  const Instant signedAt = std::chrono::sys_days{std::chrono::year{2024} / 1 / 5};
  Contract signedContract;
  signedContract.ContractStatus = 1;
  signedContract.ContractCode = "HT-001";
  signedContract.ContractTime = signedAt;
  ContractTexts texts = contractStatusText(signedContract);
  EXPECT_EQ(texts.ContractStatus, "已签协议");
  EXPECT_EQ(texts.ContractCode, "HT-001");
  EXPECT_EQ(texts.ContractTime, signedAt);

  // No contract row: the zero record reads as not signed.
  texts = contractStatusText(Contract{});
  // Status 0 of a default record gives a real word, so an order without a contract shows 未签协议 and
  // not a blank.
  EXPECT_EQ(texts.ContractStatus, "未签协议");
  EXPECT_EQ(texts.ContractCode, "");
  EXPECT_FALSE(texts.ContractTime.has_value());

  // An unlisted status empties only the status text; the contract code must still come through.
  Contract other;
  other.ContractStatus = 2;
  other.ContractCode = "HT-002";
  texts = contractStatusText(other);
  EXPECT_EQ(texts.ContractStatus, "");
  EXPECT_EQ(texts.ContractCode, "HT-002");
}

// The code must match exactly, including case and blanks, and an unlisted code gives an empty
// text. This differs from the pay way below, where an unlisted code is shown as it stands.
TEST(OrderTextsTest, SigningSubject) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"h01", "北京Velmor信息技术有限公司"},
      {"h02", "北京Corvask信息科技股份有限公司"},
      {"h01 ", ""},
      {" h01", ""},
      {"H01", ""},
      {"h03", ""},
      {"", ""},
  };
  for (const auto& [code, want] : cases) EXPECT_EQ(signingSubjectText(code), want) << code;
}

// Listed codes share a word per channel. A code that is not in the table comes back unchanged,
// blanks included, so an unknown pay way stays visible in the output. A prefix is not enough:
// alipay starts like ali but is not translated.
TEST(OrderTextsTest, PayWay) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"wx", "微信"},
      {"wx_js", "微信"},
      {"wx_pc", "微信"},
      {"wx_app", "微信"},
      {"ali", "支付宝"},
      {"ali_pc", "支付宝"},
      {"ali_app", "支付宝"},
      {"transferAccounts", "对公转账"},
      {"WX", "WX"},  // upper case is not in the table
      {"ALI_PC", "ALI_PC"},
      {"transferaccounts", "transferaccounts"},
      {"alipay", "alipay"},
      {"wx ", "wx "},
      {"", ""},
  };
  for (const auto& [code, want] : cases) EXPECT_EQ(payWayText(code), want) << code;
}

// The placeholder name is a single dash. Forms A and B replace it with 运营, while form C keeps it;
// the department is never replaced. Only the exact text counts, so "--" stays as it is in every
// form.
TEST(OrderTextsTest, SalerInEveryForm) {
  struct Case {
    std::string name;
    int64_t id;
    std::string salerName;
    std::string salerDept;
    SalerTexts formA;
    SalerTexts formB;
    SalerTexts formC;
  };
  const std::vector<Case> cases = {
      {"found, a name",
       7,
       "张三",
       "销售一部",
       {"张三", "销售一部"},
       {"张三", "销售一部"},
       {"张三", "销售一部"}},
      {"found, the placeholder",
       7,
       "-",
       "运营部",
       {"运营", "运营部"},
       {"运营", "运营部"},
       {"-", "运营部"}},
      {"not found", 0, "", "", {"", ""}, {"", ""}, {"", ""}},
      // Form A trusts only a found record; B and C take what they are given.
      {"id 0 with texts", 0, "-", "部门", {"", ""}, {"运营", "部门"}, {"-", "部门"}},
      {"a longer dash text", 3, "--", "", {"--", ""}, {"--", ""}, {"--", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An ID of 0 stands for a record that was not found. Form A then returns two empty texts even
    // if the record carries some, whereas form B would turn the same "-" into 运营 and keep the
    // department.
    OrderSaleRecord sale;
    sale.ID = c.id;
    sale.SalerName = c.salerName;
    sale.SalerDept = c.salerDept;
    // Pairing each form with its expected texts runs all three on the same record, so a difference
    // in the result can come only from the form.
    const std::vector<std::pair<SalerForm, SalerTexts>> forms = {
        {SalerForm::kOrderDetails, c.formA},
        {SalerForm::kChangesAndReturns, c.formB},
        {SalerForm::kReturnChangesFromSales, c.formC}};
    for (const auto& [form, want] : forms) {
      const SalerTexts got = salerText(sale, form);
      EXPECT_EQ(got.SalerName, want.SalerName);
      EXPECT_EQ(got.SalerDept, want.SalerDept);
    }
  }
}

}  // namespace
}  // namespace ao
