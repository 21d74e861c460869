// allDataRefundRecordForAccountReturnChange: every refund made before the cut-off becomes one
// return change that takes the refunded amount back from the order's payment.

#include <optional>

#include "lookups/order_lookups.h"
#include "lookups/return_lookups.h"
#include "lookups/sale_record_lookups.h"
#include "pipelines/detail_pipelines.h"
#include "pipelines/pipeline.h"
#include "pipelines/return_change.h"
#include "pipelines/row_facts.h"

namespace ao {
namespace {

constexpr std::string_view kMessage = "allDataRefundRecordForAccountReturnChange";
// The return and sale-record lookups log their failures under the message with a semicolon.
constexpr std::string_view kLookupMessage = "allDataRefundRecordForAccountReturnChange;";

// In the order in which their failures are logged; the first three lookups are shown in the
// statement log, the payment lookup is not.
ReturnChangeFacts factsOf(const RefundRecord& refund, const DatabaseHandles& db) {
  ReturnChangeFacts facts;
  facts.order = foundOrEmpty(orderOfCode(*db.analysis, refund.OrderCode, true), kMessage);
  facts.firstReturn =
      foundOrEmpty(returnOfOrder(*db.analysis, refund.OrderCode, true), kLookupMessage);
  facts.latestSale = foundOrEmpty(
      saleRecordOfOrder(*db.velmor, refund.OrderCode, SaleRecordForm::kLatestCompact, true),
      kLookupMessage);
  facts.filter = filterOf(facts.order.Filter,
                          "allDataRefundRecordForAccountReturnChange, filter.json.Unmarshal",
                          facts.order.OrderCode);
  facts.paymentNumber = paymentNumberOf(*db.analysis, facts.order, kMessage);
  return facts;
}

}  // namespace

void allDataRefundRecordForAccountReturnChange(RunContext& run) {
  ScanTexts texts = ScanTexts::sequential(std::string(kMessage), "总数是");
  texts.endMessage = kMessage;
  texts.endKey = "数据处理完毕";
  texts.rowFailure.reset();  // a row that fails to read is not logged here
  texts.closingField = "数据处理完毕";
  runPipeline(
      run,
      Pipeline<RefundRecord, DwdFAccountReturnChange>{
          .scan = {.source = {.db = run.db.analysis,
                              .table = RefundRecord::TableName(),
                              .where = "refund_time < ?",
                              .params = {run.endTime}},
                   .skipKey = &RefundRecord::OrderCode,
                   .texts = std::move(texts)},
          .detailOf = [&run](const RefundRecord& refund) -> std::optional<DwdFAccountReturnChange> {
            return returnChangeOfRefund(refund, factsOf(refund, run.db));
          },
      });
}

}  // namespace ao
