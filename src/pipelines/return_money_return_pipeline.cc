// allDataReturnMoneyRecordForAccountReturn: every return-money record in force (state 1) changed
// before the cut-off becomes one return.

#include <optional>

#include "lookups/order_lookups.h"
#include "lookups/sale_record_lookups.h"
#include "pipelines/account_return.h"
#include "pipelines/detail_pipelines.h"
#include "pipelines/pipeline.h"
#include "pipelines/row_facts.h"

namespace ao {
namespace {

constexpr std::string_view kMessage = "allDataReturnMoneyRecordForAccountReturn";

// In the order in which their failures are logged.
ReturnFacts factsOf(const ReturnMoneyRecord& record, const DatabaseHandles& db) {
  ReturnFacts facts;
  facts.order = foundOrEmpty(orderOfCode(*db.analysis, record.OrderCode), kMessage);
  facts.earliestSale = foundOrEmpty(
      saleRecordOfOrder(*db.velmor, record.OrderCode, SaleRecordForm::kEarliestCompact), kMessage);
  facts.filter =
      filterOf(facts.order.Filter,
               "allDataReturnMoneyRecordForAccountReturn, filter.json.Unmarshal", record.OrderCode);
  // The effective sale record is asked for by the collection's order number.
  DataexportOrder order = facts.order;
  order.OrderCode = record.OrderCode;
  facts.saleTime = saleTimeOf(*db.velmor, order, kMessage);
  return facts;
}

// The count's key, as the end of the scan's: the pipeline logs both under its own message.
constexpr char kCountKey[] = "ReturnMoneyRecord 回款表 总数是";

}  // namespace

void allDataReturnMoneyRecordForAccountReturn(RunContext& run) {
  ScanTexts texts = ScanTexts::sequential(std::string(kMessage), kCountKey);
  texts.endMessage = kMessage;
  texts.endKey = kCountKey;
  runPipeline(
      run,
      Pipeline<ReturnMoneyRecord, DwdFAccountReturn>{
          .scan = {.source = {.db = run.db.analysis,
                              .table = ReturnMoneyRecord::TableName(),
                              .where = "state = ? AND autoUpdate < ?",
                              .params = {int64_t{1}, run.endTime}},
                   .skipKey = &ReturnMoneyRecord::OrderCode,
                   .texts = std::move(texts)},
          .detailOf = [&run](const ReturnMoneyRecord& record) -> std::optional<DwdFAccountReturn> {
            return returnOfReturnMoneyRecord(record, factsOf(record, run.db));
          },
      });
}

}  // namespace ao
