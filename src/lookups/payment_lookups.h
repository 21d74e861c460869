#pragma once
// Lookups of an online order's payment by its merchant trade number (on AnalysisDB).

#include <string_view>

#include "db/mysql/mysql_db.h"
#include "lookups/lookup.h"
#include "records/source_records.h"

namespace ao {

// The weixin_pay row with the out_trade_no (lowest id).
Lookup<WeixinPay> weixinPayOfTradeNo(const MysqlDB& analysis, std::string_view outTradeNo,
                                     bool logged = false);

// The ali_pay row with the out_trade_no (lowest id).
Lookup<AliPay> aliPayOfTradeNo(const MysqlDB& analysis, std::string_view outTradeNo,
                               bool logged = false);

}  // namespace ao
