#pragma once
// Lookups of an online order's payment by its merchant trade number (on AnalysisDB).

#include <string_view>

#include "db/mysql/mysql_db.h"
#include "lookups/keyed_select.h"
#include "lookups/lookup.h"
#include "records/source_records.h"

namespace ao {

// The weixin_pay row with the out_trade_no (lowest id).
Lookup<WeixinPay> weixinPayOfTradeNo(const MysqlDB& analysis, std::string_view outTradeNo,
                                     bool logged = false);

// The ali_pay row with the out_trade_no (lowest id).
Lookup<AliPay> aliPayOfTradeNo(const MysqlDB& analysis, std::string_view outTradeNo,
                               bool logged = false);

// The same for many trade numbers in one statement each, lowest id first.
Result<KeyedRows<WeixinPay>> weixinPaysOfTradeNos(const MysqlDB& analysis,
                                                  const std::vector<std::string>& outTradeNos,
                                                  bool logged = false);
Result<KeyedRows<AliPay>> aliPaysOfTradeNos(const MysqlDB& analysis,
                                            const std::vector<std::string>& outTradeNos,
                                            bool logged = false);

}  // namespace ao
