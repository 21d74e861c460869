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

// Which pipelines apply which form:
enum class SalerForm {
  // Order details: only a found sale record (id > 0) names the salesperson; "-" is "运营".
  kOrderDetails,
  // Performance changes, returns, return changes from refunds: whatever record there is (the
  // zero record gives two empty texts); "-" is "运营".
  kChangesAndReturns,
  // Return changes from sale records: the name and department unchanged.
  kReturnChangesFromSales,
};

struct SalerTexts {
  std::string SalerName;
  std::string SalerDept;
};

SalerTexts salerText(const OrderSaleRecord& sale, SalerForm form);

}  // namespace ao
