/*
 * Builds order details from the scanned orders in two steps: a fetch collects the keys of a page's
 * orders and loads their lookups together, then each order's detail is made from those loaded
 * results. The two steps must agree, so a lookup added to the facts also needs its keys in the
 * page's fetch. A detail depends only on its own order and the page's lookups, with no state kept
 * between orders.
 */
#include "pipelines/order_detail_pipeline.h"

#include <optional>

#include "pipelines/detail_pipelines.h"
#include "pipelines/pipeline.h"
#include "pipelines/row_facts.h"
#include "rules/amounts.h"
#include "rules/order_detail.h"

namespace ao {
namespace {

constexpr std::string_view kMessage = "dealAllDataAccountOrder";

// What the page's orders will look up.
void fetchPage(const PageRows<DataexportOrder>& orders, PageLookups& lookups) {
  PageLookups::Keys codes;
  PageLookups::Keys backstage;
  for (const DataexportOrder* order : orders) {
    codes.push_back(order->OrderCode);
    // Only these orders read their first paid return later, so the other codes are not asked for.
    if (order->IsBackstageOrder == 1) backstage.push_back(order->OrderCode);
  }
  lookups.fetch(kEarliestSaleRecord, codes);
  fetchUserRegtimes(lookups, orders);
  lookups.fetch(kFirstPaidReturn, backstage);
  fetchCollections(lookups, orders);
  lookups.fetch(kContractOfOrder, codes);
}

// The order's lookups, in the order in which their failures are logged.
OrderDetailFacts factsOf(const DataexportOrder& order, OrderFilter filter,
                         const PageLookups& lookups) {
  OrderDetailFacts facts;
  facts.filter = std::move(filter);
  facts.earliestSale = foundOrEmpty(lookups.first(kEarliestSaleRecord, order.OrderCode), kMessage);
  facts.userRegtime = userRegtimeOf(lookups, order.UserID, kMessage);
  // Same test as in fetchPage, which requested this lookup for no other orders; theirs keeps its
  // default time.
  if (order.IsBackstageOrder == 1) {
    facts.firstPaidReturnTime =
        foundOrEmpty(lookups.first(kFirstPaidReturn, order.OrderCode), kMessage).ReturnTime;
  }
  facts.collections = collectionsOf(lookups, order, kMessage);
  facts.contract = foundOrEmpty(lookups.first(kContractOfOrder, order.OrderCode), kMessage);
  return facts;
}

}  // namespace

ScanTexts orderScanTexts() {
  ScanTexts texts;
  texts.message = kMessage;
  texts.countKey = "总数是";
  texts.pageMessage = "dealAllDataAccountOrder ";
  texts.pageKey = "current page";
  texts.endMessage = "dealAllDataAccountOrder 迭代结束";
  texts.endKey = "数据总量";
  // With this text unset, logRowFailure would write nothing about a row that cannot be read.
  texts.rowFailure = "dealAllDataAccountOrder,ScanRows err ";
  texts.pageFailure = "dealAllDataAccountOrder, Rows Error";
  texts.panicMessage = "dealAllDataAccountOrder2 Panic recovered";
  texts.closing = "dealAllDataAccountOrder2 over";
  return texts;
}

void allDataDataexportOrderForAccountOrder(RunContext& run) {
  // Each page after the first is read with "(autoUpdate < ?) AND id < ?", its id bound after
  // endTime, so the parameters here must keep the order of their placeholders.
  runPipeline(
      run, Pipeline<DataexportOrder, DwdFAccountOrder>{
               // No skip key: an order's filter is parsed before its key is tested.
               .scan = {.source = {.db = run.db.analysis,
                                   .table = DataexportOrder::TableName(),
                                   .where = "autoUpdate < ?",
                                   .params = {run.endTime}},
                        .texts = orderScanTexts()},
               .mode = ScanMode::kConcurrent,
               .fetch =
                   [](const PageRows<DataexportOrder>& orders, PageLookups& lookups) {
                     // Orders without a code ask for nothing here, as detailOf returns before it
                     // gathers facts for them.
                     PageRows<DataexportOrder> keyed;
                     for (const DataexportOrder* order : orders) {
                       if (!order->OrderCode.empty()) keyed.push_back(order);
                     }
                     fetchPage(keyed, lookups);
                   },
               .detailOf = [](const DataexportOrder& order,
                              const PageLookups& lookups) -> std::optional<DwdFAccountOrder> {
                 // The filter is parsed, and its failure logged, before the key test.
                 OrderFilter filter = filterOf(lookups, order.Filter,
                                               "dealAllDataAccountOrder, filter.json.Unmarshal");
                 if (order.OrderCode.empty()) return std::nullopt;
                 // The filter is moved into the facts, so the lines below must read facts.filter
                 // and no longer `filter`.
                 const OrderDetailFacts facts = factsOf(order, std::move(filter), lookups);
                 // Uses the very facts the detail is built from; its outcome does not hold the
                 // detail back.
                 noteSaturatedAmounts(lookups,
                                      orderAmountsSaturate(order, facts.filter, facts.collections),
                                      order.OrderCode, kMessage);
                 return orderDetailOf(order, facts);
               },
           });
}

}  // namespace ao
