// The run-wide lookups' key index: every key inserted is found with its number through the
// table's growth, a key inserted twice keeps its first number, and texts that differ only in
// their last byte, their length or an embedded NUL are different keys.

#include "lookups/key_index.h"

#include <gtest/gtest.h>

#include <string>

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
  index.insert(std::string("DD1\0", 4), 7000);
  EXPECT_EQ(index.find(std::string("DD1\0", 4)), 7000u);
  EXPECT_EQ(index.find("DD1"), 0u);
  EXPECT_EQ(index.find(""), std::nullopt);
}

}  // namespace
}  // namespace ao
