#pragma once
// How one field of a detail record goes into one column of the operator's ClickHouse table.
// RowBinary carries no types: the bytes of a row must follow the declared type of every column,
// or the server misreads everything after the first difference. So the encoding is chosen from
// the type the table declares, and a value the type cannot hold exactly is refused, never
// altered: a negative amount into an unsigned column, a number beyond the width, an amount other
// than 0 or 1 into a Bool, a text longer than a FixedString, a time outside what the type reads
// back as stored on every server version (DateTime and Date: 1970 to early February 2106;
// DateTime64 and Date32: 1925 to 2283-11-11), an absent time in a column without NULL.
//
// Texts go into String, FixedString(n), and their LowCardinality and Nullable forms; amounts
// into Int8..Int256, UInt8..UInt256 (little-endian, two's complement), Bool (one byte, 0 or 1),
// Decimal(P,S) (Decimal32/64/128: the amount as the number it is, in the scale the operator
// chose), Float32/Float64, and their Nullable forms; times into DateTime, DateTime('zone'),
// DateTime64(p[, 'zone']), Date and Date32 (the day in the process's zone; Date32 as a signed
// count of days) and their Nullable forms. Any other type, and LowCardinality around anything
// but a text, is refused: the table is then refused before it is emptied.

#include <cstdint>
#include <string>

#include "base/instant.h"
#include "base/result.h"
#include "db/clickhouse/clickhouse_type.h"
#include "db/clickhouse/row_binary.h"
#include "records/field_kind.h"

namespace ao {

class ColumnEncoder {
 public:
  // The encoding of a `field` value into a column of `type`; an error says why there is none.
  static Result<ColumnEncoder> forColumn(FieldKind field, const ClickhouseType& type);

  bool nullable() const { return nullable_; }

  // Whether the column holds the value exactly; the error says why not.
  Status check(const std::string& text) const;
  Status check(int64_t number) const;
  Status check(const OptInstant& time) const;

  // Appends the value after check(); nothing is appended when it fails.
  Status append(RowBinaryWriter& out, const std::string& text) const;
  Status append(RowBinaryWriter& out, int64_t number) const;
  Status append(RowBinaryWriter& out, const OptInstant& time) const;

 private:
  enum class Encoding {
    kString,
    kFixedString,
    kSigned,
    kUnsigned,
    kBool,
    kDecimal,
    kFloat32,
    kFloat64,
    kDateTime,
    kDateTime64,
    kDate,
    kDate32,
  };

  Result<int64_t> timeValue(Instant time) const;

  std::string type_;  // as declared, for messages
  Encoding encoding_ = Encoding::kString;
  bool nullable_ = false;
  int bytes_ = 0;  // integer and decimal width, FixedString length
  int scale_ = 0;  // decimal scale, DateTime64 precision
  int precision_ = 0;
};

}  // namespace ao
