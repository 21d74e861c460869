// The order filter: what parses and what fails, and filterInt over the values a filter really
// holds.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rules/order_filter.h"

namespace ao {
namespace {

// A case with ok set also fixes the key count. The text null decodes to an empty map, while an
// empty text fails, so the two are not interchangeable. Nested values stay under their top-level
// key: the first case counts three keys, not the "a" inside "other". 1e400 lies beyond the largest
// double, about 1.8e308, and fails the whole text, not just its key.
TEST(DecodeOrderFilterTest, WhatGivesAMapAndWhatFails) {
  struct Case {
    std::string name;
    std::string text;
    bool ok;
    size_t keys;
  };
  const std::vector<Case> cases = {
      {"object", R"({"level":3,"originalAmount":9900,"other":{"a":[1]}})", true, 3},
      {"empty object with blanks", " {} ", true, 0},
      {"null", "null", true, 0},
      {"empty text", "", false, 0},
      {"array", "[1,2]", false, 0},
      {"number", "5", false, 0},
      {"text", R"("level")", false, 0},
      {"truncated", R"({"level":3)", false, 0},
      {"trailing garbage", R"({"level":3}x)", false, 0},
      {"number too large for a double", R"({"originalAmount":1e400})", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<OrderFilter> decoded = decodeOrderFilter(c.text);
    // A wrong outcome ends the test here, so neither the map nor the error below is read from a
    // result that does not hold it.
    ASSERT_EQ(decoded.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(decoded->size(), c.keys);
    } else {
      EXPECT_FALSE(decoded.error().empty());
    }
  }
}

TEST(DecodeOrderFilterTest, NumbersArriveAsFloatsAndLaterKeysWin) {
  Result<OrderFilter> decoded =
      decodeOrderFilter(R"({"a":9007199254740993,"b":-7,"c":"12","a2":1,"a2":2})");
  ASSERT_TRUE(decoded.ok());
  const OrderFilter& filter = *decoded;
  EXPECT_TRUE(filter.at("a").is_number_float());
  EXPECT_TRUE(filter.at("b").is_number_float());
  EXPECT_TRUE(filter.at("c").is_string());
  // 2^53 + 1 has no double of its own: it reads as 2^53, as any float reader gives it.
  EXPECT_EQ(filterInt(filter, "a"), 9007199254740992);
  EXPECT_EQ(filterInt(filter, "b"), -7);
  // The key a2 stands twice in the text, first with 1 and then with 2, and only the last value is
  // kept.
  EXPECT_EQ(filterInt(filter, "a2"), 2);
}

// Fractions are cut toward zero, so -1.5 gives -1 and not -2. A text counts only if all of it is
// an integer: "1990" reads as 1990, "19.9" as 0. A number above the int64_t range, such as 1e19
// against about 9.2e18, stops at INT64_MAX. Any other type, or a missing key, gives 0.
TEST(FilterIntTest, ValuesUnderAKey) {
  struct Case {
    std::string filter;
    int64_t want;
  };
  const std::vector<Case> cases = {
      {R"({"originalAmount":1990})", 1990},      {R"({"originalAmount":"1990"})", 1990},
      {R"({"originalAmount":19.9})", 19},        {R"({"originalAmount":-1.5})", -1},
      {R"({"originalAmount":null})", 0},         {R"({"originalAmount":true})", 0},
      {R"({"originalAmount":"19.9"})", 0},       {R"({"originalAmount":[1990]})", 0},
      {R"({"originalAmount":1e19})", INT64_MAX}, {R"({"other":1990})", 0},
      {R"({"OriginalAmount":1990})", 0},  // keys are case-sensitive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    Result<OrderFilter> decoded = decodeOrderFilter(c.filter);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(filterInt(*decoded, kOriginalAmountKey), c.want);
  }
}

}  // namespace
}  // namespace ao
