/*
 * Builds a performance change from a sale record or from a refund. Each builder takes the order
 * number, time, value, reason and source id from its own record and leaves the columns that
 * picture the order to fillOrderColumns, so both kinds describe an order by the same rules, the
 * order-status wording apart. No database handle comes in: the caller gathers the facts
 * beforehand.
 */
#include "pipelines/performance_change.h"

#include "rules/amounts.h"
#include "rules/order_texts.h"
#include "rules/order_times.h"
#include "rules/product_texts.h"
#include "rules/status_texts.h"

namespace ao {
namespace {

// The columns both kinds of change take from the order, the same way.
void fillOrderColumns(DwdFAccountOrderChange& change, const OrderChangeFacts& facts,
                      OrderStatusForm orderStatusForm) {
  const DataexportOrder& order = facts.order;
  change.CompanyName = order.CompanyName;
  change.UserRegtime = facts.userRegtime;
  change.CreateTime = order.CreateTime;
  change.OriginalPrice = order.OriginalPrice;
  // Derived from the order and its parsed filter, and needed again below: receivableAmount reads
  // change.ContractMoney, so this assignment has to stay ahead of it.
  change.ContractMoney = contractMoneyAmount(order, facts.filter);
  change.Commission = order.Commission;
  change.ProceduresMoney = order.ProceduresMoney;
  change.ReceivableAmount = receivableAmount(change.ContractMoney, order);
  change.TotalReceived = totalReceivedAmount(order, facts.filter, facts.collections);
  change.ProductType = order.ProductType;
  change.DataSpec = dataSpecText(order, facts.filter);
  change.OrderStatus = orderStatusText(order, orderStatusForm);
  // Takes the status held by the order-detail row as well as the order's own, so the facts must
  // carry orderDetail even though no other column here reads it.
  change.ReturnStatus =
      returnStatusText(order, facts.orderDetail.OrderStatus, ReturnStatusForm::kPerformanceChanges);
  change.RefundStatus = refundStatusText(order.RefundStatus);
  change.VipType = vipTypeText(order, facts.filter);
  change.UserPhone = order.UserPhone;
  change.UserID = order.UserID;
  const VipPeriod period = vipPeriod(order);
  change.VipStarttime = period.VipStarttime;
  change.VipEndtime = period.VipEndtime;
  // One call yields all three contract columns, which keeps status, code and time from the same
  // contract.
  const ContractTexts contract = contractStatusText(facts.contract);
  change.ContractStatus = contract.ContractStatus;
  change.ContractCode = contract.ContractCode;
  change.ContractTime = contract.ContractTime;
  change.SigningSubject = signingSubjectText(order.SigningSubject);
  change.OrderChannel = order.OrderChannel;
  change.DistributionChannel = order.DistributionChannel;
  change.IsBackstageOrder =
      backstageOrderText(order.IsBackstageOrder, BackstageOrderForm::kPerformanceChanges);
  change.PayWay = payWayText(order.PayWay);
}

}  // namespace

DwdFAccountOrderChange changeOfSaleRecord(const OrderSaleRecord& sale,
                                          const OrderChangeFacts& facts) {
  DwdFAccountOrderChange change;
  // Taken from the sale record rather than facts.order, so the change keeps its order number even
  // when the order's own record is blank.
  change.OrderCode = sale.Ordercode;
  const SalerTexts saler = salerText(sale, SalerForm::kChangesAndReturns);
  change.SalerName = saler.SalerName;
  change.SalerDept = saler.SalerDept;
  fillOrderColumns(change, facts, OrderStatusForm::kCompleted);
  change.SaleTime = sale.StatisticsTime;
  change.ChangeValue = sale.ChangeValue;
  change.ChangeReason = sale.ChangeReason;
  // Only the sale record's id is set here and only the refund's id in changeOfRefund; the one left
  // untouched shows which kind of row a change came from.
  change.OrderSaleRecordID = sale.ID;
  return change;
}

DwdFAccountOrderChange changeOfRefund(const RefundRecord& refund, const OrderSaleRecord& latestSale,
                                      const OrderChangeFacts& facts) {
  DwdFAccountOrderChange change;
  change.OrderCode = refund.OrderCode;
  // The latest sale lends the refund its saler and department only; value, time and reason come
  // from the refund.
  const SalerTexts saler = salerText(latestSale, SalerForm::kChangesAndReturns);
  change.SalerName = saler.SalerName;
  change.SalerDept = saler.SalerDept;
  fillOrderColumns(change, facts, OrderStatusForm::kPaid);
  change.SaleTime = refund.RefundTime;
  change.ChangeValue = refundChange(refund.RefundMoney);
  change.ChangeReason = refund.RefundReason;
  change.RefundRecordID = refund.ID;
  return change;
}

}  // namespace ao
