/*
 * Turns the numeric states of an order and its contract into the words shown in rows. The
 * functions keep no state, but one builds on another: for order details, returnStatusText receives
 * the text that orderStatusText has just produced.
 */
#include "rules/status_texts.h"

namespace ao {

std::string orderStatusText(const DataexportOrder& order, OrderStatusForm form) {
  const bool completed = form == OrderStatusForm::kCompleted;
  // Tested before OrderStatus, so status -3 with RefundStatus 2 reads "已完成" in the completed form,
  // not "已取消".
  if (order.RefundStatus == 1 || order.RefundStatus == 2) return completed ? "已完成" : "已支付";
  switch (order.OrderStatus) {
    case 0:
      return completed ? "未完成" : "未支付";
    case 1:
      return completed ? "已完成" : "已支付";
    case -3:
      return completed ? "已取消" : "已退款";
    case -2:
      return "已取消";
    case -1:
      return "逻辑删除";
    default:
      return "";
  }
}

std::string returnStatusText(const DataexportOrder& order, std::string_view orderStatus,
                             ReturnStatusForm form) {
  switch (order.IsBackstageOrder) {
    case 1:
      switch (order.ReturnStatus) {
        case 0:
          return "未回款";
        case 1:
          return "全额回款";
        case 2:
          return "部分回款";
        default:
          return "";
      }
    case 0:
      // Only the completed wording matches; the paid form's "已支付" would fall through to the line
      // below.
      if (orderStatus == "已完成") return "全额回款";
      return form == ReturnStatusForm::kOrderDetails ? "未支付" : "未回款";
    default:
      return "";
  }
}

std::string refundStatusText(int64_t refundStatus) {
  switch (refundStatus) {
    case 0:
      return "未退款";
    case 1:
      return "全额退款";
    case 2:
      return "部分退款";
    default:
      return "";
  }
}

ContractTexts contractStatusText(const Contract& contract) {
  ContractTexts texts{.ContractStatus = "",
                      .ContractCode = contract.ContractCode,
                      .ContractTime = contract.ContractTime};
  if (contract.ContractStatus == 1) texts.ContractStatus = "已签协议";
  if (contract.ContractStatus == 0) texts.ContractStatus = "未签协议";
  return texts;
}

std::string backstageOrderText(int64_t isBackstageOrder, BackstageOrderForm form) {
  if (isBackstageOrder == 1) return "是";
  // Code 2, for instance, gives "否" for order details but an empty text for performance changes.
  if (form == BackstageOrderForm::kOrderDetails || isBackstageOrder == 0) return "否";
  return "";
}

}  // namespace ao
