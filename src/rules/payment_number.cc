#include "rules/payment_number.h"

#include <optional>

#include "rules/order_texts.h"

namespace ao {
namespace {

namespace log = common_utils::log;

template <class Payment>
std::string transactionIdOf(const LookupOne<Payment>& lookup, const std::string& outTradeNo,
                            const log::Message& message) {
  Result<std::optional<Payment>> payment = runLookup(lookup, outTradeNo);
  std::string error;
  if (!payment) {
    error = payment.error();
  } else if (!payment->has_value()) {
    error = kPaymentNotFound;
  } else {
    return (*payment)->TransactionID;
  }
  log::Info(message, log::Error(error), log::String("out_trade_no", outTradeNo));
  return "";
}

}  // namespace

std::string paymentNumberOf(const DataexportOrder& order, const PaymentLookups& lookups,
                            const log::Message& message) {
  if (order.OutTradeNo.empty()) return "";
  if (isWeixinPayWay(order.PayWay)) {
    return transactionIdOf(lookups.weixinPayOfTradeNo, order.OutTradeNo, message);
  }
  if (isAliPayWay(order.PayWay)) {
    return transactionIdOf(lookups.aliPayOfTradeNo, order.OutTradeNo, message);
  }
  return "";
}

}  // namespace ao
