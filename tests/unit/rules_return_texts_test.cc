// The words of a collection: channel, receiving company (with the switch of accounts), subject
// check and how the collection was entered.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "rules/return_texts.h"

namespace ao {
namespace {

using namespace std::chrono_literals;

// The expected company names are spelled out here, so the test does not take them from the code it
// checks.
const std::string kVelmor = "北京Velmor信息技术有限公司";
const std::string kCorvask = "北京Corvask信息科技股份有限公司";
// The moment from which a collection without a bank name counts for the other company: 14 February
// 2022, 14:10, with no zone shift applied. The moment itself already belongs to the new side.
const Instant kSwitch = std::chrono::sys_days{std::chrono::year{2022} / 2 / 14} + 14h + 10min;

// Codes 1 to 3 have their own words and beat the pay way, so code 1 with ali still reads 微信. For
// other codes form A is empty, while form B translates the pay way: code 4 with ali_pc gives 支付宝.
TEST(ReturnTextsTest, ReturnTypeWithAndWithoutThePayWayFallback) {
  struct Case {
    int64_t returnType;
    std::string payWay;
    std::string formA;
    std::string formB;
  };
  const std::vector<Case> cases = {
      {1, "ali", "微信", "微信"},
      {2, "wx", "支付宝", "支付宝"},
      {3, "", "对公转账", "对公转账"},
      {0, "wx_app", "", "微信"},
      {0, "transferAccounts", "", "对公转账"},
      {4, "ali_pc", "", "支付宝"},
      {0, "alipay", "", "alipay"},  // unlisted pay ways pass through
      {0, "WX", "", "WX"},
      {0, "", "", ""},
      {-1, "wx", "", "微信"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.returnType << " " << c.payWay);
    EXPECT_EQ(returnTypeText(c.returnType, c.payWay, ReturnTypeForm::kReturns), c.formA);
    EXPECT_EQ(returnTypeText(c.returnType, c.payWay, ReturnTypeForm::kReturnChanges), c.formB);
  }
}

// The bank name decides first. A listed bank fixes the company whatever the time, as the cases a
// day on the wrong side of the switch show. Only an empty name falls back on the time: before the
// switch gives kCorvask, from the switch on gives kVelmor, and a missing time counts as before. A
// bank that is filled in but not listed gives an empty text and never uses the time.
TEST(ReturnTextsTest, ReturnSubjectByBankAndTime) {
  struct Case {
    std::string name;
    std::string bank;
    OptInstant returnTime;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"Corvask bank 1", "中国农业银行北京健德支行", kSwitch + 24h, kCorvask},
      {"Corvask bank 2", "广发银行北京顺义支行", std::nullopt, kCorvask},
      {"Corvask bank 3", "招商银行北三环支行", kSwitch - 24h, kCorvask},
      {"Velmor bank", "中国光大银行北京分行", kSwitch - 24h, kVelmor},
      {"no bank, a second before the switch", "", kSwitch - 1s, kCorvask},
      {"no bank, at the switch", "", kSwitch, kVelmor},
      {"no bank, a microsecond before", "", kSwitch - 1us, kCorvask},
      {"no bank, no time", "", std::nullopt, kCorvask},
      {"no bank, zero date", "", std::chrono::sys_days{std::chrono::year{1} / 1 / 1}, kCorvask},
      {"other bank", "中国工商银行", kSwitch, ""},
      {"listed bank with a blank", "招商银行北三环支行 ", kSwitch, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReturnMoneyRecord record;
    record.BankName = c.bank;
    record.ReturnTime = c.returnTime;
    EXPECT_EQ(returnSubjectText(record, ReturnSubjectForm::kReturnMoneyRecords), c.want);
    // The online payments form ignores bank and time, so the same record that gives kCorvask or
    // nothing above gives kVelmor here.
    EXPECT_EQ(returnSubjectText(record, ReturnSubjectForm::kOnlinePayments), kVelmor);
  }
}

// The check is plain equality of the two texts. Two empty subjects therefore agree, while an empty
// one against a named one does not.
TEST(ReturnTextsTest, SubjectCheck) {
  EXPECT_EQ(subjectCheckText(kVelmor, kVelmor), "一致");
  EXPECT_EQ(subjectCheckText("", ""), "一致");
  EXPECT_EQ(subjectCheckText(kVelmor, kCorvask), "不一致");
  EXPECT_EQ(subjectCheckText(kVelmor, ""), "不一致");
  EXPECT_EQ(subjectCheckText("", kCorvask), "不一致");
}

// Form A translates the record's code and keeps its operator. Form B uses nothing from the record:
// code 1, entered by hand, still reads 自动回款 there, and the operator is a fixed text.
TEST(ReturnTextsTest, OperateTypeInBothForms) {
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {1, "手动回款"}, {2, "自动回款"}, {0, ""}, {3, ""}};
  for (const auto& [code, want] : cases) {
    SCOPED_TRACE(code);
    ReturnMoneyRecord record;
    record.OperateType = code;
    record.OperatePerson = "财务小王";
    const OperateTexts formA = operateTypeText(record, OperateTypeForm::kReturnMoneyRecords);
    // An unlisted code empties the type only; the operator is still copied from the record.
    EXPECT_EQ(formA.OperateType, want);
    EXPECT_EQ(formA.OperatePerson, "财务小王");
    const OperateTexts formB = operateTypeText(record, OperateTypeForm::kOnlinePayments);
    EXPECT_EQ(formB.OperateType, "自动回款");
    EXPECT_EQ(formB.OperatePerson, "wiuzmo@epryf");
  }
}

}  // namespace
}  // namespace ao
