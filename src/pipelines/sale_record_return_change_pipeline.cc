// allDataOrderSaleRecordForAccountReturnChange: every correction of a sale record ("业绩红冲",
// "销售撞单", "补录销售信息", state -1 or 1) changed before the cut-off and created after its
// order's return becomes one return change.

#include <optional>

#include "pipelines/detail_pipelines.h"
#include "pipelines/pipeline.h"
#include "pipelines/row_facts.h"
#include "rules/return_change.h"

namespace ao {
namespace {

// Used for the scan, for its end and for failed lookups; the filter's failures have a longer
// message of their own.
constexpr std::string_view kMessage = "allDataOrderSaleRecordForAccountReturnChange";

}  // namespace

// Sale records are picked by cut-off, change reason and state, with the params in that same order.
// The query can't tell whether a correction came after the return, so detailOf decides that for
// each record once the order's return is known.
void allDataOrderSaleRecordForAccountReturnChange(RunContext& run) {
  ScanTexts texts = ScanTexts::sequential(
      std::string(kMessage),
      "业绩变更表中取变更类型change_reason是：业绩红冲、销售撞单、补录销售信息，且state in "
      "(-1,1)，总数是");
  // The texts must be complete before they are moved into the pipeline below.
  texts.endMessage = kMessage;
  texts.endKey = "数据处理完毕";
  texts.closing = "allDataOrderSaleRecordForAccountReturnChange,数据处理完毕";
  runPipeline(
      run,
      Pipeline<OrderSaleRecord, DwdFAccountReturnChange>{
          .scan = {.source = {.db = run.db.velmor,
                              .table = OrderSaleRecord::TableName(),
                              .where = "autoUpdate < ? AND change_reason IN ? AND state IN ? ",
                              .params = {run.endTime,
                                         ParamList{"业绩红冲", "销售撞单", "补录销售信息"},
                                         ParamList{int64_t{-1}, int64_t{1}}}},
                   .skipKey = &OrderSaleRecord::Ordercode,
                   .texts = std::move(texts)},
          .fetch =
              [](const PageRows<OrderSaleRecord>& sales, PageLookups& lookups) {
                // Both lookups are shown in the statement log.
                PageLookups::Keys codes;
                // Both lookups go by the sale record's code and neither needs the other's result,
                // so one list of keys serves both.
                for (const OrderSaleRecord* sale : sales) codes.push_back(sale->Ordercode);
                lookups.fetch(kOrderOfCode, codes, true);
                lookups.fetch(kReturnOfOrder, codes, true);
              },
          .detailOf = [](const OrderSaleRecord& sale,
                         const PageLookups& lookups) -> std::optional<DwdFAccountReturnChange> {
            ReturnChangeFacts facts;
            // The flag is the same as in the fetch, so that both steps treat the statement log
            // alike.
            facts.order = foundOrEmpty(lookups.first(kOrderOfCode, sale.Ordercode, true), kMessage);
            facts.firstReturn =
                foundOrEmpty(lookups.first(kReturnOfOrder, sale.Ordercode, true), kMessage);
            // No return change is made for a correction that fails this test. It stands before the
            // filter is decoded, so a skipped record leaves no filter line and no data warning,
            // though failures of the two lookups above are already logged.
            if (!correctionAfterReturn(sale, facts.firstReturn)) return std::nullopt;
            // A failure is logged with the order's own code, which is empty when no order was
            // found.
            facts.filter =
                filterOf(lookups, facts.order.Filter,
                         "allDataOrderSaleRecordForAccountReturnChange, filter.json.Unmarshal",
                         facts.order.OrderCode);
            return returnChangeOfSaleRecord(sale, facts);
          },
      });
}

}  // namespace ao
