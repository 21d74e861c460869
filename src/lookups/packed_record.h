#pragma once
// A record kept in memory as the bytes of the fields it was read with, for the run-wide lookups:
// a record type has room for every column of its table, but a lookup reads a few (three of the
// stored order detail's hundred), and the room of the others would be most of the memory.
//
// Each field read is written in the record's order: integers as variable-length numbers (seven
// bits a byte, low bits first; signed ones zigzagged, so that small negatives stay short), texts
// after their length written so, times in 8 bytes after a byte saying whether there is one. Most
// of a source row's integers are small and many of its texts empty: each then takes one byte.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/instant.h"
#include "records/columns.h"

namespace ao {

template <class Record>
class RecordPacker {
 public:
  // `read[i]`: whether the record's i-th column is read (RowSet::fieldColumns gives -1 when not).
  explicit RecordPacker(const std::vector<int>& fieldColumns) {
    for (int column : fieldColumns) read_.push_back(column >= 0);
  }

  // The record's bytes into `bytes` (what it held is dropped).
  void pack(const Record& record, std::string& bytes) const {
    bytes.clear();
    std::size_t position = 0;
    forEachColumn(record, [&](std::string_view, const auto& field) {
      if (read_[position++]) put(bytes, field);
    });
  }

  Record unpack(std::string_view bytes) const {
    Record record{};
    std::size_t position = 0;
    forEachColumn(record, [&](std::string_view, auto& field) {
      if (read_[position++]) take(bytes, field);
    });
    return record;
  }

 private:
  template <class T>
  static void putRaw(std::string& bytes, T value) {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
  }
  template <class T>
  static T takeRaw(std::string_view& bytes) {
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    bytes.remove_prefix(sizeof(T));
    return value;
  }

  static void putVarint(std::string& bytes, uint64_t value) {
    while (value >= 0x80) {
      bytes += static_cast<char>((value & 0x7f) | 0x80);
      value >>= 7;
    }
    bytes += static_cast<char>(value);
  }
  static uint64_t takeVarint(std::string_view& bytes) {
    uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
      const auto byte = static_cast<unsigned char>(bytes.front());
      bytes.remove_prefix(1);
      value |= static_cast<uint64_t>(byte & 0x7f) << shift;
      if (byte < 0x80) return value;
    }
  }

  static void put(std::string& bytes, int64_t value) {
    putVarint(bytes, (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63));
  }
  static void put(std::string& bytes, uint64_t value) { putVarint(bytes, value); }
  static void put(std::string& bytes, const std::string& value) {
    putVarint(bytes, value.size());
    bytes += value;
  }
  static void put(std::string& bytes, const OptInstant& value) {
    bytes += value ? '\1' : '\0';
    if (value) putRaw(bytes, value->time_since_epoch().count());
  }

  static void take(std::string_view& bytes, int64_t& value) {
    const uint64_t zigzag = takeVarint(bytes);
    value = static_cast<int64_t>((zigzag >> 1) ^ (~(zigzag & 1) + 1));
  }
  static void take(std::string_view& bytes, uint64_t& value) { value = takeVarint(bytes); }
  static void take(std::string_view& bytes, std::string& value) {
    const auto size = static_cast<std::size_t>(takeVarint(bytes));
    value.assign(bytes.substr(0, size));
    bytes.remove_prefix(size);
  }
  static void take(std::string_view& bytes, OptInstant& value) {
    const bool present = bytes.front() != '\0';
    bytes.remove_prefix(1);
    value.reset();
    if (present) value = Instant(std::chrono::microseconds(takeRaw<int64_t>(bytes)));
  }

  std::vector<bool> read_;
};

}  // namespace ao
