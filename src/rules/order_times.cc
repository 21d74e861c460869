#include "rules/order_times.h"

#include <chrono>

namespace ao {
namespace {

// The year in UTC. It only has to tell a zero date (year 1) from a real one, so the process's
// zone, which could move a time by a few hours across a new year, does not matter here.
int yearOf(Instant instant) {
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(instant)};
  return static_cast<int>(date.year());
}

}  // namespace

VipPeriod vipPeriod(const DataexportOrder& order) {
  if (order.VipStarttime && yearOf(*order.VipStarttime) <= 1000) return {};
  return VipPeriod{.VipStarttime = order.VipStarttime, .VipEndtime = order.VipEndtime};
}

UserIdKind userIdKind(const std::string& userId) {
  if (userId.empty()) return UserIdKind::kNone;
  return userId.size() <= 20 ? UserIdKind::kPositionId : UserIdKind::kUserId;
}

bool saleTimeNeedsEffectiveRecord(const DataexportOrder& order) { return !order.SaleTime; }

OptInstant saleTimeFallback(const DataexportOrder& order, const OrderSaleRecord& firstEffective) {
  return order.SaleTime ? order.SaleTime : firstEffective.StatisticsTime;
}

}  // namespace ao
