#pragma once
// The ClickHouse sink of one detail kind: a detail record becomes a row of its ClickHouse table,
// with the kind's clamped times passed through validateAndFormatDate and every value fitted to
// the column the table declares (table_plan.h); a batch becomes one RowBinary insert.
//
// A row is encoded as soon as it is taken from the queue and waits for its insert as those
// bytes, far fewer than the row takes as a record. The order detail's insert-time stamps are
// filled in when the batch is sent, and the rows are sent from where they are held.
//
// An insert whose reply is lost is never sent again blindly: the server may have stored it.
// Each insert carries a query id of its own, by which insertFate learns what became of it.
// Into a Distributed table, an insert that failed may have been stored on some shards and not
// on others: it is never sent again either (onShards).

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

// A row ready for its insert: the RowBinary of its columns, without the insert-time stamps,
// which go in at `stampsAt` (for a kind with stamps), and its order code for the log.
struct EncodedRow {
  std::string OrderCode;
  std::string bytes;
  std::size_t stampsAt = 0;
};

template <class Detail>
class ClickhouseSink {
 public:
  using Row = EncodedRow;
  using Table = typename DetailKind<Detail>::ClickhouseRecord;  // the record as the table's row

  // `failureMessage` is the kind's; a time stored as NULL is logged under it and counted in
  // `nulled`. `table`: where the rows go; the kind's own table when none is given.
  ClickhouseSink(const ClickhouseClient& db, const TablePlan<Detail>& plan,
                 std::string_view failureMessage, std::atomic<int64_t>& nulled,
                 std::string table = Table::TableName(), bool distributed = false)
      : db_(db),
        plan_(plan),
        failureMessage_(failureMessage),
        nulled_(nulled),
        table_(std::move(table)),
        distributed_(distributed) {}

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

  static std::size_t bytesOf(const Row& row) {
    return sizeof(Row) + row.bytes.capacity() + row.OrderCode.capacity();
  }

  // The rows go out as they are held, with the stamps, the same for every row, between their
  // two parts.
  Status insert(std::span<Row> rows) const {
    const Instant now =
        std::chrono::time_point_cast<Instant::duration>(std::chrono::system_clock::now());
    RowBinaryWriter stamps;
    if (plan_.stampsAt()) {
      if (Status stamped = plan_.appendStamps(stamps, now); !stamped.ok()) return stamped;
    }
    std::vector<std::string_view> pieces;
    pieces.reserve(rows.size() * (plan_.stampsAt() ? 3 : 1));
    for (const Row& row : rows) {
      const std::string_view bytes = row.bytes;
      if (!plan_.stampsAt()) {
        pieces.push_back(bytes);
        continue;
      }
      pieces.push_back(bytes.substr(0, row.stampsAt));
      pieces.push_back(stamps.data());
      pieces.push_back(bytes.substr(row.stampsAt));
    }
    const std::string queryId = newQueryId();
    Status inserted = db_.insertRowBinary(table_, plan_.columns(), pieces, queryId);
    if (inserted.kind() == ErrorKind::kUnknownOutcome) inserted = insertFate(db_, queryId);
    if (distributed_ && !inserted.ok()) return onShards(inserted);
    return inserted;
  }

 private:
  // A failed insert into a Distributed table may have been stored on some shards and not on
  // others: a shard stores the rows it was sent, and may do so after the server has reported the
  // failure, so no count of the table can tell. Unless it never reached the server, it is of
  // unknown outcome, and never sent again.
  static Status onShards(const Status& failed) {
    if (failed.kind() == ErrorKind::kUnreachable || failed.kind() == ErrorKind::kUnknownOutcome) {
      return failed;
    }
    return Error{ErrorKind::kUnknownOutcome,
                 "the insert into the Distributed table failed, and its shards may have stored "
                 "part of it: " +
                     failed.error()};
  }

  Result<Row> encoded(const Table& row) const {
    using Plan = TablePlan<Detail>;
    const std::size_t columns = columnCount<Table>();
    const std::size_t stampsAt = plan_.stampsAt().value_or(columns);
    const std::size_t tailAt = std::min(columns, stampsAt + Plan::kStampColumns);
    RowBinaryWriter out;
    if (Status status = plan_.appendColumns(out, row, 0, stampsAt); !status.ok()) {
      return status.failure();
    }
    const std::size_t stampsOffset = out.data().size();
    if (Status status = plan_.appendColumns(out, row, tailAt, columns); !status.ok()) {
      return status.failure();
    }
    return Row{row.OrderCode, out.take(), stampsOffset};
  }

  const ClickhouseClient& db_;
  const TablePlan<Detail>& plan_;
  std::string_view failureMessage_;
  std::atomic<int64_t>& nulled_;
  std::string table_;
  bool distributed_;  // the table is a Distributed table: its rows go on to shards
};

}  // namespace ao
