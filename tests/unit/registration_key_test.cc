// The keys the run-wide registration times answer: those that name exactly one integer however
// the server compares text with its integer position_id.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "lookups/registration_times.h"

namespace ao {
namespace {

TEST(RegistrationKey, OnlyPlainDecimalIntegersBelowTwoToThe53) {
  const struct {
    const char* key;
    std::optional<int64_t> exact;
  } cases[] = {
      {"0", 0},
      {"7", 7},
      {"-7", -7},
      {"9007199254740991", 9007199254740991},  // 2^53 - 1
      {"-9007199254740991", -9007199254740991},
      {"9007199254740992", std::nullopt},   // 2^53: also what 2^53 + 1 compares equal to
      {"12345678901234567", std::nullopt},  // 17 digits
      {"0123", std::nullopt},               // equal to 123 as a number, not as text
      {"123 ", std::nullopt},
      {" 123", std::nullopt},
      {"+123", std::nullopt},
      {"1e3", std::nullopt},
      {"12.0", std::nullopt},
      {"12a", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RegistrationTimes::exactKey(c.key), c.exact) << '"' << c.key << '"';
  }
}

}  // namespace
}  // namespace ao
