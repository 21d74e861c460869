// allDataRefundRecordForAccountOrderChange: every refund made before the cut-off becomes one
// performance change that takes the refunded amount back, with the picture of its order.

#include <optional>

#include "pipelines/detail_pipelines.h"
#include "pipelines/pipeline.h"
#include "pipelines/row_facts.h"
#include "rules/amounts.h"
#include "rules/performance_change.h"

namespace ao {
namespace {

constexpr std::string_view kMessage = "allDataRefundRecordForAccountOrderChange";

// Filled by factsOf for one refund and read only while its change is built. The order's facts are
// kept whole so that they can be passed on as one argument.
struct RefundFacts {
  OrderSaleRecord latestSale;
  PerformanceChangeFacts order;
};

// What the page's refunds will look up: first by their order numbers, then what the orders
// name. The sale-record lookup is shown in the statement log.
void fetchPage(const PageRows<RefundRecord>& refunds, PageLookups& lookups) {
  // No code collected here is empty, because runPipeline has already dropped rows with an empty
  // skipKey: a page of 100 refunds, one of them without an order number, gives 99 codes. Two
  // refunds of one order put its number in twice.
  PageLookups::Keys codes;
  for (const RefundRecord* refund : refunds) codes.push_back(refund->OrderCode);
  lookups.fetch(kOrderOfCode, codes);
  // The flag matches the one factsOf passes when it reads this lookup back; change both together.
  lookups.fetch(kLatestSaleRecord, codes, true);
  lookups.fetch(kOrderDetailOfCode, codes);
  lookups.fetch(kContractOfOrder, codes);
  // The second round depends on the first: users and collections are found through the orders, so
  // kOrderOfCode must be fetched before this line.
  const std::vector<const DataexportOrder*> found = fetchedOrders(lookups, codes);
  fetchUserRegtimes(lookups, found);
  fetchCollections(lookups, found);
}

// In the order in which their failures are logged.
RefundFacts factsOf(const RefundRecord& refund, const PageLookups& lookups) {
  RefundFacts facts;
  PerformanceChangeFacts& order = facts.order;
  // Read before the rest because the user id, filter and collections below come from this order.
  // Each key used with first is one that fetchPage fetched for the same order numbers.
  order.order = foundOrEmpty(lookups.first(kOrderOfCode, refund.OrderCode), kMessage);
  facts.latestSale =
      foundOrEmpty(lookups.first(kLatestSaleRecord, refund.OrderCode, true), kMessage);
  order.orderDetail = foundOrEmpty(lookups.first(kOrderDetailOfCode, refund.OrderCode), kMessage);
  order.contract = foundOrEmpty(lookups.first(kContractOfOrder, refund.OrderCode), kMessage);
  order.userRegtime = userRegtimeOf(lookups, order.order.UserID, kMessage);
  order.filter = filterOf(lookups, order.order.Filter,
                          "allDataRefundRecordForAccountOrderChange, filter.json.Unmarshal");
  order.collections = collectionsOf(lookups, order.order, kMessage);
  return facts;
}

}  // namespace

// The mode stays at its sequential default, so changes reach the queue in page order, highest
// refund id first, while the lookups of later pages are already being prepared.
void allDataRefundRecordForAccountOrderChange(RunContext& run) {
  ScanTexts texts = ScanTexts::sequential(std::string(kMessage), "RefundRecord 退款表 总数是");
  runPipeline(
      run, Pipeline<RefundRecord, DwdFAccountOrderChange>{
               .scan = {.source = {.db = run.db.analysis,
                                   .table = RefundRecord::TableName(),
                                   .where = "refund_time < ?",
                                   .params = {run.endTime}},
                        .skipKey = &RefundRecord::OrderCode,
                        .texts = std::move(texts)},
               .fetch = fetchPage,
               .detailOf = [](const RefundRecord& refund,
                              const PageLookups& lookups) -> std::optional<DwdFAccountOrderChange> {
                 const RefundFacts facts = factsOf(refund, lookups);
                 const PerformanceChangeFacts& order = facts.order;
                 // Called once per refund with both tests joined, so a refund whose own amount and
                 // whose order's amounts both saturate is still reported in one call, under the
                 // refund's order number. The change is returned either way.
                 noteSaturatedAmounts(
                     lookups,
                     orderAmountsSaturate(order.order, order.filter, order.collections) ||
                         refundChangeSaturates(refund.RefundMoney),
                     refund.OrderCode, kMessage);
                 return changeOfRefund(refund, facts.latestSale, facts.order);
               },
           });
}

}  // namespace ao
