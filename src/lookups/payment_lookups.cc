/*
 * Finds payments by merchant trade number in two tables through one pair of templates, one for a
 * single number and one for many. The record type given by each public function chooses both the
 * table, through TableName(), and the type of the rows. The two templates have to keep the same
 * order by id, or a page would give a different payment than a single query.
 */
#include "lookups/payment_lookups.h"

#include <string>

namespace ao {
namespace {

// Several rows may share a trade number: of ids 7 and 12, the ascending order makes 7 the answer.
template <class Payment>
Lookup<Payment> paymentOfTradeNo(const MysqlDB& analysis, std::string_view outTradeNo,
                                 bool logged) {
  return analysis.first<Payment>(Select{.table = Payment::TableName(),
                                        .where = "out_trade_no = ? ",
                                        .params = {std::string(outTradeNo)},
                                        .orderBy = "id asc",
                                        .logged = logged});
}

// Ascending ids put the row that paymentOfTradeNo would return at the front of each key's rows.
template <class Payment>
Result<KeyedRows<Payment>> paymentsOfTradeNos(const MysqlDB& analysis,
                                              const std::vector<std::string>& outTradeNos,
                                              bool logged) {
  const std::string table = Payment::TableName();
  return selectByKeys<Payment>(
      analysis,
      {.table = table, .keyColumn = "out_trade_no", .byId = IdOrder::kAscending, .logged = logged},
      outTradeNos);
}

}  // namespace

Lookup<WeixinPay> weixinPayOfTradeNo(const MysqlDB& analysis, std::string_view outTradeNo,
                                     bool logged) {
  return paymentOfTradeNo<WeixinPay>(analysis, outTradeNo, logged);
}

Lookup<AliPay> aliPayOfTradeNo(const MysqlDB& analysis, std::string_view outTradeNo, bool logged) {
  return paymentOfTradeNo<AliPay>(analysis, outTradeNo, logged);
}

Result<KeyedRows<WeixinPay>> weixinPaysOfTradeNos(const MysqlDB& analysis,
                                                  const std::vector<std::string>& outTradeNos,
                                                  bool logged) {
  return paymentsOfTradeNos<WeixinPay>(analysis, outTradeNos, logged);
}

Result<KeyedRows<AliPay>> aliPaysOfTradeNos(const MysqlDB& analysis,
                                            const std::vector<std::string>& outTradeNos,
                                            bool logged) {
  return paymentsOfTradeNos<AliPay>(analysis, outTradeNos, logged);
}

}  // namespace ao
