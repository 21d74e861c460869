#pragma once
// Who sold and signed, and how the customer paid.

#include <string>
#include <string_view>

#include "records/source_records.h"

namespace ao {

// The two signing companies.
inline constexpr std::string_view kVelmorCompany = "北京Velmor信息技术有限公司";
inline constexpr std::string_view kCorvaskCompany = "北京Corvask信息科技股份有限公司";

// "h01" the Velmor company, "h02" the Corvask company; anything else (blanks too) empty.
std::string signingSubjectText(std::string_view signingSubject);

// The pay way codes of the two payment channels (exact, lower case).
bool isWeixinPayWay(std::string_view payWay);
bool isAliPayWay(std::string_view payWay);

// WeChat and Alipay codes and "transferAccounts" in words; any other code, the empty one and
// other spellings ("WX") included, is returned unchanged.
std::string payWayText(std::string_view payWay);

// Form A (order details): only a found sale record (id > 0) names the salesperson.
// Form B: whatever record there is (the zero record gives two empty texts).
// Form A and B write the placeholder name "-" as "运营".
// Form C (return changes from sale records): the name and department unchanged.
enum class SalerForm { kA, kB, kC };

struct SalerTexts {
  std::string SalerName;
  std::string SalerDept;
};

SalerTexts salerText(const OrderSaleRecord& sale, SalerForm form);

}  // namespace ao
