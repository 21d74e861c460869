#pragma once
// The words of a collection (return): channel, receiving company and how it was entered.

#include <cstdint>
#include <string>
#include <string_view>

#include "records/source_records.h"

namespace ao {

// Form A (returns from return-money records): an unknown return_type gives an empty text.
// Form B (return changes): it falls back to payWayText of the order's pay way.
enum class ReturnTypeForm { kA, kB };

// return_type 1 "微信", 2 "支付宝", 3 "对公转账"; other codes as the form says.
std::string returnTypeText(int64_t returnType, std::string_view orderPayWay, ReturnTypeForm form);

// Form A (collections entered by hand): by the receiving bank. Form B (online payments):
// always the Velmor company.
enum class ReturnSubjectForm { kA, kB };

// Form A: three banks of the Corvask company, one of the Velmor company; no bank at all means
// the Corvask company for collections before the switch of accounts at 2022-02-14 14:10:00 UTC
// (and when the time is unknown), the Velmor company from then on; any other bank empty.
std::string returnSubjectText(const ReturnMoneyRecord& record, ReturnSubjectForm form);

// "一致" when the receiving and signing companies are the same text (two empty ones too), else
// "不一致".
std::string subjectCheckText(std::string_view returnSubject, std::string_view signingSubject);

// Form A: operate_type 1 "手动回款", 2 "自动回款", others empty; the record's operate_person.
// Form B (online payments): always "自动回款" by "wiuzmo@epryf".
enum class OperateTypeForm { kA, kB };

struct OperateTexts {
  std::string OperateType;
  std::string OperatePerson;
};

OperateTexts operateTypeText(const ReturnMoneyRecord& record, OperateTypeForm form);

}  // namespace ao
