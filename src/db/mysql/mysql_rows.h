#pragma once
// The rows a statement returned, read whole, and their mapping onto records: each result
// column lands in the record's field of the same column name (ASCII case ignored). Columns
// the record lacks are ignored; fields without a column keep their value. NULL gives the
// zero value: empty text, 0, absent time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/instant.h"
#include "base/result.h"
#include "records/columns.h"

namespace ao {

// One value of a row as read: NULL, an integer (signed or unsigned column), a text (any
// bytes, including NUL; it lives as long as its RowSet) or a time.
using Cell = std::variant<std::monostate, int64_t, uint64_t, std::string_view, Instant>;

// Conversions of a cell into the field types of records. On failure the field keeps its
// value and the error says why.
Status assignCell(const Cell& cell, int64_t& field);
Status assignCell(const Cell& cell, uint64_t& field);
Status assignCell(const Cell& cell, std::string& field);
Status assignCell(const Cell& cell, OptInstant& field);

class RowSet;

// The first column of the first row as a number: the answer of a one-value query (a count, a
// function's value). nullopt when it is NULL; an error when no row came or it is no number.
Result<std::optional<int64_t>> firstNumber(const RowSet& rows);

class RowSet {
 public:
  // Where a text is among the texts of the rows.
  struct TextAt {
    uint32_t offset;
    uint32_t size;
  };
  // A value as kept: a text by where it is.
  using StoredCell = std::variant<std::monostate, int64_t, uint64_t, TextAt, Instant>;

  RowSet() = default;
  // `texts`: the bytes of every text of `cells`, one after the other.
  RowSet(std::vector<std::string> columns, std::vector<StoredCell> cells, std::string texts);

  size_t size() const { return rows_; }
  bool empty() const { return rows_ == 0; }
  const std::vector<std::string>& columns() const { return columns_; }
  Cell at(size_t row, size_t column) const {
    return cellOf(cells_[row * columns_.size() + column]);
  }

  // Where each field of Record is among the columns, in the record's order (-1: absent):
  // found once for all the rows to read.
  template <class Record>
  std::vector<int> fieldColumns() const;

  // Reads row `row` into `record`. A column that does not convert leaves its field as it
  // was; the other fields are still read, and the first such error is returned.
  template <class Record>
  Status scan(size_t row, Record& record, const std::vector<int>& fieldColumns) const;
  template <class Record>
  Status scan(size_t row, Record& record) const {
    return scan(row, record, fieldColumns<Record>());
  }

  // Every row into a fresh record. The first row that does not convert fails the whole.
  template <class Record>
  Result<std::vector<Record>> scanAll() const;

 private:
  Cell cellOf(const StoredCell& stored) const {
    return std::visit(
        [this](const auto& value) -> Cell {
          if constexpr (std::is_same_v<std::decay_t<decltype(value)>, TextAt>) {
            return std::string_view(texts_.data() + value.offset, value.size);
          } else {
            return value;
          }
        },
        stored);
  }
  // The result column named `name`; `hint` is where it is when the columns come in the
  // record's own order (as they do for the handle's selects). -1 when absent.
  int columnIndex(std::string_view name, size_t hint) const;

  std::vector<std::string> columns_;
  std::vector<StoredCell> cells_;
  std::string texts_;
  size_t rows_ = 0;
};

template <class Record>
std::vector<int> RowSet::fieldColumns() const {
  std::vector<int> found;
  Record record{};
  forEachColumn(record, [&](std::string_view name, auto&) {
    // The handle's selects name the columns in the record's order, maybe after a first one of
    // their own.
    const size_t hint = found.empty() ? 0 : static_cast<size_t>(std::max(found.back(), -1) + 1);
    found.push_back(columnIndex(name, hint));
  });
  return found;
}

template <class Record>
Status RowSet::scan(size_t row, Record& record, const std::vector<int>& fieldColumns) const {
  Status first;
  size_t position = 0;
  forEachColumn(record, [&](std::string_view name, auto& field) {
    const int column = fieldColumns[position++];
    if (column < 0) return;
    Status status = assignCell(at(row, static_cast<size_t>(column)), field);
    if (!status.ok() && first.ok()) {
      first = Error{status.kind(), "column " + std::string(name) + ": " + status.error()};
    }
  });
  return first;
}

template <class Record>
Result<std::vector<Record>> RowSet::scanAll() const {
  std::vector<Record> records(rows_);
  const std::vector<int> columns = fieldColumns<Record>();
  for (size_t row = 0; row < rows_; ++row) {
    Status status = scan(row, records[row], columns);
    if (!status.ok()) {
      return Error{status.kind(), "row " + std::to_string(row + 1) + ": " + status.error()};
    }
  }
  return records;
}

}  // namespace ao
