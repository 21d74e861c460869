#include "rules/amounts.h"

#include <limits>
#include <vector>

namespace ao {
namespace {

// Sums in fen cannot come near the 64-bit range in practice; should a corrupt row get there,
// the amount stops at the bound instead of wrapping to the other sign.
int64_t addMoney(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t subtractMoney(int64_t a, int64_t b) {
  int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace

int64_t contractMoneyAmount(const DataexportOrder& order, const OrderFilter& filter) {
  if (order.IsBackstageOrder != 0) return order.PayMoney;
  if (order.OrderStatus == 1) return filterInt(filter, kOriginalAmountKey);
  return order.OrderMoney;
}

int64_t receivableAmount(int64_t contractMoney, const DataexportOrder& order) {
  return subtractMoney(subtractMoney(contractMoney, order.Commission), order.ProceduresMoney);
}

int64_t refundChange(int64_t refundMoney) { return subtractMoney(0, refundMoney); }

bool totalCountsCollections(const DataexportOrder& order) { return order.IsBackstageOrder == 1; }

int64_t totalReceivedAmount(const DataexportOrder& order, const OrderFilter& filter,
                            const std::vector<ReturnMoneyRecord>& collections) {
  if (order.IsBackstageOrder == 0) return filterInt(filter, kOriginalAmountKey);
  if (!totalCountsCollections(order)) return 0;
  int64_t total = 0;
  for (const ReturnMoneyRecord& record : collections) total = addMoney(total, record.ReturnMoney);
  return total;
}

}  // namespace ao
