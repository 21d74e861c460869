/*
 * Turns one order and the facts gathered for it into one detail row, copying plain columns and
 * calling the rules for the derived ones. What comes from other tables arrives in the facts, so
 * the caller must have filled them first. Two results feed later ones and must be assigned before
 * them: the contract money goes into the receivable amount, and the order status text into the
 * return status.
 */
#include "pipelines/order_detail.h"

#include "rules/amounts.h"
#include "rules/order_texts.h"
#include "rules/order_times.h"
#include "rules/product_texts.h"
#include "rules/status_texts.h"

namespace ao {

DwdFAccountOrder orderDetailOf(const DataexportOrder& order, const OrderDetailFacts& facts) {
  DwdFAccountOrder detail;
  detail.OrderCode = order.OrderCode;

  const SalerTexts saler = salerText(facts.earliestSale, SalerForm::kOrderDetails);
  detail.SalerName = saler.SalerName;
  detail.SalerDept = saler.SalerDept;
  detail.CompanyName = order.CompanyName;
  detail.UserRegtime = facts.userRegtime;
  detail.CreateTime = order.CreateTime;

  // Online orders were collected when paid; backstage orders by their first collection in
  // force. Any other kind has neither.
  if (order.IsBackstageOrder == 0) {
    detail.ReturnTime = order.PayTime;
  } else if (order.IsBackstageOrder == 1) {
    // The caller looks this time up only when IsBackstageOrder is 1, so the two tests must change
    // together.
    detail.ReturnTime = facts.firstPaidReturnTime;
  }
  // The pipeline's saturation check takes the same order, filter and collections; a new input here
  // belongs there too.
  detail.TotalReceived = totalReceivedAmount(order, facts.filter, facts.collections);

  detail.SaleTime = order.SaleTime;
  detail.OriginalPrice = order.OriginalPrice;
  detail.ContractMoney = contractMoneyAmount(order, facts.filter);
  detail.Commission = order.Commission;
  detail.ProceduresMoney = order.ProceduresMoney;
  detail.ReceivableAmount = receivableAmount(detail.ContractMoney, order);

  detail.ProductType = order.ProductType;
  detail.DataSpec = dataSpecText(order, facts.filter);
  detail.VipType = vipTypeText(order, facts.filter);
  detail.OrderStatus = orderStatusText(order, OrderStatusForm::kCompleted);
  detail.ReturnStatus =
      returnStatusText(order, detail.OrderStatus, ReturnStatusForm::kOrderDetails);
  detail.RefundStatus = refundStatusText(order.RefundStatus);

  detail.UserPhone = order.UserPhone;
  detail.UserID = order.UserID;
  const VipPeriod period = vipPeriod(order);
  detail.VipStarttime = period.VipStarttime;
  detail.VipEndtime = period.VipEndtime;

  // The rule runs for an order without a contract as well, and then gets an empty one.
  const ContractTexts contract = contractStatusText(facts.contract);
  detail.ContractStatus = contract.ContractStatus;
  detail.ContractCode = contract.ContractCode;
  detail.ContractTime = contract.ContractTime;

  detail.SigningSubject = signingSubjectText(order.SigningSubject);
  detail.OrderChannel = order.OrderChannel;
  detail.DistributionChannel = order.DistributionChannel;
  detail.IsBackstageOrder =
      backstageOrderText(order.IsBackstageOrder, BackstageOrderForm::kOrderDetails);
  detail.PayWay = payWayText(order.PayWay);
  return detail;
}

}  // namespace ao
