#include "base/local_time.h"

#include <date/tz.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace ao {

using namespace std::chrono;

namespace {

// The seconds a span may cover: years 1 to 9999, which every conversion here handles.
constexpr int64_t kFirstSecond = -62135596800;  // 0001-01-01 00:00:00 UTC
constexpr int64_t kEndSecond = 253402300800;    // 10000-01-01 00:00:00 UTC

std::optional<LocalTime> fromLibc(int64_t utcSeconds) {
  const time_t t = static_cast<time_t>(utcSeconds);
  struct tm fields {};
  if (localtime_r(&t, &fields) == nullptr) return std::nullopt;
  return LocalTime{
      .year = fields.tm_year + 1900,
      .month = fields.tm_mon + 1,
      .day = fields.tm_mday,
      .hour = fields.tm_hour,
      .minute = fields.tm_min,
      .second = fields.tm_sec,
      .offset = fields.tm_gmtoff,
  };
}

LocalTime withOffset(int64_t utcSeconds, int64_t offset) {
  const sys_seconds local{seconds{utcSeconds + offset}};
  const sys_days day = floor<days>(local);
  const year_month_day date{day};
  const int64_t second = (local - day).count();
  return LocalTime{
      .year = static_cast<int>(date.year()),
      .month = static_cast<int>(static_cast<unsigned>(date.month())),
      .day = static_cast<int>(static_cast<unsigned>(date.day())),
      .hour = static_cast<int>(second / 3600),
      .minute = static_cast<int>(second / 60 % 60),
      .second = static_cast<int>(second % 60),
      .offset = offset,
  };
}

// The name in the time zone database of the zone libc reads for `tz`: TZ without its leading
// colon, or, with TZ unset, what /etc/localtime links to. Empty when there is none: paths and
// POSIX rules are read by libc alone, and the right/ zones count leap seconds, which the
// calendar here does not.
std::string zoneName(const char* tz) {
  if (std::getenv("TZDIR") != nullptr) return "";
  std::string name;
  if (tz != nullptr) {
    name = tz[0] == ':' ? tz + 1 : tz;
    if (name.starts_with('/')) return "";
  } else {
    std::error_code error;
    const std::string target = std::filesystem::canonical("/etc/localtime", error).string();
    constexpr std::string_view kDatabase = "/usr/share/zoneinfo/";
    if (error || !target.starts_with(kDatabase)) return "";
    name = target.substr(kDatabase.size());
  }
  if (name.starts_with("right/")) return "";
  return name;
}

}  // namespace

// The span around now of the zone that `tz` gives, when localtime_r agrees with it at both of
// its ends and now (it would not if TZ was changed without tzset).
LocalZone LocalZone::ofTz(const char* tz) {
  const std::string name = zoneName(tz);
  if (name.empty()) return {};
  const date::time_zone* named = nullptr;
  try {
    named = date::locate_zone(name);
  } catch (const std::exception&) {
    return {};
  }
  const sys_seconds now = floor<seconds>(system_clock::now());
  const date::sys_info info = named->get_info(now);
  LocalZone zone;
  zone.begin_ = std::max(info.begin.time_since_epoch().count(), kFirstSecond);
  zone.end_ = std::min(info.end.time_since_epoch().count(), kEndSecond);
  zone.offset_ = info.offset.count();
  for (const int64_t probe : {zone.begin_, zone.end_ - 1, now.time_since_epoch().count()}) {
    if (fromLibc(probe) != withOffset(probe, zone.offset_)) return {};
  }
  return zone;
}

// The span is found again only when TZ changes. Each thread keeps its own, so that no lock is
// taken.
LocalZone LocalZone::current() {
  struct Known {
    bool made = false;
    bool tzSet = false;
    std::string tz;
    LocalZone zone;
  };
  thread_local Known known;
  const char* tz = std::getenv("TZ");
  if (!known.made || known.tzSet != (tz != nullptr) || (tz != nullptr && known.tz != tz)) {
    known.made = true;
    known.tzSet = tz != nullptr;
    known.tz = tz != nullptr ? tz : "";
    known.zone = ofTz(tz);
  }
  return known.zone;
}

std::optional<LocalTime> LocalZone::timeAt(int64_t utcSeconds) const {
  if (utcSeconds >= begin_ && utcSeconds < end_) return withOffset(utcSeconds, offset_);
  return fromLibc(utcSeconds);
}

std::optional<int64_t> LocalZone::offsetAt(int64_t utcSeconds) const {
  if (utcSeconds >= begin_ && utcSeconds < end_) return offset_;
  const std::optional<LocalTime> local = fromLibc(utcSeconds);
  if (!local) return std::nullopt;
  return local->offset;
}

}  // namespace ao
