// allDataRefundRecordForAccountReturnChange: every refund made before the cut-off becomes one
// return change that takes the refunded amount back from the order's payment.

#include <optional>

#include "pipelines/detail_pipelines.h"
#include "pipelines/pipeline.h"
#include "pipelines/row_facts.h"
#include "rules/amounts.h"
#include "rules/return_change.h"

namespace ao {
namespace {

constexpr std::string_view kMessage = "allDataRefundRecordForAccountReturnChange";
// The return and sale-record lookups log their failures under the message with a semicolon.
constexpr std::string_view kLookupMessage = "allDataRefundRecordForAccountReturnChange;";

// What the page's refunds will look up: by their order numbers, then the orders' payments. The
// lookups by order number are shown in the statement log, the payment lookups are not.
void fetchPage(const PageRows<RefundRecord>& refunds, PageLookups& lookups) {
  PageLookups::Keys codes;
  for (const RefundRecord* refund : refunds) codes.push_back(refund->OrderCode);
  lookups.fetch(kOrderOfCode, codes, true);
  lookups.fetch(kReturnOfOrder, codes, true);
  lookups.fetch(kLatestSaleRecordTightSql, codes, true);
  fetchPaymentNumbers(lookups, fetchedOrders(lookups, codes));
}

// In the order in which their failures are logged.
ReturnChangeFacts factsOf(const RefundRecord& refund, const PageLookups& lookups) {
  ReturnChangeFacts facts;
  facts.order = foundOrEmpty(lookups.first(kOrderOfCode, refund.OrderCode, true), kMessage);
  facts.firstReturn =
      foundOrEmpty(lookups.first(kReturnOfOrder, refund.OrderCode, true), kLookupMessage);
  facts.latestSale = foundOrEmpty(lookups.first(kLatestSaleRecordTightSql, refund.OrderCode, true),
                                  kLookupMessage);
  facts.filter = filterOf(lookups, facts.order.Filter,
                          "allDataRefundRecordForAccountReturnChange, filter.json.Unmarshal",
                          facts.order.OrderCode);
  facts.paymentNumber = paymentNumberOf(lookups, facts.order, kMessage);
  return facts;
}

}  // namespace

void allDataRefundRecordForAccountReturnChange(RunContext& run) {
  ScanTexts texts = ScanTexts::sequential(std::string(kMessage), "总数是");
  texts.endMessage = kMessage;
  texts.endKey = "数据处理完毕";
  texts.rowFailure.reset();  // a row that fails to read is not logged here
  texts.closingField = "数据处理完毕";
  runPipeline(run, Pipeline<RefundRecord, DwdFAccountReturnChange>{
                       .scan = {.source = {.db = run.db.analysis,
                                           .table = RefundRecord::TableName(),
                                           .where = "refund_time < ?",
                                           .params = {run.endTime}},
                                .skipKey = &RefundRecord::OrderCode,
                                .texts = std::move(texts)},
                       .fetch = fetchPage,
                       .detailOf = [](const RefundRecord& refund, const PageLookups& lookups)
                           -> std::optional<DwdFAccountReturnChange> {
                         const ReturnChangeFacts facts = factsOf(refund, lookups);
                         noteSaturatedAmounts(lookups, refundChangeSaturates(refund.RefundMoney),
                                              refund.OrderCode, kMessage);
                         return returnChangeOfRefund(refund, facts);
                       },
                   });
}

}  // namespace ao
