#pragma once
// How the rows of one detail kind go into the operator's ClickHouse table: for every column the
// writer sends, the table's column of that name and the encoding its declared type takes. Made
// at the start of a run from the table's definition, before anything is emptied; a table the
// writer cannot fill exactly is refused whole, with the column and type that stand in the way.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/instant.h"
#include "base/result.h"
#include "db/clickhouse/clickhouse_columns.h"
#include "db/clickhouse/clickhouse_type.h"
#include "db/clickhouse/row_binary.h"
#include "records/columns.h"
#include "records/detail_kind.h"
#include "targets/clickhouse/column_encoder.h"

namespace ao {

template <class Detail>
class TablePlan {
 public:
  using Row = typename DetailKind<Detail>::ClickhouseRecord;

  // The plan for the table described by `columns`; an error names the column and its type:
  // a column the writer sends that the table lacks or cannot hold, or a column the table needs
  // (no default, no NULL) that the writer does not send.
  static Result<TablePlan> forTable(const std::vector<ClickhouseColumn>& columns);

  // The columns of the insert, in record order.
  const std::vector<std::string>& columns() const { return names_; }

  // Fits a row to the columns. A time outside what its column holds becomes NULL where the
  // column takes NULL, and why is added to `nulled` ("column create_time: time ... is outside
  // ..."); any other value a column cannot hold refuses the row, with the column named.
  Status fit(Row& row, std::vector<std::string>& nulled) const;

  // Appends a fitted row.
  Status append(RowBinaryWriter& out, const Row& row) const {
    return appendColumns(out, row, 0, encoders_.size());
  }
  // Appends the columns [from, to) of a fitted row, counted in record order.
  Status appendColumns(RowBinaryWriter& out, const Row& row, std::size_t from,
                       std::size_t to) const;

  // Where the kind has its insert-time stamps (the order detail: comeintime, then updatetime),
  // the first of them in record order.
  std::optional<std::size_t> stampsAt() const { return stampsAt_; }
  static constexpr std::size_t kStampColumns = 2;
  // Appends both stamps for the time of the insert.
  Status appendStamps(RowBinaryWriter& out, Instant now) const;

 private:
  // One per column of the record; none for a column the insert leaves out.
  std::vector<std::optional<ColumnEncoder>> encoders_;
  std::vector<std::string> names_;
  std::optional<std::size_t> stampsAt_;
};

template <class Detail>
Result<TablePlan<Detail>> TablePlan<Detail>::forTable(
    const std::vector<ClickhouseColumn>& columns) {
  TablePlan plan;
  Status status;
  std::vector<std::string_view> sent;
  Row sample{};
  std::optional<std::size_t> updatetimeAt;
  forEachColumn(sample, [&]<class Field>(std::string_view name, const Field&) {
    if (!status.ok()) return;
    if (DetailKind<Detail>::stampsInsertTime && name == "comeintime") {
      plan.stampsAt_ = plan.encoders_.size();
    }
    if (name == "updatetime") updatetimeAt = plan.encoders_.size();
    if (insertOmits<Detail>(name)) {
      plan.encoders_.emplace_back();
      return;
    }
    const ClickhouseColumn* column = nullptr;
    for (const ClickhouseColumn& candidate : columns) {
      if (candidate.name == name) column = &candidate;
    }
    if (column == nullptr) {
      status = Error{ErrorKind::kBadData, "column " + std::string(name) + " is missing"};
      return;
    }
    if (column->defaultKind == "MATERIALIZED" || column->defaultKind == "ALIAS") {
      status = Error{ErrorKind::kBadData, "column " + column->name + " " + column->type + " is " +
                                              column->defaultKind + " and cannot be written"};
      return;
    }
    Result<ClickhouseType> type = parseClickhouseType(column->type);
    Result<ColumnEncoder> encoder = type.ok()
                                        ? ColumnEncoder::forColumn(fieldKindOf<Field>(), *type)
                                        : Result<ColumnEncoder>(type.failure());
    if (!encoder.ok()) {
      status = Error{ErrorKind::kBadData, "column " + column->name + ": " + encoder.error()};
      return;
    }
    plan.encoders_.emplace_back(std::move(*encoder));
    plan.names_.emplace_back(name);
    sent.push_back(name);
  });
  if (!status.ok()) return status.failure();
  // The stamps are filled in at the insert, between the row's other columns: the record keeps
  // them side by side.
  static_assert(!DetailKind<Detail>::stampsInsertTime || kStampColumns == 2);
  if (DetailKind<Detail>::stampsInsertTime &&
      (!plan.stampsAt_ || updatetimeAt != *plan.stampsAt_ + 1)) {
    return Error{ErrorKind::kFailed, "comeintime and updatetime are not side by side"};
  }
  for (const ClickhouseColumn& column : columns) {
    bool isSent = false;
    for (std::string_view name : sent) isSent = isSent || name == column.name;
    if (isSent || !column.defaultKind.empty()) continue;
    Result<ClickhouseType> type = parseClickhouseType(column.type);
    if (type.ok() && type->nullable) continue;
    return Error{ErrorKind::kBadData, "column " + column.name + " " + column.type +
                                          " has no default and the writer does not send it"};
  }
  return plan;
}

template <class Detail>
Status TablePlan<Detail>::fit(Row& row, std::vector<std::string>& nulled) const {
  Status status;
  std::size_t k = 0;
  forEachColumn(row, [&]<class Field>(std::string_view name, Field& field) {
    const std::optional<ColumnEncoder>& encoder = encoders_[k++];
    if (!status.ok() || !encoder) return;
    Status fits = encoder->check(field);
    if constexpr (std::is_same_v<Field, OptInstant>) {
      if (!fits.ok() && field && encoder->nullable()) {
        field.reset();
        nulled.push_back("column " + std::string(name) + ": " + fits.error());
        return;
      }
    }
    if (!fits.ok())
      status = Error{fits.kind(), "column " + std::string(name) + ": " + fits.error()};
  });
  return status;
}

template <class Detail>
Status TablePlan<Detail>::appendColumns(RowBinaryWriter& out, const Row& row, std::size_t from,
                                        std::size_t to) const {
  const std::size_t start = out.size();
  Status status;
  std::size_t k = 0;
  forEachColumn(row, [&](std::string_view name, const auto& field) {
    const std::size_t column = k++;
    const std::optional<ColumnEncoder>& encoder = encoders_[column];
    if (!status.ok() || !encoder || column < from || column >= to) return;
    if (Status appended = encoder->append(out, field); !appended.ok()) {
      status = Error{appended.kind(), "column " + std::string(name) + ": " + appended.error()};
    }
  });
  if (!status.ok()) out.truncate(start);
  return status;
}

template <class Detail>
Status TablePlan<Detail>::appendStamps(RowBinaryWriter& out, Instant now) const {
  const OptInstant stamp = now;
  for (std::size_t k = 0; k < kStampColumns; ++k) {
    if (Status appended = encoders_[*stampsAt_ + k]->append(out, stamp); !appended.ok()) {
      return appended;
    }
  }
  return Status();
}

}  // namespace ao
