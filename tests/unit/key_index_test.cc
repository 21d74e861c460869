// The run-wide lookups' key index: every key inserted is found with its number through the
// table's growth, a key inserted twice keeps its first number, and texts that differ only in
// their last byte, their length or an embedded NUL are different keys.

#include "lookups/key_index.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ao {
namespace {

TEST(KeyIndex, FindsEveryKeyWithItsNumberThroughGrowth) {
  KeyIndex index;
  EXPECT_EQ(index.find("absent"), std::nullopt);
  for (uint32_t i = 0; i < 5000; ++i) {
    const auto [number, added] = index.insert("DD" + std::to_string(i), i / 2);
    EXPECT_TRUE(added);
    EXPECT_EQ(number, i / 2);
  }
  const auto [again, added] = index.insert("DD7", 99);
  EXPECT_FALSE(added);
  EXPECT_EQ(again, 3u);
  for (uint32_t i = 0; i < 5000; ++i) EXPECT_EQ(index.find("DD" + std::to_string(i)), i / 2);
  EXPECT_EQ(index.size(), 5000u);

  for (const std::string& absent : {std::string("DD5000"), std::string("DD"), std::string("DD1 "),
                                    std::string("dd1"), std::string("DD1\0", 4)}) {
    EXPECT_EQ(index.find(absent), std::nullopt) << absent;
  }
  // Many keys at once answer as one at a time.
  std::vector<std::string> asked = {"DD5000", "DD", "DD1 ", "dd1", std::string("DD1\0", 4)};
  for (uint32_t i = 0; i < 5000; i += 7) asked.push_back("DD" + std::to_string(i));
  std::vector<std::optional<uint32_t>> numbers;
  index.findAll(std::vector<std::string_view>(asked.begin(), asked.end()), numbers);
  ASSERT_EQ(numbers.size(), asked.size());
  for (std::size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(numbers[i], index.find(asked[i])) << asked[i];
  }
  EXPECT_EQ(numbers[5], 0u);

  index.insert(std::string("DD1\0", 4), 7000);
  EXPECT_EQ(index.find(std::string("DD1\0", 4)), 7000u);
  EXPECT_EQ(index.find("DD1"), 0u);
  EXPECT_EQ(index.find(""), std::nullopt);
}

}  // namespace
}  // namespace ao
