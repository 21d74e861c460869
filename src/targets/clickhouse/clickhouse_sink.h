#pragma once
// The ClickHouse sink of one detail kind: a detail record becomes a row of its twin's table,
// with the kind's clamped times passed through validateAndFormatDate, and a batch becomes one
// RowBinary insert of the columns the table does not fill itself.

#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/instant.h"
#include "base/result.h"
#include "db/clickhouse/clickhouse_client.h"
#include "db/clickhouse/row_binary.h"
#include "records/detail_kind.h"
#include "targets/clickhouse/date_clamp.h"

namespace ao {

template <class Detail>
class ClickhouseSink {
 public:
  using Row = typename DetailKind<Detail>::Twin;

  explicit ClickhouseSink(const ClickhouseClient& db)
      : db_(db), columns_(recordColumnNames<Row>(inserted)) {}

  // Refuses a record with a time that DateTime cannot hold in a column that is not clamped
  // (e.g. an order's create_time before 1970): the server would silently wrap it.
  Result<Row> prepare(Detail record) const {
    Row row{std::move(record)};
    for (auto field : DetailKind<Detail>::clampedTimes) {
      row.*field = validateAndFormatDate(row.*field);
    }
    RowBinaryWriter probe;
    if (Status status = appendRecord(probe, row, inserted); !status.ok()) {
      return status.failure();
    }
    return row;
  }

  Status insert(std::span<Row> rows) const {
    if constexpr (DetailKind<Detail>::stampsInsertTime) {
      const Instant now =
          std::chrono::time_point_cast<Instant::duration>(std::chrono::system_clock::now());
      for (Row& row : rows) row.Comeintime = row.Updatetime = now;
    }
    RowBinaryWriter out;
    for (const Row& row : rows) {
      if (Status status = appendRecord(out, row, inserted); !status.ok()) return status;
    }
    return db_.insertRowBinary(Row::TableName(), columns_, out.data());
  }

 private:
  static bool inserted(std::string_view column) { return !insertOmits<Detail>(column); }

  const ClickhouseClient& db_;
  std::vector<std::string> columns_;
};

}  // namespace ao
