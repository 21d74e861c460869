/*
 * Gathers the facts that the rules need about a row's order, and asks for them ahead for a whole
 * page. A fetch function and the reader it serves decide by the same test (userIdKind,
 * totalCountsCollections, saleTimeNeedsEffectiveRecord, paymentChannelOf), so that the keys
 * fetched are the keys the rows ask for later; change both sides together. The page's orders have
 * to be fetched first, because the other keys are chosen by looking at them. A failure doesn't
 * stop the row: it is logged and the reader returns an empty or absent value. Unusable data also
 * counts as a data warning, a failed query does not.
 */
#include "pipelines/row_facts.h"

#include <optional>
#include <utility>

#include "rules/amounts.h"
#include "rules/order_times.h"
#include "rules/payment_number.h"

namespace ao {
namespace {

namespace log = common_utils::log;

// Two levels are tested: ok() tells whether the query worked, has_value() whether it found a row.
// A template, since the two channels have different row types that share the TransactionID field.
template <class Payment>
std::string transactionIdOf(const PageLookups& lookups, const Lookup<Payment>& payment,
                            const std::string& outTradeNo, const log::Message& message) {
  std::string error;
  if (!payment.ok()) {
    error = payment.error();
  } else if (!payment->has_value()) {
    error = kPaymentNotFound;
    // A failed query says nothing about the data, so the branch above adds no warning.
    lookups.noteDataWarning();
  } else {
    return (*payment)->TransactionID;
  }
  // Reached with `error` set, as the branch that found a row has already returned.
  log::Info(message, log::Error(error), log::String("out_trade_no", outTradeNo));
  return "";
}

}  // namespace

void noteSaturatedAmounts(const PageLookups& lookups, bool saturated, std::string_view orderCode,
                          const log::Message& message) {
  if (!saturated) return;
  lookups.noteDataWarning();
  log::Info(message, log::Error(std::string(kAmountSaturated)),
            log::String("order_code", std::string(orderCode)));
}

std::vector<const DataexportOrder*> fetchedOrders(const PageLookups& lookups,
                                                  const PageLookups::Keys& orderCodes) {
  std::vector<const DataexportOrder*> orders;
  for (const std::string& code : orderCodes) {
    // A code left out makes the result shorter than orderCodes, so the two can't be paired by
    // index: if the batch of B fails, codes A, B, C give two orders, and orders[1] belongs to C.
    if (const DataexportOrder* order = lookups.fetchedFirst(kOrderOfCode, code))
      orders.push_back(order);
  }
  return orders;
}

OrderFilter filterOf(const PageLookups& lookups, std::string_view text,
                     const log::Message& message) {
  Result<OrderFilter> decoded = decodeOrderFilter(text);
  if (!decoded) {
    lookups.noteDataWarning();
    log::Info(message, log::Error(decoded.error()));
    return {};
  }
  return std::move(decoded).value();
}

OrderFilter filterOf(const PageLookups& lookups, std::string_view text, const log::Message& message,
                     std::string_view orderCode) {
  Result<OrderFilter> decoded = decodeOrderFilter(text);
  if (!decoded) {
    lookups.noteDataWarning();
    log::Info(message, log::Error(decoded.error()),
              log::String("data_exOrder.Filter", std::string(text)),
              log::String("OrderCode", std::string(orderCode)));
    return {};
  }
  return std::move(decoded).value();
}

OptInstant userRegtimeOf(const PageLookups& lookups, const std::string& userId,
                         const log::Message& message) {
  switch (userIdKind(userId)) {
    case UserIdKind::kNone:
      return std::nullopt;
    case UserIdKind::kPositionId: {
      // Handled here instead of through foundOrEmpty, because this line has its own text and
      // carries the user id in place of the error.
      const Lookup<RegistrationTimeRow> row = lookups.enterpriseRegisterTime(userId);
      if (!row.ok()) {
        // Written at the pipeline's place, so that the line tells which pipeline met it.
        log::Info(log::Message("处理用户订单表数据", message.where),
                  log::String("查询企业用户注册时间失败", userId));
        return std::nullopt;
      }
      // Absent in two cases: no row was found, or the row found holds no registration time.
      return row->has_value() ? (*row)->LRegistedate : std::nullopt;
    }
    case UserIdKind::kUserId:
      return foundOrEmpty(lookups.first(kUserOfUserid, userId), message).LRegistedate;
  }
  return std::nullopt;
}

void fetchUserRegtimes(PageLookups& lookups, const std::vector<const DataexportOrder*>& orders) {
  PageLookups::Keys positionIds;
  PageLookups::Keys userIds;
  for (const DataexportOrder* order : orders) {
    const UserIdKind kind = userIdKind(order->UserID);
    // An id of kind kNone goes into neither list, as userRegtimeOf looks nothing up for it.
    if (kind == UserIdKind::kPositionId) positionIds.push_back(order->UserID);
    if (kind == UserIdKind::kUserId) userIds.push_back(order->UserID);
  }
  lookups.fetchRegistrationTimes(positionIds);
  lookups.fetch(kUserOfUserid, userIds);
}

std::vector<ReturnMoneyRecord> collectionsOf(const PageLookups& lookups,
                                             const DataexportOrder& order,
                                             const log::Message& message) {
  // Tested before the lookup, since fetchCollections asked for no key for such an order.
  if (!totalCountsCollections(order)) return {};
  return foundOrNone(lookups.all(kReturnsOfOrder, order.OrderCode), message);
}

void fetchCollections(PageLookups& lookups, const std::vector<const DataexportOrder*>& orders) {
  PageLookups::Keys codes;
  for (const DataexportOrder* order : orders) {
    if (totalCountsCollections(*order)) codes.push_back(order->OrderCode);
  }
  lookups.fetch(kReturnsOfOrder, codes);
}

OptInstant saleTimeOf(const PageLookups& lookups, const DataexportOrder& order,
                      const std::string& orderCode, const log::Message& message) {
  OrderSaleRecord effective;
  if (saleTimeNeedsEffectiveRecord(order)) {
    // Asked for by the caller's code and not order.OrderCode: when no order was found, `order` is
    // an empty record, whose code names nothing.
    effective = foundOrEmpty(lookups.first(kFirstEffectiveSaleRecord, orderCode), message);
  }
  return saleTimeFallback(order, effective);
}

void fetchSaleTimes(PageLookups& lookups, const std::vector<const DataexportOrder*>& orders,
                    const std::vector<std::string>& orderCodes) {
  PageLookups::Keys codes;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    // The lists run in parallel, so orderCodes must be at least as long as orders; a shorter one
    // would be read past its end.
    if (saleTimeNeedsEffectiveRecord(*orders[i])) codes.push_back(orderCodes[i]);
  }
  lookups.fetch(kFirstEffectiveSaleRecord, codes);
}

