#include "pipelines/order_detail_pipeline.h"

#include <optional>

#include "lookups/order_lookups.h"
#include "lookups/return_lookups.h"
#include "lookups/sale_record_lookups.h"
#include "pipelines/detail_pipelines.h"
#include "pipelines/order_detail.h"
#include "pipelines/pipeline.h"
#include "pipelines/row_facts.h"

namespace ao {
namespace {

constexpr std::string_view kMessage = "dealAllDataAccountOrder";

// The order's lookups, in the order in which their failures are logged.
OrderDetailFacts factsOf(const DataexportOrder& order, OrderFilter filter,
                         const DatabaseHandles& db) {
  OrderDetailFacts facts;
  facts.filter = std::move(filter);
  facts.earliestSale = foundOrEmpty(
      saleRecordOfOrder(*db.velmor, order.OrderCode, SaleRecordForm::kEarliest), kMessage);
  facts.userRegtime = userRegtimeOf(*db.velmorSubject, order.UserID, kMessage);
  if (order.IsBackstageOrder == 1) {
    facts.firstPaidReturnTime =
        foundOrEmpty(firstPaidReturn(*db.analysis, order.OrderCode), kMessage).ReturnTime;
  }
  facts.collections = collectionsOf(*db.analysis, order, kMessage);
  facts.contract = foundOrEmpty(
      contractOfOrder(*db.analysis, order.OrderCode, ContractChoice::kFirstReturned), kMessage);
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
  texts.rowFailure = "dealAllDataAccountOrder,ScanRows err ";
  texts.pageFailure = "dealAllDataAccountOrder, Rows Error";
  texts.panicMessage = "dealAllDataAccountOrder2 Panic recovered";
  texts.closing = "dealAllDataAccountOrder2 over";
  return texts;
}

void allDataDataexportOrderForAccountOrder(RunContext& run) {
  runPipeline(
      run, Pipeline<DataexportOrder, DwdFAccountOrder>{
               // No skip key: an order's filter is parsed before its key is tested.
               .scan = {.source = {.db = run.db.analysis,
                                   .table = DataexportOrder::TableName(),
                                   .where = "autoUpdate < ?",
                                   .params = {run.endTime}},
                        .texts = orderScanTexts()},
               .mode = ScanMode::kConcurrent,
               .detailOf = [&run](const DataexportOrder& order) -> std::optional<DwdFAccountOrder> {
                 // The filter is parsed, and its failure logged, before the key test.
                 OrderFilter filter =
                     filterOf(order.Filter, "dealAllDataAccountOrder, filter.json.Unmarshal");
                 if (order.OrderCode.empty()) return std::nullopt;
                 return orderDetailOf(order, factsOf(order, std::move(filter), run.db));
               },
           });
}

}  // namespace ao
