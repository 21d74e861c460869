#pragma once
// The ClickHouse sink of one detail kind: a detail record becomes a row of its twin's table,
// with the kind's clamped times passed through validateAndFormatDate and every value fitted to
// the column the table declares (table_plan.h); a batch becomes one RowBinary insert.
//
// An insert whose reply is lost is never sent again blindly: the server may have stored it.
// Each insert carries a query id of its own, by which insertFate learns what became of it.

#include <atomic>
#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/instant.h"
#include "base/result.h"
#include "common_utils/log/log.h"
#include "db/clickhouse/clickhouse_client.h"
#include "db/clickhouse/insert_fate.h"
#include "db/clickhouse/row_binary.h"
#include "records/detail_kind.h"
#include "targets/clickhouse/date_clamp.h"
#include "targets/clickhouse/table_plan.h"

namespace ao {

template <class Detail>
class ClickhouseSink {
 public:
  using Row = typename DetailKind<Detail>::Twin;

  // `failureMessage` is the kind's; a time stored as NULL is logged under it and counted in
  // `nulled`.
  ClickhouseSink(const ClickhouseClient& db, const TablePlan<Detail>& plan,
                 std::string_view failureMessage, std::atomic<int64_t>& nulled)
      : db_(db), plan_(plan), failureMessage_(failureMessage), nulled_(nulled) {}

  // The row, or why the table cannot hold it (refused before anything is sent). A time that
  // its column cannot hold is stored as NULL where the column takes NULL, logged once.
  Result<Row> prepare(Detail record) const {
    Row row{std::move(record)};
    for (auto field : DetailKind<Detail>::clampedTimes) {
      row.*field = validateAndFormatDate(row.*field);
    }
    std::vector<std::string> nulled;
    if (Status fits = plan_.fit(row, nulled); !fits.ok()) return fits.failure();
    for (const std::string& why : nulled) {
      namespace log = common_utils::log;
      log::Info(failureMessage_, log::Error(why + "; stored as NULL"),
                log::String("order_code", row.OrderCode));
      ++nulled_;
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
      if (Status status = plan_.append(out, row); !status.ok()) return status;
    }
    const std::string queryId = newQueryId();
    Status inserted = db_.insertRowBinary(Row::TableName(), plan_.columns(), out.data(), queryId);
    if (inserted.kind() == ErrorKind::kUnknownOutcome) return insertFate(db_, queryId);
    return inserted;
  }

 private:
  const ClickhouseClient& db_;
  const TablePlan<Detail>& plan_;
  std::string_view failureMessage_;
  std::atomic<int64_t>& nulled_;
};

}  // namespace ao
