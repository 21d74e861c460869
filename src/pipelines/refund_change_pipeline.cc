// allDataRefundRecordForAccountOrderChange: every refund made before the cut-off becomes one
// performance change that takes the refunded amount back, with the picture of its order.

#include <optional>

#include "lookups/order_lookups.h"
#include "lookups/sale_record_lookups.h"
#include "pipelines/detail_pipelines.h"
#include "pipelines/performance_change.h"
#include "pipelines/pipeline.h"
#include "pipelines/row_facts.h"

namespace ao {
namespace {

// Besides heading the log lines, this text is the key under which runPipeline finds the pipeline's
// counts in the tally.
constexpr std::string_view kMessage = "allDataRefundRecordForAccountOrderChange";

// All that one refund's change is built from besides the refund itself. The latest sale stands
// apart because changeOfRefund uses it for the saler texts alone.
struct RefundFacts {
  OrderSaleRecord latestSale;
  OrderChangeFacts order;
};

// In the order in which their failures are logged. The sale-record lookup is shown in the
// statement log.
RefundFacts factsOf(const RefundRecord& refund, const RunContext& run) {
  const DatabaseHandles& db = run.db;
  RefundFacts facts;
  OrderChangeFacts& order = facts.order;
  // Has to come first: the user id, the filter and the collections below are all reached through
  // this order, not through the refund.
  order.order = foundOrEmpty(orderOfCode(*db.analysis, refund.OrderCode), kMessage);
  facts.latestSale = foundOrEmpty(
      saleRecordOfOrder(*db.velmor, refund.OrderCode, SaleRecordForm::kLatest, true), kMessage);
  // Goes by the refund's order number, like the sale and contract lookups, so these three do not
  // depend on the order having been found.
  order.orderDetail =
      foundOrEmpty(orderDetailOfCode(*db.analysis, run.mysqlTables, refund.OrderCode), kMessage);
  order.contract = foundOrEmpty(
      contractOfOrder(*db.analysis, refund.OrderCode, ContractChoice::kFirstById), kMessage);
  order.userRegtime = userRegtimeOf(*db.velmorSubject, order.order.UserID, kMessage);
  order.filter = filterOf(order.order.Filter,
                          "allDataRefundRecordForAccountOrderChange, filter.json.Unmarshal");
  order.collections = collectionsOf(*db.analysis, order.order, kMessage);
  return facts;
}

}  // namespace

// The cut-off is strict: a refund timed exactly at run.endTime is left out. A refund with an empty
// OrderCode yields no change, as the lookups by order number would have nothing to go by. No fetch
// is declared, so factsOf does its lookups refund by refund.
void allDataRefundRecordForAccountOrderChange(RunContext& run) {
  ScanTexts texts = ScanTexts::sequential(std::string(kMessage), "RefundRecord 退款表 总数是");
  runPipeline(
      run,
      Pipeline<RefundRecord, DwdFAccountOrderChange>{
          .scan = {.source = {.db = run.db.analysis,
                              .table = RefundRecord::TableName(),
                              .where = "refund_time < ?",
                              .params = {run.endTime}},
                   .skipKey = &RefundRecord::OrderCode,
                   .texts = std::move(texts)},
          .detailOf = [&run](const RefundRecord& refund) -> std::optional<DwdFAccountOrderChange> {
            const RefundFacts facts = factsOf(refund, run);
            return changeOfRefund(refund, facts.latestSale, facts.order);
          },
      });
}

}  // namespace ao
