#pragma once
// The columns that several detail kinds take from an order the same way. The kinds name these
// columns alike (the field names are the columns'), so one template fills any of them.

#include <string>
#include <vector>

#include "base/instant.h"
#include "records/source_records.h"
#include "rules/amounts.h"
#include "rules/order_filter.h"
#include "rules/order_texts.h"
#include "rules/order_times.h"
#include "rules/product_texts.h"
#include "rules/return_texts.h"
#include "rules/status_texts.h"

namespace ao {

// The saler and the department of the sale record the row takes them from.
template <class Row>
void fillSaler(Row& row, const OrderSaleRecord& sale, SalerForm form) {
  const SalerTexts saler = salerText(sale, form);
  row.SalerName = saler.SalerName;
  row.SalerDept = saler.SalerDept;
}

// What returns and return changes show of a return-money record: when and how much came back,
// from whom (checked against the signing company, which must be filled first), through which
// bank, and who entered it.
template <class Row>
void fillReturnMoneyColumns(Row& row, const ReturnMoneyRecord& record) {
  row.ReturnTime = record.ReturnTime;
  row.ReturnMoney = record.ReturnMoney;
  row.ReturnSubject = returnSubjectText(record, ReturnSubjectForm::kReturnMoneyRecords);
  row.SubjectCheck = subjectCheckText(row.ReturnSubject, row.SigningSubject);
  row.BankFlow = record.BankFlow;
  row.BankName = record.BankName;
  const OperateTexts operate = operateTypeText(record, OperateTypeForm::kReturnMoneyRecords);
  row.OperateType = operate.OperateType;
  row.OperatePerson = operate.OperatePerson;
}

// What returns and return changes show of an order paid online: its pay time and the amount
// paid, the subject and the operator that online payments take, and the payment's number. The
// signing company must be filled first.
template <class Row>
void fillOnlinePaymentColumns(Row& row, const DataexportOrder& order, const OrderFilter& filter,
                              const std::string& paymentNumber) {
  row.ReturnTime = order.PayTime;
  row.ReturnMoney = filterInt(filter, kOriginalAmountKey);
  row.ReturnSubject = returnSubjectText(ReturnMoneyRecord{}, ReturnSubjectForm::kOnlinePayments);
  row.SubjectCheck = subjectCheckText(row.ReturnSubject, row.SigningSubject);
  row.PaymentNumber = paymentNumber;
  const OperateTexts operate =
      operateTypeText(ReturnMoneyRecord{}, OperateTypeForm::kOnlinePayments);
  row.OperateType = operate.OperateType;
  row.OperatePerson = operate.OperatePerson;
}

// The texts of the order that returns and return changes show: phone, company, product and its
// spec, the signing company, the channels and the refund status.
template <class Row>
void fillOrderTexts(Row& row, const DataexportOrder& order, const OrderFilter& filter) {
  row.UserPhone = order.UserPhone;
  row.CompanyName = order.CompanyName;
  row.ProductType = order.ProductType;
  row.DataSpec = dataSpecText(order, filter);
  row.SigningSubject = signingSubjectText(order.SigningSubject);
  row.OrderChannel = order.OrderChannel;
  row.DistributionChannel = order.DistributionChannel;
  row.RefundStatus = refundStatusText(order.RefundStatus);
}

// What the full picture of an order takes besides the order.
struct OrderPictureFacts {
  const OrderFilter& filter;
  const std::vector<ReturnMoneyRecord>& collections;  // a backstage order's return-money records
  const OptInstant& userRegtime;
  const Contract& contract;
  // Order details decide an online order's collection by the status they give it; performance
  // changes by the status of the stored order detail (`storedOrderStatus`).
  ReturnStatusForm returnStatusForm;
  const std::string& storedOrderStatus;
  OrderStatusForm orderStatusForm;
  BackstageOrderForm backstageForm;
};

// The picture of an order that order details and performance changes show: the texts above,
// the customer's registration, creation time, amounts, payment type, statuses, service period,
// contract, back-office entry and pay way.
template <class Row>
void fillOrderPicture(Row& row, const DataexportOrder& order, const OrderPictureFacts& facts) {
  fillOrderTexts(row, order, facts.filter);
  row.UserRegtime = facts.userRegtime;
  row.CreateTime = order.CreateTime;
  row.OriginalPrice = order.OriginalPrice;
  row.ContractMoney = contractMoneyAmount(order, facts.filter);
  row.Commission = order.Commission;
  row.ProceduresMoney = order.ProceduresMoney;
  row.ReceivableAmount = receivableAmount(row.ContractMoney, order);
  row.TotalReceived = totalReceivedAmount(order, facts.filter, facts.collections);
  row.VipType = vipTypeText(order, facts.filter);
  row.OrderStatus = orderStatusText(order, facts.orderStatusForm);
  row.ReturnStatus = returnStatusText(order,
                                      facts.returnStatusForm == ReturnStatusForm::kOrderDetails
                                          ? row.OrderStatus
                                          : facts.storedOrderStatus,
                                      facts.returnStatusForm);
  row.UserID = order.UserID;
  const VipPeriod period = vipPeriod(order);
  row.VipStarttime = period.VipStarttime;
  row.VipEndtime = period.VipEndtime;
  const ContractTexts contract = contractStatusText(facts.contract);
  row.ContractStatus = contract.ContractStatus;
  row.ContractCode = contract.ContractCode;
  row.ContractTime = contract.ContractTime;
  row.IsBackstageOrder = backstageOrderText(order.IsBackstageOrder, facts.backstageForm);
  row.PayWay = payWayText(order.PayWay);
}

}  // namespace ao
