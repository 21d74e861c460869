#pragma once
// The words of a collection (return): channel, receiving company and how it was entered.

#include <cstdint>
#include <string>
#include <string_view>

#include "records/source_records.h"

namespace ao {

enum class ReturnTypeForm {
  kReturns,        // returns from return-money records: an unknown return_type gives an empty text
  kReturnChanges,  // return changes: it falls back to payWayText of the order's pay way
};

// return_type 1 "微信", 2 "支付宝", 3 "对公转账"; other codes as the form says.
std::string returnTypeText(int64_t returnType, std::string_view orderPayWay, ReturnTypeForm form);

enum class ReturnSubjectForm {
  kReturnMoneyRecords,  // rows of a return-money record: by the receiving bank
  kOnlinePayments,      // rows of an online payment or a refund: always the Velmor company
};

// By bank: three banks of the Corvask company, one of the Velmor company; no bank at all means
// the Corvask company for collections before the switch of accounts at 2022-02-14 14:10:00 UTC
// (and when the time is unknown), the Velmor company from then on; any other bank empty.
std::string returnSubjectText(const ReturnMoneyRecord& record, ReturnSubjectForm form);

// "一致" when the receiving and signing companies are the same text (two empty ones too), else
// "不一致".
std::string subjectCheckText(std::string_view returnSubject, std::string_view signingSubject);

enum class OperateTypeForm {
  // Rows of a return-money record: operate_type 1 "手动回款", 2 "自动回款", others empty; the
  // record's operate_person.
  kReturnMoneyRecords,
  // Rows of an online payment or a refund: always "自动回款" by "wiuzmo@epryf".
  kOnlinePayments,
};

struct OperateTexts {
  std::string OperateType;
  std::string OperatePerson;
};

OperateTexts operateTypeText(const ReturnMoneyRecord& record, OperateTypeForm form);

}  // namespace ao
