// allDataReturnMoneyRecordForAccountReturn: every return-money record in force (state 1) changed
// before the cut-off becomes one return.

#include <optional>

#include "pipelines/detail_pipelines.h"
#include "pipelines/pipeline.h"
#include "pipelines/row_facts.h"
#include "rules/account_return.h"

namespace ao {
namespace {

constexpr std::string_view kMessage = "allDataReturnMoneyRecordForAccountReturn";

// What the page's records will look up: their orders and sale records, then the effective sale
// records of the orders without a sale time.
void fetchPage(const PageRows<ReturnMoneyRecord>& records, PageLookups& lookups) {
  PageLookups::Keys codes;
  for (const ReturnMoneyRecord* record : records) codes.push_back(record->OrderCode);
  lookups.fetch(kOrderOfCode, codes);
  lookups.fetch(kEarliestSaleRecordTightSql, codes);
  std::vector<const DataexportOrder*> orders;
  PageLookups::Keys askedBy;  // the effective sale record is asked for by the record's code
  for (const std::string& code : codes) {
    if (const DataexportOrder* order = lookups.fetchedFirst(kOrderOfCode, code)) {
      orders.push_back(order);
      askedBy.push_back(code);
    }
  }
  fetchSaleTimes(lookups, orders, askedBy);
}

// In the order in which their failures are logged.
ReturnFacts factsOf(const ReturnMoneyRecord& record, const PageLookups& lookups) {
  ReturnFacts facts;
  facts.order = foundOrEmpty(lookups.first(kOrderOfCode, record.OrderCode), kMessage);
  facts.earliestSale =
      foundOrEmpty(lookups.first(kEarliestSaleRecordTightSql, record.OrderCode), kMessage);
  facts.filter =
      filterOf(lookups, facts.order.Filter,
               "allDataReturnMoneyRecordForAccountReturn, filter.json.Unmarshal", record.OrderCode);
  facts.saleTime = saleTimeOf(lookups, facts.order, record.OrderCode, kMessage);
  return facts;
}

// The count's key, as the end of the scan's: the pipeline logs both under its own message.
constexpr char kCountKey[] = "ReturnMoneyRecord 回款表 总数是";

}  // namespace

void allDataReturnMoneyRecordForAccountReturn(RunContext& run) {
  ScanTexts texts = ScanTexts::sequential(std::string(kMessage), kCountKey);
  texts.endMessage = kMessage;
  texts.endKey = kCountKey;
  runPipeline(run,
              Pipeline<ReturnMoneyRecord, DwdFAccountReturn>{
                  .scan = {.source = {.db = run.db.analysis,
                                      .table = ReturnMoneyRecord::TableName(),
                                      .where = "state = ? AND autoUpdate < ?",
                                      .params = {int64_t{1}, run.endTime}},
                           .skipKey = &ReturnMoneyRecord::OrderCode,
                           .texts = std::move(texts)},
                  .fetch = fetchPage,
                  .detailOf = [](const ReturnMoneyRecord& record,
                                 const PageLookups& lookups) -> std::optional<DwdFAccountReturn> {
                    return returnOfReturnMoneyRecord(record, factsOf(record, lookups));
                  },
              });
}

}  // namespace ao
