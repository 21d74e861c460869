#include "pipelines/row_facts.h"

#include <optional>
#include <utility>

#include "lookups/payment_lookups.h"
#include "lookups/return_lookups.h"
#include "lookups/sale_record_lookups.h"
#include "lookups/user_lookups.h"
#include "rules/amounts.h"
#include "rules/order_times.h"
#include "rules/payment_number.h"

namespace ao {
namespace {

namespace log = common_utils::log;

template <class Payment>
std::string transactionIdOf(const Lookup<Payment>& payment, const std::string& outTradeNo,
                            const log::Message& message) {
  std::string error;
  if (!payment.ok()) {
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

OrderFilter filterOf(std::string_view text, const log::Message& message) {
  Result<OrderFilter> decoded = decodeOrderFilter(text);
  if (!decoded) {
    log::Info(message, log::Error(decoded.error()));
    return {};
  }
  return std::move(decoded).value();
}

OrderFilter filterOf(std::string_view text, const log::Message& message,
                     std::string_view orderCode) {
  Result<OrderFilter> decoded = decodeOrderFilter(text);
  if (!decoded) {
    log::Info(message, log::Error(decoded.error()),
              log::String("data_exOrder.Filter", std::string(text)),
              log::String("OrderCode", std::string(orderCode)));
    return {};
  }
  return std::move(decoded).value();
}

OptInstant userRegtimeOf(const MysqlDB& velmorSubject, const std::string& userId,
                         const log::Message& message) {
  switch (userIdKind(userId)) {
    case UserIdKind::kNone:
      return std::nullopt;
    case UserIdKind::kPositionId: {
      const Lookup<RegistrationTimeRow> row = enterpriseRegisterTime(velmorSubject, userId);
      if (!row.ok()) {
        // Written at the pipeline's place, so that the line tells which pipeline met it.
        log::Info(log::Message("处理用户订单表数据", message.where),
                  log::String("查询企业用户注册时间失败", userId));
        return std::nullopt;
      }
      return row->has_value() ? (*row)->LRegistedate : std::nullopt;
    }
    case UserIdKind::kUserId:
      return foundOrEmpty(userOfUserid(velmorSubject, userId), message).LRegistedate;
  }
  return std::nullopt;
}

std::vector<ReturnMoneyRecord> collectionsOf(const MysqlDB& analysis, const DataexportOrder& order,
                                             const log::Message& message) {
  if (!totalCountsCollections(order)) return {};
  return foundOrNone(returnsOfOrder(analysis, order.OrderCode), message);
}

OptInstant saleTimeOf(const MysqlDB& velmor, const DataexportOrder& order,
                      const log::Message& message) {
  OrderSaleRecord effective;
  if (saleTimeNeedsEffectiveRecord(order)) {
    effective = foundOrEmpty(firstEffectiveSaleRecord(velmor, order.OrderCode), message);
  }
  return saleTimeFallback(order, effective);
}

std::string paymentNumberOf(const MysqlDB& analysis, const DataexportOrder& order,
                            const log::Message& message) {
  switch (paymentChannelOf(order)) {
    case PaymentChannel::kNone:
      return "";
    case PaymentChannel::kWeixin:
      return transactionIdOf(weixinPayOfTradeNo(analysis, order.OutTradeNo), order.OutTradeNo,
                             message);
    case PaymentChannel::kAli:
      return transactionIdOf(aliPayOfTradeNo(analysis, order.OutTradeNo), order.OutTradeNo,
                             message);
  }
  return "";
}

}  // namespace ao
