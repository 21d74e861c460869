// allDataDataexportOrderForAccountReturn: every order paid online (order_status 1,
// is_backstage_order 0, but for transfers of the Fenwold product) changed before the cut-off
// becomes one return: the payment is the return.

#include <optional>

#include "pipelines/detail_pipelines.h"
#include "pipelines/pipeline.h"
#include "pipelines/row_facts.h"
#include "rules/account_return.h"

namespace ao {
namespace {

constexpr std::string_view kMessage = "allDataDataexportOrderForAccountReturn";

// What the page's orders will look up.
void fetchPage(const PageRows<DataexportOrder>& orders, PageLookups& lookups) {
  PageLookups::Keys codes;
  for (const DataexportOrder* order : orders) codes.push_back(order->OrderCode);
  lookups.fetch(kEarliestSaleRecordTightSql, codes);
  fetchSaleTimes(lookups, orders, codes);
  fetchPaymentNumbers(lookups, orders);
}

// In the order in which their failures are logged.
ReturnFacts factsOf(const DataexportOrder& order, const PageLookups& lookups) {
  ReturnFacts facts;
  facts.order = order;
  facts.earliestSale =
      foundOrEmpty(lookups.first(kEarliestSaleRecordTightSql, order.OrderCode), kMessage);
  facts.filter =
      filterOf(lookups, order.Filter,
               "allDataDataexportOrderForAccountReturn, filter.json.Unmarshal", order.OrderCode);
  facts.saleTime = saleTimeOf(lookups, order, order.OrderCode, kMessage);
  facts.paymentNumber = paymentNumberOf(lookups, order, kMessage);
  return facts;
}

}  // namespace

void allDataDataexportOrderForAccountReturn(RunContext& run) {
  // One key: full-width commas, a line feed and a tab, and right single quotation marks.
  ScanTexts texts = ScanTexts::sequential(
      std::string(kMessage),
      "dataexport_order 订单表 ，order_status=1 and is_backstage_order=0 ，\n"
      "\t并排除pay_way=’transferAccounts’ and product_type=’Fenwold’，总数是");
  runPipeline(
      run, Pipeline<DataexportOrder, DwdFAccountReturn>{
               .scan = {.source = {.db = run.db.analysis,
                                   .table = DataexportOrder::TableName(),
                                   // <=>: an order without a pay way or product type
                                   // is no transfer of that product, rather than unknown.
                                   .where = "order_status =? AND is_backstage_order =? AND "
                                            "NOT (pay_way <=> ? AND product_type <=> ?) AND "
                                            "autoUpdate < ?",
                                   .params = {int64_t{1}, int64_t{0}, "transferAccounts", "Fenwold",
                                              run.endTime}},
                        .skipKey = &DataexportOrder::OrderCode,
                        .texts = std::move(texts)},
               .fetch = fetchPage,
               .detailOf = [](const DataexportOrder& order,
                              const PageLookups& lookups) -> std::optional<DwdFAccountReturn> {
                 return returnOfPaidOrder(factsOf(order, lookups));
               },
           });
}

}  // namespace ao
