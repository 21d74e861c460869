#include "rules/order_times.h"

#include <chrono>
#include <optional>

namespace ao {
namespace {

namespace log = common_utils::log;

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

OptInstant userRegisterTime(const std::string& userId, const RegisterTimeLookups& lookups,
                            const log::Message& message) {
  if (userId.empty()) return std::nullopt;
  if (userId.size() <= 20) {
    Result<std::optional<RegistrationTimeRow>> row =
        runLookup(lookups.enterpriseRegisterTime, userId);
    if (!row) {
      // Logged at the caller's place, so that the line tells which pipeline met the failure.
      log::Info(log::Message("处理用户订单表数据", message.where),
                log::String("查询企业用户注册时间失败", userId));
      return std::nullopt;
    }
    return row->has_value() ? (*row)->LRegistedate : std::nullopt;
  }
  Result<std::optional<DwdFUserbaseBaseinfo>> user = runLookup(lookups.userOfUserid, userId);
  if (!user) {
    log::Info(message, log::Error(user.error()));
    return std::nullopt;
  }
  return user->has_value() ? (*user)->LRegistedate : std::nullopt;
}

OptInstant saleTimeFallback(const OptInstant& saleTime, const std::string& orderCode,
                            const LookupOne<OrderSaleRecord>& firstEffectiveSaleRecord,
                            const log::Message& message) {
  if (saleTime) return saleTime;
  Result<std::optional<OrderSaleRecord>> sale = runLookup(firstEffectiveSaleRecord, orderCode);
  if (!sale) {
    log::Info(message, log::Error(sale.error()));
    return std::nullopt;
  }
  return sale->has_value() ? (*sale)->StatisticsTime : std::nullopt;
}

}  // namespace ao
