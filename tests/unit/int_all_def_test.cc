// IntAllDef: the conversion of a filter value, with a default that is not 0 so that the cases
// show which inputs give the default and which give 0.

#include "common_utils/convert/int_all_def.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace common_utils::convert {
namespace {

using nlohmann::json;

constexpr int64_t kDef = 77;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(IntAllDefTest, AbsentGivesTheDefault) { EXPECT_EQ(IntAllDef(nullptr, kDef), kDef); }

TEST(IntAllDefTest, EveryKindOfValue) {
  struct Case {
    std::string name;
    json value;
    int64_t want;
  };
  const std::vector<Case> cases = {
      {"null", nullptr, kDef},
      // Signed integers: the value.
      {"int", json(int64_t{42}), 42},
      {"negative int", json(int64_t{-5}), -5},
      {"int max", json(kMax), kMax},
      {"int min", json(kMin), kMin},
      // Floats: toward zero; beyond the range the nearest bound.
      {"99.9", 99.9, 99},
      {"-1.5", -1.5, -1},
      {"-0.9", -0.9, 0},
      {"3.7", 3.7, 3},
      {"2^53 + 2", 9007199254740994.0, 9007199254740994},
      {"2^63", 9223372036854775808.0, kMax},
      {"1e19", 1e19, kMax},
      {"-2^63", -9223372036854775808.0, kMin},
      {"-1e19", -1e19, kMin},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), kDef},
      {"infinity", std::numeric_limits<double>::infinity(), kMax},
      // Texts: strict decimal with an optional sign, anything else 0 (not the default).
      {"text 1990", "1990", 1990},
      {"text +42", "+42", 42},
      {"text -42", "-42", -42},
      {"text 007", "007", 7},
      {"text -0", "-0", 0},
      {"empty text", "", 0},
      {"leading blank", " 42", 0},
      {"trailing blank", "42 ", 0},
      {"3a", "3a", 0},
      {"text 3.7", "3.7", 0},
      {"sign only", "-", 0},
      {"two signs", "+-1", 0},
      {"hex", "0x10", 0},
      {"underscore", "1_000", 0},
      {"full-width digit", "３", 0},
      {"text max", "9223372036854775807", kMax},
      {"text max + 1", "9223372036854775808", kMax},
      {"text min", "-9223372036854775808", kMin},
      {"text min - 1", "-9223372036854775809", kMin},
      {"20 digits", "99999999999999999999", kMax},
      {"-20 digits", "-99999999999999999999", kMin},
      {"20 digits then a letter", "99999999999999999999a", 0},
      // Anything else: the default.
      {"true", true, kDef},
      {"false", false, kDef},
      {"unsigned", json(uint64_t{5}), kDef},
      {"object", json::object({{"level", 3}}), kDef},
      {"array", json::array({3}), kDef},
      {"binary", json::binary({1, 2}), kDef},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IntAllDef(c.value, kDef), c.want);
    EXPECT_EQ(IntAllDef(&c.value, kDef), c.want);
  }
}

}  // namespace
}  // namespace common_utils::convert
