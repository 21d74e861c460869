#pragma once
// The MySQL sink of one detail kind: the record taken from the queue is the row written, as it
// came (no time is clamped), into the kind's table of the run's table set; a batch is one
// multi-row insert with every value bound, leaving out the columns the table fills itself.

#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/instant.h"
#include "base/result.h"
#include "db/mysql/mysql_db.h"
#include "records/columns.h"
#include "records/detail_kind.h"

namespace ao {

// The columns an insert of the kind names, in record order.
template <class Detail>
std::vector<std::string_view> insertedColumns() {
  std::vector<std::string_view> names;
  std::apply(
      [&](const auto&... column) {
        ((insertOmits<Detail>(column.name) ? void() : names.push_back(column.name)), ...);
      },
      RecordSchema<Detail>::columns);
  return names;
}

template <class Detail>
class MysqlSink {
 public:
  using Row = Detail;

  MysqlSink(const MysqlDB& db, std::string table)
      : db_(db), table_(std::move(table)), columns_(insertedColumns<Detail>()) {}

  Result<Row> prepare(Detail record) const { return record; }

  Status insert(std::span<Row> rows) const {
    if constexpr (DetailKind<Detail>::stampsInsertTime) {
      const Instant now =
          std::chrono::time_point_cast<Instant::duration>(std::chrono::system_clock::now());
      for (Row& row : rows) row.Comeintime = row.Updatetime = now;
    }
    const Result<int64_t> inserted =
        db_.insert<Detail>(table_, std::span<const Row>(rows.data(), rows.size()), columns_);
    if (!inserted.ok()) return inserted.failure();
    return Status();
  }

 private:
  const MysqlDB& db_;
  std::string table_;
  std::vector<std::string_view> columns_;
};

}  // namespace ao
