/*
 * Pins the bytes that RowBinaryWriter produces for ClickHouse and the way whole records are
 * written through it. The first tests append single values and compare the buffer with bytes
 * spelled out by hand. The record tests go through RecordSchema: a predicate on column names picks
 * the fields, recordColumnNames lists them and appendRecord writes their values. Both must pick
 * the same columns in the same order, because the row bytes carry no names. A refused value or row
 * has to leave the buffer as it was before the call.
 */
#include "db/clickhouse/row_binary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/detail_kind.h"

namespace ao {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Bytes as a string, for readable expectations.
std::string bytes(std::initializer_list<int> values) {
  // Takes ints because a literal such as 0xff in a list of char would be a narrowing error where
  // char is signed.
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

Instant at(sys_days day, microseconds since_midnight = 0us) { return day + since_midnight; }

constexpr sys_days kEpoch = sys_days{1970y / 1 / 1};
// The last second a uint32_t can count from the epoch is 4294967295, which is 49710 days and 23295
// seconds, or 2106-02-07 06:28:15.
constexpr sys_days kLastDay = sys_days{2106y / 2 / 7};
const Instant kLastSecond = at(kLastDay, 6h + 28min + 15s);

TEST(RowBinaryTest, IntegersAreLittleEndian) {
  RowBinaryWriter out;
  // In two's complement -2 is 0xff...fe, so its low byte 0xfe comes first. The next value has
  // eight different bytes, so any swapped pair would show.
  out.appendInt64(-2);
  out.appendInt64(0x0102030405060708);
  out.appendUInt64(UINT64_MAX);
  EXPECT_EQ(out.data(), bytes({0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,  //
                               0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  //
                               0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}));
}

// LEB128 stores seven bits per byte, lowest group first, with the high bit set while more follow.
// 300 = 2 * 128 + 44 gives 0x80 | 44 = 0xac, then 0x02. 127 and 128 sit on either side of the step
// from one byte to two.
TEST(RowBinaryTest, StringsCarryALeb128ByteLength) {
  struct Case {
    std::string text;
    std::string prefix;
  };
  const std::vector<Case> cases = {
      {"", bytes({0x00})},
      {"退款", bytes({0x06})},  // six UTF-8 bytes, not two characters
      {std::string(127, 'a'), bytes({0x7f})},
      {std::string(128, 'a'), bytes({0x80, 0x01})},
      {std::string(300, 'a'), bytes({0xac, 0x02})},
      {std::string(16384, 'a'), bytes({0x80, 0x80, 0x01})},
  };
  for (const Case& c : cases) {
    RowBinaryWriter out;
    out.appendString(c.text);
    EXPECT_EQ(out.data(), c.prefix + c.text) << c.text.size() << " bytes";
  }
}

// The fraction is dropped before the upper bound is judged, so the last second plus 999999us still
// fits. Below the epoch that must not happen by cutting towards zero: -0.5s would become 0 and
// pass as the epoch itself.
TEST(RowBinaryTest, DateTimeRangeAndTruncation) {
  struct Case {
    const char* name;
    Instant time;
    bool fits;
    uint32_t seconds;
  };
  const std::vector<Case> cases = {
      {"epoch", at(kEpoch), true, 0},
      {"fraction dropped", at(kEpoch, 1s + 999999us), true, 1},
      {"2024-05-01 02:00:00 +0800", at(sys_days{2024y / 4 / 30}, 18h), true, 1714500000},
      {"last second", kLastSecond, true, UINT32_MAX},
      {"last second, fraction", kLastSecond + 999999us, true, UINT32_MAX},
      {"one second after", kLastSecond + 1s, false, 0},
      {"half a second before the epoch", at(kEpoch) - 500000us, false, 0},
      {"year 1", at(sys_days{1y / 1 / 1}), false, 0},
  };
  for (const Case& c : cases) {
    Result<uint32_t> seconds = dateTimeSeconds(c.time);
    // ASSERT rather than EXPECT: it leaves the test on a mismatch, so the dereference below never
    // meets a failed result.
    ASSERT_EQ(seconds.ok(), c.fits) << c.name;
    if (c.fits) {
      EXPECT_EQ(*seconds, c.seconds) << c.name;
    }
  }
  EXPECT_EQ(dateTimeSeconds(kLastSecond + 1s).error(),
            "time 2106-02-07 06:28:16 UTC is outside the range of DateTime (1970-01-01 00:00:00 "
            "to 2106-02-07 06:28:15 UTC)");
}

TEST(RowBinaryTest, NullableAndPlainDateTime) {
  RowBinaryWriter out;
  ASSERT_TRUE(out.appendNullableDateTime(std::nullopt).ok());
  ASSERT_TRUE(out.appendNullableDateTime(at(kEpoch, 258s)).ok());
  ASSERT_TRUE(out.appendDateTime(kLastSecond).ok());
  // 258 is 0x0102, so its four bytes are 02 01 00 00. The plain DateTime has no marker byte in
  // front.
  EXPECT_EQ(out.data(), bytes({0x01,                          // NULL, no value
                               0x00, 0x02, 0x01, 0x00, 0x00,  // present: 258
                               0xff, 0xff, 0xff, 0xff}));

  // Refused values leave nothing behind, not even the NULL marker.
  EXPECT_FALSE(out.appendNullableDateTime(kLastSecond + 1s).ok());
  EXPECT_FALSE(out.appendDateTime(at(kEpoch) - 1s).ok());
  // 1 byte for the NULL, 5 for marker and value, 4 for the plain DateTime.
  EXPECT_EQ(out.size(), 10u);
}

// A record of each field type, with a column that inserts leave out.
struct Sample {
  int64_t ID = 0;
  std::string Name;
  int64_t Amount = 0;
  uint64_t Count = 0;
  OptInstant PaidAt;
  Instant CreatedAt;
};

}  // namespace

// A specialization must be declared in a namespace that encloses the template, which the unnamed
// one does not, so that one is closed and reopened around it. The order of this tuple is the order
// of the columns in a row.
template <>
struct RecordSchema<Sample> {
  static constexpr auto columns = std::tuple{
      Column{"id", &Sample::ID},          Column{"name", &Sample::Name},
      Column{"amount", &Sample::Amount},  Column{"count", &Sample::Count},
      Column{"paid_at", &Sample::PaidAt}, Column{"created_at", &Sample::CreatedAt},
  };
};

namespace {

bool notId(std::string_view column) { return column != "id"; }

TEST(RowBinaryRecordTest, SelectedColumnsInColumnOrder) {
  EXPECT_EQ(recordColumnNames<Sample>(notId),
            (std::vector<std::string>{"name", "amount", "count", "paid_at", "created_at"}));

  // The ID 7 must not turn up in the bytes. The name is one character but three UTF-8 bytes, hence
  // the length 0x03.
  const Sample sample{7, "甲", -1, 2, std::nullopt, at(kEpoch, 1s)};
  RowBinaryWriter out;
  ASSERT_TRUE(appendRecord(out, sample, notId).ok());
  EXPECT_EQ(out.data(), bytes({0x03, 0xe7, 0x94, 0xb2,                          // name
                               0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,  // amount
                               0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // count
                               0x01,                                            // paid_at
                               0x01, 0x00, 0x00, 0x00}));                       // created_at
}

TEST(RowBinaryRecordTest, RowWithATimeOutOfRangeIsRefusedWhole) {
  RowBinaryWriter out;
  const Sample good{1, "a", 1, 1, at(kEpoch), at(kEpoch)};
  ASSERT_TRUE(appendRecord(out, good, notId).ok());
  // A copy, taken before the failing call, so that a later change to the buffer can be noticed.
  const std::string one_row = out.data();

  // The failing field comes after fields already written: they must go too.
  Sample late = good;
  late.PaidAt = kLastSecond + 1s;
  Status status = appendRecord(out, late, notId);
  ASSERT_FALSE(status.ok());
  // rfind from position 0 can match only at the start, so this checks that the message begins with
  // the column's name.
  EXPECT_EQ(status.error().rfind("column paid_at: time 2106-02-07 06:28:16 UTC", 0), 0u)
      << status.error();
  EXPECT_EQ(out.data(), one_row);

  // A refused value in a column that is not selected does not matter.
  Sample early = good;
  early.CreatedAt = at(kEpoch) - 1s;
  EXPECT_FALSE(appendRecord(out, early, notId).ok());
  // The same record passes once created_at is left out: a field that is not selected is not
  // encoded, so its range is not checked either.
  EXPECT_TRUE(appendRecord(out, early, [](std::string_view c) { return c != "created_at"; }).ok());
}

// The writers' own rows: every field type of the four ClickHouse twins has an encoding, and the
// columns an insert names are exactly those its rows carry.
template <class Detail>
void expectTwinEncodes() {
  using ClickhouseRecord = typename DetailKind<Detail>::ClickhouseRecord;
  const auto keep = [](std::string_view column) { return !insertOmits<Detail>(column); };
  const std::vector<std::string> names = recordColumnNames<ClickhouseRecord>(keep);
  // Fails if omittedColumns names a column the record lacks or names one twice, since fewer
  // columns would then drop out than the list is long.
  EXPECT_EQ(names.size(),
            columnCount<ClickhouseRecord>() - DetailKind<Detail>::omittedColumns.size());

  ClickhouseRecord row;
  row.SaleTime = at(kEpoch, 1s);
  RowBinaryWriter out;
  ASSERT_TRUE(appendRecord(out, row, keep).ok());
  // Only SaleTime changes between the two calls, so the second failure shows that this column is
  // among the selected ones and is checked for range.
  row.SaleTime = kLastSecond + 1s;
  EXPECT_FALSE(appendRecord(out, row, keep).ok()) << ClickhouseRecord::TableName();
}

TEST(RowBinaryRecordTest, DetailTwinsEncode) {
  expectTwinEncodes<DwdFAccountOrder>();
  expectTwinEncodes<DwdFAccountOrderChange>();
  expectTwinEncodes<DwdFAccountReturn>();
  expectTwinEncodes<DwdFAccountReturnChange>();
}

}  // namespace
}  // namespace ao
