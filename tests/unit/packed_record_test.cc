// The run-wide lookups keep their rows packed: every value read comes back as it went in, at the
// edges of the variable-length integers too, and a column not read comes back empty.

#include "lookups/packed_record.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace ao {

struct PackedSample {
  int64_t Signed = 0;
  uint64_t Unsigned = 0;
  std::string Text;
  OptInstant Time;
  std::string Skipped;
};

template <>
struct RecordSchema<PackedSample> {
  using R = PackedSample;
  static constexpr auto columns = std::tuple{
      Column{"signed", &R::Signed}, Column{"unsigned", &R::Unsigned}, Column{"text", &R::Text},
      Column{"time", &R::Time}, Column{"skipped", &R::Skipped}};
};

namespace {

TEST(RecordPacker, EveryValueReadComesBackAsItWentIn) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr uint64_t kTop = std::numeric_limits<uint64_t>::max();
  const std::string longText(300, 'x');
  const std::vector<PackedSample> samples = {
      {0, 0, "", std::nullopt, "a"},
      {-1, 127, "a", Instant(std::chrono::microseconds(0)), "b"},
      {63, 128, std::string("a\0b", 3), Instant(std::chrono::microseconds(-1)), "c"},
      {-64, 16383, longText, Instant(std::chrono::microseconds(1'766'000'000'000'000)), "d"},
      {64, 16384, "订单", Instant(std::chrono::microseconds(kMin)), "e"},
      {kMin, kTop, std::string(127, 'y'), Instant(std::chrono::microseconds(kMax)), "f"},
      {kMax, kTop - 1, std::string(128, 'z'), std::nullopt, "g"},
  };
  const RecordPacker<PackedSample> packer({0, 1, 2, 3, -1});
  std::string bytes;
  for (const PackedSample& sample : samples) {
    SCOPED_TRACE(sample.Signed);
    packer.pack(sample, bytes);
    const PackedSample back = packer.unpack(bytes);
    EXPECT_EQ(back.Signed, sample.Signed);
    EXPECT_EQ(back.Unsigned, sample.Unsigned);
    EXPECT_EQ(back.Text, sample.Text);
    EXPECT_EQ(back.Time, sample.Time);
    EXPECT_EQ(back.Skipped, "");
  }
  // Small numbers and empty texts take a byte each; an absent time one.
  packer.pack(samples[0], bytes);
  EXPECT_EQ(bytes.size(), 4u);
}

}  // namespace
}  // namespace ao
