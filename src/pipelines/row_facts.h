#pragma once
// What the pipelines look up for a source row, and the lines they write when a lookup fails.
// The rules compute from the facts gathered here; a failure is logged under the message of the
// pipeline that met it (the `message` argument, whose "line" is the pipeline's own call) and the
// row goes on with an empty record, as a lookup that finds nothing does, silently.
//
// Each fact that depends on the row comes with its fetch for a whole page (fetch...), which asks
// for exactly the keys the rows will ask for.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/instant.h"
#include "common_utils/log/log.h"
#include "lookups/lookup.h"
#include "lookups/named_lookups.h"
#include "lookups/page_lookups.h"
#include "records/source_records.h"
#include "rules/order_filter.h"

namespace ao {

// The record found, or the empty record: silently when there is none, after a line under
// `message` with "error" when the lookup failed.
template <class Record>
Record foundOrEmpty(Lookup<Record> found, const common_utils::log::Message& message) {
  if (!found.ok()) {
    common_utils::log::Info(message, common_utils::log::Error(found.error()));
    return Record{};
  }
  return found->has_value() ? std::move(**found) : Record{};
}

// The records found, or none after a line under `message` with "error".
template <class Record>
std::vector<Record> foundOrNone(Result<std::vector<Record>> found,
                                const common_utils::log::Message& message) {
  if (!found.ok()) {
    common_utils::log::Info(message, common_utils::log::Error(found.error()));
    return {};
  }
  return std::move(*found);
}

// The orders fetched for the codes (an empty record for a code without an order), for the fetches
// that depend on them; a code whose batch failed is left out (its rows look up their own).
std::vector<const DataexportOrder*> fetchedOrders(const PageLookups& lookups,
                                                  const PageLookups::Keys& orderCodes);

// The order's filter map, empty when the text is not a JSON object (the empty text included;
// JSON null is an empty map without a line). Order details and performance changes log the
// failure under `message` with "error"; returns and return changes also give the text
// ("data_exOrder.Filter") and the order number ("OrderCode"). A failure is the data as it is: it
// counts as a data warning of the page (PageLookups::noteDataWarning).
OrderFilter filterOf(const PageLookups& lookups, std::string_view text,
                     const common_utils::log::Message& message);
OrderFilter filterOf(const PageLookups& lookups, std::string_view text,
                     const common_utils::log::Message& message, std::string_view orderCode);

// The registration time of the order's customer (rules: userIdKind), absent when nothing is
// found. A failed enterprise query is logged as "处理用户订单表数据" with
// "查询企业用户注册时间失败" holding the user id; a failed user lookup under `message`.
OptInstant userRegtimeOf(const PageLookups& lookups, const std::string& userId,
                         const common_utils::log::Message& message);
void fetchUserRegtimes(PageLookups& lookups, const std::vector<const DataexportOrder*>& orders);

// Every return-money record of the order, when totalReceivedAmount needs them (a backstage
// order); none, and nothing looked up, for any other order.
std::vector<ReturnMoneyRecord> collectionsOf(const PageLookups& lookups,
                                             const DataexportOrder& order,
                                             const common_utils::log::Message& message);
void fetchCollections(PageLookups& lookups, const std::vector<const DataexportOrder*>& orders);

// The order's sale_time, else the statistics_time of the first effective sale record of
// `orderCode`, looked up only then.
OptInstant saleTimeOf(const PageLookups& lookups, const DataexportOrder& order,
                      const std::string& orderCode, const common_utils::log::Message& message);
// `orderCodes[i]` is what saleTimeOf is given for `orders[i]`.
void fetchSaleTimes(PageLookups& lookups, const std::vector<const DataexportOrder*>& orders,
                    const std::vector<std::string>& orderCodes);

// What an amount that stopped at the 64-bit bound is logged as.
inline constexpr std::string_view kAmountSaturated =
    "amount beyond the 64-bit range, stored at the bound";

// A row whose amounts stopped at the 64-bit bound (rules: orderAmountsSaturate,
// refundChangeSaturates) is stored as the rules built it, but said: a line under `message` with
// "error" and "order_code", counted as a data warning of the page. Nothing when `saturated` is
// false.
void noteSaturatedAmounts(const PageLookups& lookups, bool saturated, std::string_view orderCode,
                          const common_utils::log::Message& message);

// What a missing payment row is logged as: the order says it was paid through the channel, so
// a missing row is worth a line.
inline constexpr std::string_view kPaymentNotFound = "record not found";

// The transaction_id of the order's WeChat or Alipay payment (rules: paymentChannelOf); empty
// when there is no channel to ask. A failed lookup, a missing row included, is logged under
// `message` with "error" and "out_trade_no"; a missing row counts as a data warning.
std::string paymentNumberOf(const PageLookups& lookups, const DataexportOrder& order,
                            const common_utils::log::Message& message);
void fetchPaymentNumbers(PageLookups& lookups, const std::vector<const DataexportOrder*>& orders);

}  // namespace ao
