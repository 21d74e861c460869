#include "rules/return_texts.h"

#include <chrono>

#include "rules/order_texts.h"

namespace ao {
namespace {

// Collections without a bank name went to the Corvask company's account until this instant,
// to the Velmor company's afterwards (22:10 in Beijing). Times from the database are instants
// already (read in the process's zone), so the comparison does not depend on any zone.
constexpr Instant kBankSwitch = std::chrono::sys_days{std::chrono::year{2022} / 2 / 14} +
                                std::chrono::hours{14} + std::chrono::minutes{10};

}  // namespace

std::string returnTypeText(int64_t returnType, std::string_view orderPayWay, ReturnTypeForm form) {
  switch (returnType) {
    case 1:
      return "微信";
    case 2:
      return "支付宝";
    case 3:
      return "对公转账";
    default:
      return form == ReturnTypeForm::kReturnChanges ? payWayText(orderPayWay) : "";
  }
}

std::string returnSubjectText(const ReturnMoneyRecord& record, ReturnSubjectForm form) {
  if (form == ReturnSubjectForm::kOnlinePayments) return std::string(kVelmorCompany);
  const std::string& bank = record.BankName;
  if (bank == "中国农业银行北京健德支行" || bank == "广发银行北京顺义支行" ||
      bank == "招商银行北三环支行") {
    return std::string(kCorvaskCompany);
  }
  if (bank == "中国光大银行北京分行") return std::string(kVelmorCompany);
  if (bank.empty()) {
    const bool beforeSwitch = !record.ReturnTime || *record.ReturnTime < kBankSwitch;
    return std::string(beforeSwitch ? kCorvaskCompany : kVelmorCompany);
  }
  return "";
}

std::string subjectCheckText(std::string_view returnSubject, std::string_view signingSubject) {
  return returnSubject == signingSubject ? "一致" : "不一致";
}

OperateTexts operateTypeText(const ReturnMoneyRecord& record, OperateTypeForm form) {
  if (form == OperateTypeForm::kOnlinePayments) {
    return {.OperateType = "自动回款", .OperatePerson = "wiuzmo@epryf"};
  }
  OperateTexts texts{.OperateType = "", .OperatePerson = record.OperatePerson};
  if (record.OperateType == 1) texts.OperateType = "手动回款";
  if (record.OperateType == 2) texts.OperateType = "自动回款";
  return texts;
}

}  // namespace ao
