#pragma once
// The order's states in words: order, collection, refund, contract, back-office entry.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/instant.h"
#include "records/source_records.h"

namespace ao {

// Completed form: order details and performance changes from sale records. Paid form:
// performance changes from refunds.
enum class OrderStatusForm { kCompleted, kPaid };

// A refund (refund_status 1 or 2) counts as completed/paid whatever order_status says; else
// order_status 0, 1, -3, -2, -1 in words; other codes give an empty text.
std::string orderStatusText(const DataexportOrder& order, OrderStatusForm form);

enum class ReturnStatusForm {
  kOrderDetails,        // an online order not completed is "未支付"
  kPerformanceChanges,  // it is "未回款"
};

// Backstage order (is_backstage_order 1): its return_status code in words. Online order (0):
// "全额回款" when `orderStatus` is "已完成", else the form's text; `orderStatus` is, for order
// details, the completed-form text just given to the row; for performance changes, the order_status
// of the order's detail row (empty when there is none). Any other is_backstage_order: empty.
std::string returnStatusText(const DataexportOrder& order, std::string_view orderStatus,
                             ReturnStatusForm form);

// refund_status 0, 1, 2 in words; other codes give an empty text.
std::string refundStatusText(int64_t refundStatus);

// The contract columns of a row.
struct ContractTexts {
  std::string ContractStatus;
  std::string ContractCode;
  OptInstant ContractTime;
};

// contract_status 1 "已签协议", 0 "未签协议" (so a missing contract, the zero record, reads as
// not signed), other codes empty; with the contract's code and time.
ContractTexts contractStatusText(const Contract& contract);

enum class BackstageOrderForm {
  kOrderDetails,        // 1 "是", anything else "否"
  kPerformanceChanges,  // 1 "是", 0 "否", anything else empty
};

std::string backstageOrderText(int64_t isBackstageOrder, BackstageOrderForm form);

}  // namespace ao
