#pragma once
// Times of the sample: instants built from calendar dates, and the texts that some payment
// columns hold (in Beijing time, as the payment channels write them).

#include <chrono>
#include <cstdint>
#include <string>

#include "base/instant.h"

namespace ao {

inline Instant sampleDate(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  return Instant(sys_days(std::chrono::year{year} / month / day));
}

inline Instant plusSeconds(Instant at, int64_t seconds) {
  return at + std::chrono::seconds(seconds);
}

constexpr int64_t kMinute = 60;
constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;

// "20240301100000" (compact = true) or "2024-03-01 10:00:00", Beijing time.
std::string sampleTimeText(Instant at, bool compact);

}  // namespace ao
