#include "lookups/payment_lookups.h"

#include <string>

#include "db/init_mysql.h"

namespace ao {
namespace {

template <class Payment>
Lookup<Payment> paymentOfTradeNo(std::string_view outTradeNo, bool logged) {
  return AnalysisDB.First<Payment>(Select{.table = Payment::TableName(),
                                          .where = "out_trade_no = ? ",
                                          .params = {std::string(outTradeNo)},
                                          .orderBy = "id asc",
                                          .logged = logged});
}

}  // namespace

Lookup<WeixinPay> weixinPayOfTradeNo(std::string_view outTradeNo, bool logged) {
  return paymentOfTradeNo<WeixinPay>(outTradeNo, logged);
}

Lookup<AliPay> aliPayOfTradeNo(std::string_view outTradeNo, bool logged) {
  return paymentOfTradeNo<AliPay>(outTradeNo, logged);
}

}  // namespace ao