std::string paymentNumberOf(const PageLookups& lookups, const DataexportOrder& order,
                            const log::Message& message) {
  switch (paymentChannelOf(order)) {
    case PaymentChannel::kNone:
      return "";
    case PaymentChannel::kWeixin:
      return transactionIdOf(lookups, lookups.first(kWeixinPayOfTradeNo, order.OutTradeNo),
                             order.OutTradeNo, message);
    case PaymentChannel::kAli:
      return transactionIdOf(lookups, lookups.first(kAliPayOfTradeNo, order.OutTradeNo),
                             order.OutTradeNo, message);
  }
  // Not reached for the channels listed above; it gives the function a result after the switch.
  return "";
}

void fetchPaymentNumbers(PageLookups& lookups, const std::vector<const DataexportOrder*>& orders) {
  PageLookups::Keys weixin;
  PageLookups::Keys ali;
  for (const DataexportOrder* order : orders) {
    const PaymentChannel channel = paymentChannelOf(*order);
    // An order's trade number goes to the list of its own channel, the same table that
    // paymentNumberOf will ask.
    if (channel == PaymentChannel::kWeixin) weixin.push_back(order->OutTradeNo);
    if (channel == PaymentChannel::kAli) ali.push_back(order->OutTradeNo);
  }
  lookups.fetch(kWeixinPayOfTradeNo, weixin);
  lookups.fetch(kAliPayOfTradeNo, ali);
}

}  // namespace ao
