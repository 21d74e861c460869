/*
 * Builds the rows for changes that reach an order after its return, and decides which sale records
 * qualify. The caller gathers the facts beforehand; the two builders only map them into columns.
 * Both fill the shared order columns through one helper, then compare the receiving company with
 * the signing company. They differ in the return side: one copies the first return record, the
 * other mostly describes the order's online payment.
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
  // A code outside 1 to 3 falls back to the order's pay way. Refund rows read firstReturn here
  // too, although their return time and amount come from elsewhere.
  row.ReturnType =
      returnTypeText(facts.firstReturn.ReturnType, order.PayWay, ReturnTypeForm::kReturnChanges);
}

}  // namespace

bool correctionAfterReturn(const OrderSaleRecord& sale, const ReturnMoneyRecord& firstReturn) {
  // Both times are tested before they are dereferenced; equal times give false.
  return sale.CreateTime && firstReturn.ReturnTime && *sale.CreateTime > *firstReturn.ReturnTime;
}

DwdFAccountReturnChange returnChangeOfSaleRecord(const OrderSaleRecord& sale,
                                                 const ReturnChangeFacts& facts) {
  const ReturnMoneyRecord& ret = facts.firstReturn;
  DwdFAccountReturnChange row;
  row.OrderCode = sale.Ordercode;
  const SalerTexts saler = salerText(sale, SalerForm::kReturnChangesFromSales);
  row.SalerName = saler.SalerName;
  row.SalerDept = saler.SalerDept;
  fillOrderColumns(row, facts);
  // The row carries StatisticsTime, whereas correctionAfterReturn compares CreateTime.
  row.SaleTime = sale.StatisticsTime;
  row.ReturnTime = ret.ReturnTime;
  row.ReturnMoney = ret.ReturnMoney;
  row.ChangeValue = sale.ChangeValue;
  row.ChangeReason = sale.ChangeReason;
  row.ReturnSubject = returnSubjectText(ret, ReturnSubjectForm::kReturnMoneyRecords);
  // SigningSubject is not assigned in this function, so fillOrderColumns has to run before this
  // comparison.
  row.SubjectCheck = subjectCheckText(row.ReturnSubject, row.SigningSubject);
  row.BankFlow = ret.BankFlow;
  row.BankName = ret.BankName;
  const OperateTexts operate = operateTypeText(ret, OperateTypeForm::kReturnMoneyRecords);
  row.OperateType = operate.OperateType;
  row.OperatePerson = operate.OperatePerson;
  row.OrderSaleRecordID = sale.ID;
  return row;
}

DwdFAccountReturnChange returnChangeOfRefund(const RefundRecord& refund,
                                             const ReturnChangeFacts& facts) {
  const DataexportOrder& order = facts.order;
  DwdFAccountReturnChange row;
  row.OrderCode = refund.OrderCode;
  const SalerTexts saler = salerText(facts.latestSale, SalerForm::kChangesAndReturns);
  row.SalerName = saler.SalerName;
  row.SalerDept = saler.SalerDept;
  fillOrderColumns(row, facts);
  row.SaleTime = refund.RefundTime;
  row.ReturnTime = order.PayTime;
  row.ReturnMoney = filterInt(facts.filter, kOriginalAmountKey);
  row.ChangeValue = refundChange(refund.RefundMoney);
  row.ChangeReason = refund.RefundReasonType;
  // The online form answers before it looks at the record, so an empty one is enough.
  row.ReturnSubject = returnSubjectText(ReturnMoneyRecord{}, ReturnSubjectForm::kOnlinePayments);
  row.SubjectCheck = subjectCheckText(row.ReturnSubject, row.SigningSubject);
  row.PaymentNumber = facts.paymentNumber;
  const OperateTexts operate =
      operateTypeText(ReturnMoneyRecord{}, OperateTypeForm::kOnlinePayments);
  row.OperateType = operate.OperateType;
  row.OperatePerson = operate.OperatePerson;
  row.RefundRecordID = refund.ID;
  return row;
}

}  // namespace ao
