// allDataOrderSaleRecordForAccountOrderChange: every sale record of state 1 or -1 changed before
// the cut-off becomes one performance change, with the picture of its order.

#include <optional>

#include "pipelines/detail_pipelines.h"
#include "pipelines/pipeline.h"
#include "pipelines/row_facts.h"
#include "rules/amounts.h"
#include "rules/performance_change.h"

namespace ao {
namespace {

// Passed to the lookups' failure lines and to the saturation line as well as to the scan, so that
// they can be traced to this pipeline.
constexpr std::string_view kMessage = "allDataOrderSaleRecordForAccountOrderChange";

// What the page's sale records will look up: first their orders, then what the orders name.
void fetchPage(const PageRows<OrderSaleRecord>& sales, PageLookups& lookups) {
  PageLookups::Keys codes;
  for (const OrderSaleRecord* sale : sales) codes.push_back(sale->Ordercode);
  // Has to precede fetchedOrders, which sees just the orders already fetched.
  lookups.fetch(kOrderOfCode, codes);
  lookups.fetch(kOrderDetailOfCode, codes);
  const std::vector<const DataexportOrder*> found = fetchedOrders(lookups, codes);
  PageLookups::Keys orderCodes;
  // The contract is fetched by the order's own code because factsOf asks for it that way. For a
  // sale record without an order both sides use the code of an empty record, so the keys still
  // agree.
  for (const DataexportOrder* order : found) orderCodes.push_back(order->OrderCode);
  lookups.fetch(kContractOfOrder, orderCodes);
  fetchUserRegtimes(lookups, found);
  fetchCollections(lookups, found);
}

// In the order in which their failures are logged.
PerformanceChangeFacts factsOf(const OrderSaleRecord& sale, const PageLookups& lookups) {
  PerformanceChangeFacts facts;
  // The order comes first, as the contract, registration time, filter and collections are taken
  // from its fields. The keys used here mirror those of fetchPage; a key changed in one place must
  // be changed in the other.
  facts.order = foundOrEmpty(lookups.first(kOrderOfCode, sale.Ordercode), kMessage);
  facts.orderDetail = foundOrEmpty(lookups.first(kOrderDetailOfCode, sale.Ordercode), kMessage);
  facts.contract = foundOrEmpty(lookups.first(kContractOfOrder, facts.order.OrderCode), kMessage);
  facts.userRegtime = userRegtimeOf(lookups, facts.order.UserID, kMessage);
  facts.filter = filterOf(lookups, facts.order.Filter,
                          "allDataOrderSaleRecordForAccountOrderChange, filter.json.Unmarshal");
  facts.collections = collectionsOf(lookups, facts.order, kMessage);
  return facts;
}

}  // namespace

// fetchPage gathers the lookups of a page, then detailOf builds the change of one sale record from
// them. Neither needs `run`, since what they read comes through `lookups`. The params stand in the
// order of the placeholders: states, then cut-off.
void allDataOrderSaleRecordForAccountOrderChange(RunContext& run) {
  ScanTexts texts = ScanTexts::sequential(std::string(kMessage), "OrderSaleRecord 总数是");
  runPipeline(
      run, Pipeline<OrderSaleRecord, DwdFAccountOrderChange>{
               .scan = {.source = {.db = run.db.velmor,
                                   .table = OrderSaleRecord::TableName(),
                                   .where = "state IN  ? AND autoUpdate < ?",
                                   .params = {ParamList{"1", "-1"}, run.endTime}},
                        .skipKey = &OrderSaleRecord::Ordercode,
                        .texts = std::move(texts)},
               .fetch = fetchPage,
               .detailOf = [](const OrderSaleRecord& sale,
                              const PageLookups& lookups) -> std::optional<DwdFAccountOrderChange> {
                 // Kept in a local because the facts are used twice, by the saturation test and by
                 // the rule that builds the change.
                 const PerformanceChangeFacts facts = factsOf(sale, lookups);
                 // This adds a log line and a warning without altering the facts, so a saturated
                 // row is still built below. It is logged with the sale record's code, which is
                 // there even when no order was found.
                 noteSaturatedAmounts(
                     lookups, orderAmountsSaturate(facts.order, facts.filter, facts.collections),
                     sale.Ordercode, kMessage);
                 return changeOfSaleRecord(sale, facts);
               },
           });
}

}  // namespace ao
