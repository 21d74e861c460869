/*
 * Builds a return change from a sale-record correction or from a refund. Both share the order
 * texts and the return type; the other columns of the return come from the first return-money
 * record for a correction, and from the online payment for a refund.
 */
#include "rules/return_change.h"

#include "rules/amounts.h"
#include "rules/order_columns.h"
#include "rules/order_texts.h"
#include "rules/product_texts.h"
#include "rules/return_texts.h"
#include "rules/status_texts.h"

namespace ao {
namespace {

// The columns both kinds of return change take from the order, the same way.
void fillOrderColumns(DwdFAccountReturnChange& row, const ReturnChangeFacts& facts) {
  const DataexportOrder& order = facts.order;
  fillOrderTexts(row, order, facts.filter);
  // Refund rows read firstReturn here too, and a known code there wins over the order's pay way:
  // code 3 gives "对公转账" even if the order was paid by WeChat.
  row.ReturnType =
      returnTypeText(facts.firstReturn.ReturnType, order.PayWay, ReturnTypeForm::kReturnChanges);
}

}  // namespace

bool correctionAfterReturn(const OrderSaleRecord& sale, const ReturnMoneyRecord& firstReturn) {
  // Both times are tested before they are dereferenced; equal times give false.
  return sale.CreateTime && firstReturn.ReturnTime && *sale.CreateTime > *firstReturn.ReturnTime;
}

// Does not call correctionAfterReturn: the caller decides which corrections get a row.
DwdFAccountReturnChange returnChangeOfSaleRecord(const OrderSaleRecord& sale,
                                                 const ReturnChangeFacts& facts) {
  const ReturnMoneyRecord& ret = facts.firstReturn;
  DwdFAccountReturnChange row;
  row.OrderCode = sale.Ordercode;
  fillSaler(row, sale, SalerForm::kReturnChangesFromSales);
  fillOrderColumns(row, facts);
  row.SaleTime = sale.StatisticsTime;
  fillReturnMoneyColumns(row, ret);
  row.ChangeValue = sale.ChangeValue;
  row.ChangeReason = sale.ChangeReason;
  row.OrderSaleRecordID = sale.ID;
  return row;
}

DwdFAccountReturnChange returnChangeOfRefund(const RefundRecord& refund,
                                             const ReturnChangeFacts& facts) {
  const DataexportOrder& order = facts.order;
  DwdFAccountReturnChange row;
  row.OrderCode = refund.OrderCode;
  fillSaler(row, facts.latestSale, SalerForm::kChangesAndReturns);
  fillOrderColumns(row, facts);
  row.SaleTime = refund.RefundTime;
  fillOnlinePaymentColumns(row, order, facts.filter, facts.paymentNumber);
  row.ChangeValue = refundChange(refund.RefundMoney);
  // The reason type goes here, while changeOfRefund stores RefundReason.
  row.ChangeReason = refund.RefundReasonType;
  row.RefundRecordID = refund.ID;
  return row;
}

}  // namespace ao
