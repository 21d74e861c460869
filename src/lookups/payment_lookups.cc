#include "lookups/payment_lookups.h"

#include <string>

namespace ao {
namespace {

template <class Payment>
Lookup<Payment> paymentOfTradeNo(const MysqlDB& analysis, std::string_view outTradeNo,
                                 bool logged) {
  return analysis.first<Payment>(Select{.table = Payment::TableName(),
                                        .where = "out_trade_no = ? ",
                                        .params = {std::string(outTradeNo)},
                                        .orderBy = "id asc",
                                        .logged = logged});
}

}  // namespace

Lookup<WeixinPay> weixinPayOfTradeNo(const MysqlDB& analysis, std::string_view outTradeNo,
                                     bool logged) {
  return paymentOfTradeNo<WeixinPay>(analysis, outTradeNo, logged);
}

Lookup<AliPay> aliPayOfTradeNo(const MysqlDB& analysis, std::string_view outTradeNo, bool logged) {
  return paymentOfTradeNo<AliPay>(analysis, outTradeNo, logged);
}

}  // namespace ao
