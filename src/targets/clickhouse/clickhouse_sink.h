#pragma once
// The ClickHouse sink of one detail kind: a detail record becomes a row of its twin's table,
// with the kind's clamped times passed through validateAndFormatDate and every value fitted to
// the column the table declares (table_plan.h); a batch becomes one RowBinary insert.
//
// A row is encoded as soon as it is taken from the queue and waits for its insert as those
// bytes, far fewer than the row takes as a record. The order detail's insert-time stamps are
// filled in when the batch is sent.
//
// An insert whose reply is lost is never sent again blindly: the server may have stored it.
// Each insert carries a query id of its own, by which insertFate learns what became of it.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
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

// A row ready for its insert: the RowBinary of its columns, split where the insert-time stamps
// go (all of them in `head` for a kind without stamps), and its order code for the log.
struct EncodedRow {
  std::string OrderCode;
  std::string head;
  std::string tail;
};

template <class Detail>
class ClickhouseSink {
 public:
  using Row = EncodedRow;
  using Table = typename DetailKind<Detail>::Twin;  // the record as the table's row

  // `failureMessage` is the kind's; a time stored as NULL is logged under it and counted in
  // `nulled`. `table`: where the rows go; the kind's own table when none is given.
  ClickhouseSink(const ClickhouseClient& db, const TablePlan<Detail>& plan,
                 std::string_view failureMessage, std::atomic<int64_t>& nulled,
                 std::string table = Table::TableName())
      : db_(db),
        plan_(plan),
        failureMessage_(failureMessage),
        nulled_(nulled),
        table_(std::move(table)) {}

  // The row, or why the table cannot hold it (refused before anything is sent). A time that
  // its column cannot hold is stored as NULL where the column takes NULL, logged once.
  Result<Row> prepare(Detail record) const {
    Table row{std::move(record)};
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
    return encoded(row);
  }

  Status insert(std::span<Row> rows) const {
    const Instant now =
        std::chrono::time_point_cast<Instant::duration>(std::chrono::system_clock::now());
    std::size_t size = 0;
    for (const Row& row : rows) size += row.head.size() + row.tail.size();
    RowBinaryWriter out;
    out.reserve(size + rows.size() * 2 * sizeof(int64_t));
    for (const Row& row : rows) {
      out.appendEncoded(row.head);
      if (plan_.stampsAt()) {
        if (Status stamped = plan_.appendStamps(out, now); !stamped.ok()) return stamped;
      }
      out.appendEncoded(row.tail);
    }
    const std::string queryId = newQueryId();
    Status inserted = db_.insertRowBinary(table_, plan_.columns(), out.data(), queryId);
    if (inserted.kind() == ErrorKind::kUnknownOutcome) return insertFate(db_, queryId);
    return inserted;
  }

 private:
  Result<Row> encoded(const Table& row) const {
    using Plan = TablePlan<Detail>;
    const std::size_t columns = columnCount<Table>();
    const std::size_t stampsAt = plan_.stampsAt().value_or(columns);
    const std::size_t tailAt = std::min(columns, stampsAt + Plan::kStampColumns);
    RowBinaryWriter head;
    RowBinaryWriter tail;
    if (Status status = plan_.appendColumns(head, row, 0, stampsAt); !status.ok()) {
      return status.failure();
    }
    if (Status status = plan_.appendColumns(tail, row, tailAt, columns); !status.ok()) {
      return status.failure();
    }
    return Row{row.OrderCode, head.take(), tail.take()};
  }

  const ClickhouseClient& db_;
  const TablePlan<Detail>& plan_;
  std::string_view failureMessage_;
  std::atomic<int64_t>& nulled_;
  std::string table_;
};

}  // namespace ao
