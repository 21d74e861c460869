#pragma once
// The run-wide form of a lookup: its table's rows (only the declared columns, only the rows of its
// condition) streamed once, by pages in id order, kept packed (packed_record.h), and every key
// answered from memory. Keys are
// matched by their comparison form under the column's collation, as the server gives it
// (key_collation.h), so a key finds exactly the rows `column = ?` finds; a key spelled as some
// stored key is found without asking the server.
//
// The rows count against the run's memory budget for lookups; a table that would not fit is
// dropped while it loads, and its lookup keeps the page form.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "lookups/key_collation.h"
#include "lookups/lookup_spec.h"
#include "lookups/packed_record.h"

namespace ao {

// What the run-wide rows of a run may take, shared by its lookups.
class MemoryBudget {
 public:
  explicit MemoryBudget(int64_t bytes) : left_(bytes) {}
  // Takes `bytes` if they are left.
  bool take(int64_t bytes) {
    int64_t left = left_.load();
    while (left >= bytes) {
      if (left_.compare_exchange_weak(left, left - bytes)) return true;
    }
    return false;
  }
  void give(int64_t bytes) { left_ += bytes; }
  int64_t left() const { return left_.load(); }

 private:
  std::atomic<int64_t> left_;
};

template <class Record>
class LoadedRows {
 public:
  // A key's rows, each packed, in id order.
  using Rows = std::vector<std::string>;

  explicit LoadedRows(KeyCollation collation) : collation_(std::move(collation)) {}

  const KeyCollation& collation() const { return collation_; }
  // The rows of a key spelled exactly as a stored key; null when no stored key is so spelled.
  const Rows* rowsSpelled(const std::string& key) const {
    const auto found = bySpelling_.find(key);
    return found == bySpelling_.end() ? nullptr : found->second;
  }
  // The rows of a key whose comparison form is `form` (none: empty).
  const Rows& rowsOfForm(const std::string& form) const {
    static const Rows none;
    const auto found = byForm_.find(form);
    return found == byForm_.end() ? none : found->second;
  }
  // The records of rows.
  std::vector<Record> records(const Rows& rows) const {
    std::vector<Record> records;
    records.reserve(rows.size());
    for (const std::string& row : rows) records.push_back(packer_->unpack(row));
    return records;
  }
  int64_t rows() const { return rows_; }
  int64_t bytes() const { return bytes_; }

  // Adds a stored row, read with `fieldColumns` (the same for every row); the bytes it took.
  int64_t add(std::string form, std::string spelling, const Record& record,
              const std::vector<int>& fieldColumns) {
    if (!packer_) packer_.emplace(fieldColumns);
    std::string packed = packer_->pack(record);
    int64_t bytes = kRowBytes + static_cast<int64_t>(packed.capacity());
    auto [rows, newForm] = byForm_.try_emplace(std::move(form));
    if (newForm) bytes += kKeyBytes + static_cast<int64_t>(rows->first.capacity());
    rows->second.push_back(std::move(packed));
    const auto [spelled, newSpelling] = bySpelling_.try_emplace(std::move(spelling), &rows->second);
    if (newSpelling) bytes += kKeyBytes + static_cast<int64_t>(spelled->first.capacity());
    ++rows_;
    bytes_ += bytes;
    return bytes;
  }

 private:
  // A key's entry in a map besides its text: node, hash slot, vector.
  static constexpr int64_t kKeyBytes = 96;
  // A packed row besides its bytes: its string and the allocation's own.
  static constexpr int64_t kRowBytes = sizeof(std::string) + 16;

  KeyCollation collation_;
  std::optional<RecordPacker<Record>> packer_;
  std::unordered_map<std::string, Rows> byForm_;
  std::unordered_map<std::string, const Rows*> bySpelling_;
  int64_t rows_ = 0;
  int64_t bytes_ = 0;
};

// Why a table's rows were not kept (empty: they were).
struct LoadOutcome {
  std::string notKept;
};

namespace loaded_rows_detail {
inline constexpr int64_t kLoadPageRows = 10000;
}

// Streams the rows of the lookup's table into `into`, taking their memory from `budget`;
// `estimatedRows` (the server's estimate of the table's rows, 0 when unknown) lets a table that
// would not fit be dropped after its first page. Rows not kept give their memory back.
template <class Record>
Result<LoadOutcome> loadRows(const MysqlDB& db, const LookupSpec<Record>& spec,
                             std::string_view table, LoadedRows<Record>& into, MemoryBudget& budget,
                             int64_t estimatedRows) {
  using loaded_rows_detail::kLoadPageRows;
  const std::string key = "t." + quoteIdentifier(spec.keyColumn);
  std::string sql = "SELECT t.`id` AS lookup_id, " + into.collation().weightOf(key) +
                    " AS lookup_weight, " + key + " AS lookup_key" +
                    tableColumns<Record>(spec.columns) + " FROM " + quoteIdentifier(table) +
                    " AS t WHERE " + key + " IS NOT NULL";
  if (!spec.condition.empty()) sql += " AND " + std::string(spec.condition);
  sql += " AND t.`id` > ? ORDER BY t.`id` LIMIT " + std::to_string(kLoadPageRows);

  int64_t taken = 0;
  const auto dropped = [&](std::string why) -> Result<LoadOutcome> {
    budget.give(taken);
    return LoadOutcome{std::move(why)};
  };
  const auto failed = [&](const Error& error) -> Result<LoadOutcome> {
    budget.give(taken);
    return error;
  };
  int64_t after = INT64_MIN;
  for (;;) {
    Result<RowSet> page = db.query(sql, {after});
    if (!page.ok()) return failed(page.failure());
    const std::vector<int> columns = page->template fieldColumns<Record>();
    int64_t pageBytes = 0;
    for (std::size_t row = 0; row < page->size(); ++row) {
      std::string weight;
      std::string spelling;
      Record record{};
      for (Status read :
           {assignCell(page->at(row, 0), after), assignCell(page->at(row, 1), weight),
            assignCell(page->at(row, 2), spelling), page->take(row, record, columns)}) {
        if (!read.ok()) return failed(read.failure());
      }
      std::optional<std::string> form = into.collation().formOf(std::move(weight));
      if (!form) return dropped("a key's weight is not made of whole units");
      pageBytes += into.add(std::move(*form), std::move(spelling), record, columns);
    }
    if (!budget.take(pageBytes)) return dropped("beyond the memory for lookups");
    taken += pageBytes;
    if (static_cast<int64_t>(page->size()) < kLoadPageRows) return LoadOutcome{};
    // The server's estimate counts every row of the table: only for a lookup that keeps them all.
    const int64_t expected = estimatedRows * (into.bytes() / into.rows());
    if (spec.condition.empty() && expected - into.bytes() > budget.left()) {
      return dropped("beyond the memory for lookups");
    }
  }
}

}  // namespace ao
