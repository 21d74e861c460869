// allDataOrderSaleRecordForAccountOrderChange: every sale record of state 1 or -1 changed before
// the cut-off becomes one performance change, with the picture of its order.

#include <optional>

#include "lookups/order_lookups.h"
#include "pipelines/detail_pipelines.h"
#include "pipelines/performance_change.h"
#include "pipelines/pipeline.h"
#include "pipelines/row_facts.h"

namespace ao {
namespace {

// Heads the scan's texts and the lines of failed lookups; a filter that can't be decoded is logged
// under its own longer message.
constexpr std::string_view kMessage = "allDataOrderSaleRecordForAccountOrderChange";

// In the order in which their failures are logged.
OrderChangeFacts factsOf(const OrderSaleRecord& sale, const RunContext& run) {
  const DatabaseHandles& db = run.db;
  OrderChangeFacts facts;
  // Must come first: the contract, the registration time, the filter and the collections below all
  // start from this order. If none is found, they work from an empty record.
  facts.order = foundOrEmpty(orderOfCode(*db.analysis, sale.Ordercode), kMessage);
  facts.orderDetail =
      foundOrEmpty(orderDetailOfCode(*db.analysis, run.mysqlTables, sale.Ordercode), kMessage);
  // Looked up by the order's own code, not by sale.Ordercode as the two lookups above are.
  facts.contract = foundOrEmpty(
      contractOfOrder(*db.analysis, facts.order.OrderCode, ContractChoice::kFirstById), kMessage);
  facts.userRegtime = userRegtimeOf(*db.velmorSubject, facts.order.UserID, kMessage);
  facts.filter = filterOf(facts.order.Filter,
                          "allDataOrderSaleRecordForAccountOrderChange, filter.json.Unmarshal");
  facts.collections = collectionsOf(*db.analysis, facts.order, kMessage);
  return facts;
}

}  // namespace

// The sale records are scanned in one database, while factsOf queries others for each row, which
// is why detailOf captures `run`. The params follow the order of the placeholders: the list of
// states, then the cut-off.
void allDataOrderSaleRecordForAccountOrderChange(RunContext& run) {
  ScanTexts texts = ScanTexts::sequential(std::string(kMessage), "OrderSaleRecord 总数是");
  runPipeline(
      run,
      Pipeline<OrderSaleRecord, DwdFAccountOrderChange>{
          .scan = {.source = {.db = run.db.velmor,
                              .table = OrderSaleRecord::TableName(),
                              .where = "state IN  ? AND autoUpdate < ?",
                              .params = {ParamList{"1", "-1"}, run.endTime}},
                   .skipKey = &OrderSaleRecord::Ordercode,
                   .texts = std::move(texts)},
          .detailOf = [&run](const OrderSaleRecord& sale) -> std::optional<DwdFAccountOrderChange> {
            return changeOfSaleRecord(sale, factsOf(sale, run));
          },
      });
}

}  // namespace ao
