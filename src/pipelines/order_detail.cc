#include "pipelines/order_detail.h"

#include <optional>
#include <string>

#include "common_utils/log/log.h"
#include "lookups/order_lookups.h"
#include "lookups/return_lookups.h"
#include "lookups/sale_record_lookups.h"
#include "lookups/user_lookups.h"
#include "rules/amounts.h"
#include "rules/order_texts.h"
#include "rules/order_times.h"
#include "rules/product_texts.h"
#include "rules/status_texts.h"

namespace ao {
namespace {

namespace log = common_utils::log;

constexpr std::string_view kMessage = "dealAllDataAccountOrder";

// The row found, or the empty record when there is none or the lookup failed (logged).
template <class Record>
Record foundOrEmpty(const LookupOne<Record>& lookup, const std::string& key) {
  Result<std::optional<Record>> found = runLookup(lookup, key);
  if (!found) {
    log::Info(kMessage, log::Error(found.error()));
    return Record{};
  }
  return found->value_or(Record{});
}

}  // namespace

OrderDetailLookups OrderDetailLookups::database() {
  return OrderDetailLookups{
      .saleRecordOfOrder =
          [](const std::string& code) {
            return ao::saleRecordOfOrder(code, SaleRecordForm::kEarliest);
          },
      .enterpriseRegisterTime =
          [](const std::string& positionId) { return ao::enterpriseRegisterTime(positionId); },
      .userOfUserid = [](const std::string& userId) { return ao::userOfUserid(userId); },
      .firstPaidReturn = [](const std::string& code) { return ao::firstPaidReturn(code); },
      .returnsOfOrder = [](const std::string& code) { return ao::returnsOfOrder(code); },
      .contractOfOrder =
          [](const std::string& code) {
            return ao::contractOfOrder(code, ContractChoice::kFirstReturned);
          },
  };
}

// The steps follow the order in which the log lines of the lookups must appear.
DwdFAccountOrder orderDetailOf(const DataexportOrder& order, const OrderFilter& filter,
                               const OrderDetailLookups& lookups) {
  DwdFAccountOrder detail;
  detail.OrderCode = order.OrderCode;

  const SalerTexts saler =
      salerText(foundOrEmpty(lookups.saleRecordOfOrder, order.OrderCode), SalerForm::kA);
  detail.SalerName = saler.SalerName;
  detail.SalerDept = saler.SalerDept;
  detail.CompanyName = order.CompanyName;
  detail.UserRegtime = userRegisterTime(
      order.UserID, {lookups.enterpriseRegisterTime, lookups.userOfUserid}, kMessage);
  detail.CreateTime = order.CreateTime;

  // Online orders were collected when paid; backstage orders by their first collection in
  // force. Any other kind has neither.
  if (order.IsBackstageOrder == 0) {
    detail.ReturnTime = order.PayTime;
  } else if (order.IsBackstageOrder == 1) {
    detail.ReturnTime = foundOrEmpty(lookups.firstPaidReturn, order.OrderCode).ReturnTime;
  }
  detail.TotalReceived = totalReceivedAmount(order, filter, lookups.returnsOfOrder, kMessage);

  detail.SaleTime = order.SaleTime;
  detail.OriginalPrice = order.OriginalPrice;
  detail.ContractMoney = contractMoneyAmount(order, filter);
  detail.Commission = order.Commission;
  detail.ProceduresMoney = order.ProceduresMoney;
  detail.ReceivableAmount = receivableAmount(detail.ContractMoney, order);

  detail.ProductType = order.ProductType;
  detail.DataSpec = dataSpecText(order, filter);
  detail.VipType = vipTypeText(order, filter);
  detail.OrderStatus = orderStatusText(order, OrderStatusForm::kCompleted);
  detail.ReturnStatus = returnStatusText(order, detail.OrderStatus, ReturnStatusForm::kA);
  detail.RefundStatus = refundStatusText(order.RefundStatus);

  detail.UserPhone = order.UserPhone;
  detail.UserID = order.UserID;
  const VipPeriod period = vipPeriod(order);
  detail.VipStarttime = period.VipStarttime;
  detail.VipEndtime = period.VipEndtime;

  const ContractTexts contract =
      contractStatusText(foundOrEmpty(lookups.contractOfOrder, order.OrderCode));
  detail.ContractStatus = contract.ContractStatus;
  detail.ContractCode = contract.ContractCode;
  detail.ContractTime = contract.ContractTime;

  detail.SigningSubject = signingSubjectText(order.SigningSubject);
  detail.OrderChannel = order.OrderChannel;
  detail.DistributionChannel = order.DistributionChannel;
  detail.IsBackstageOrder = backstageOrderText(order.IsBackstageOrder, BackstageOrderForm::kA);
  detail.PayWay = payWayText(order.PayWay);
  return detail;
}

}  // namespace ao
