#pragma once
// ClickHouse's RowBinary input format: each row is its values one after another, little-endian
// integers, strings with a LEB128 length, Nullable values behind a 0 (present) or 1 (NULL) byte.
// Values go over unescaped and exact; a row that cannot be written exactly is refused rather than
// altered (a DateTime beyond its range would silently wrap on the server).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/instant.h"
#include "base/result.h"
#include "records/columns.h"

namespace ao {

// DateTime holds the seconds 0 .. 2^32-1 after 1970-01-01 00:00:00 UTC, that is up to
// 2106-02-07 06:28:15 UTC. The fraction of a second is dropped toward the earlier second.
// The error names the time in UTC.
Result<uint32_t> dateTimeSeconds(Instant time);

class RowBinaryWriter {
 public:
  void appendInt64(int64_t value);
  void appendUInt64(uint64_t value);
  // The low `bytes` bytes of `value`, little-endian: any integer width up to 8 bytes.
  void appendLittleEndian(uint64_t value, int bytes);
  // `value` in two's complement over `bytes` bytes, little-endian: any integer width, those
  // beyond 8 bytes (Int128, Int256) with its sign repeated in the bytes above the eighth.
  void appendInteger(int64_t value, int bytes);
  void appendInt128(__int128 value);
  void appendFloat32(float value);
  void appendFloat64(double value);
  // The marker of a Nullable value: 1 NULL (nothing follows), 0 present (the value follows).
  void appendNullMarker(bool isNull) { data_.push_back(isNull ? 1 : 0); }
  void appendString(std::string_view value);
  // FixedString(n): the bytes, padded with zero bytes to n; the value must not be longer.
  void appendFixedString(std::string_view value, std::size_t n);
  // DateTime; nothing is appended when the time is outside its range.
  Status appendDateTime(Instant time);
  // Nullable(DateTime); nothing is appended when the time is outside DateTime's range.
  Status appendNullableDateTime(const OptInstant& time);

  // Bytes encoded before, by another writer.
  void appendEncoded(std::string_view bytes) { data_.append(bytes); }
  void reserve(std::size_t size) { data_.reserve(size); }
  // Hands over what was appended; the writer is empty afterwards.
  std::string take() { return std::move(data_); }

  const std::string& data() const { return data_; }
  std::size_t size() const { return data_.size(); }
  // Drops everything appended after the first `size` bytes (to undo a half-written row).
  void truncate(std::size_t size) { data_.resize(size); }

 private:
  std::string data_;
};

// Appends one field by its C++ type: int64_t -> Int64, uint64_t -> UInt64, std::string ->
// String, OptInstant -> Nullable(DateTime), Instant -> DateTime. Other types do not compile, so
// that a record field never meets a column of a different width unnoticed.
template <class T>
Status appendField(RowBinaryWriter& out, const T& value) {
  if constexpr (std::is_same_v<T, int64_t>) {
    out.appendInt64(value);
  } else if constexpr (std::is_same_v<T, uint64_t>) {
    out.appendUInt64(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    out.appendString(value);
  } else if constexpr (std::is_same_v<T, OptInstant>) {
    return out.appendNullableDateTime(value);
  } else if constexpr (std::is_same_v<T, Instant>) {
    return out.appendDateTime(value);
  } else {
    static_assert(sizeof(T) == 0, "no RowBinary encoding for this field type");
  }
  return Status();
}

// The names of the record's columns that `keep(name)` selects, in column order: the column list
// of an INSERT whose rows appendRecord writes with the same `keep`.
template <class Record, class Keep>
std::vector<std::string> recordColumnNames(Keep&& keep) {
  std::vector<std::string> names;
  const auto add_if_kept = [&](std::string_view name) {
    if (keep(name)) names.emplace_back(name);
  };
  std::apply([&](const auto&... column) { (add_if_kept(column.name), ...); },
             RecordSchema<Record>::columns);
  return names;
}

// Appends one row: the record's columns that `keep(name)` selects, in column order. On an error
// (a time outside DateTime's range) nothing of the row stays in `out`; the error names the
// column.
template <class Record, class Keep>
Status appendRecord(RowBinaryWriter& out, const Record& record, Keep&& keep) {
  const std::size_t start = out.size();
  Status status;
  forEachColumn(record, [&](std::string_view name, const auto& field) {
    if (!status.ok() || !keep(name)) return;
    Status field_status = appendField(out, field);
    if (!field_status.ok()) {
      status =
          Error{field_status.kind(), "column " + std::string(name) + ": " + field_status.error()};
    }
  });
  if (!status.ok()) out.truncate(start);
  return status;
}

}  // namespace ao
