#pragma once
// The run-wide form of a lookup: its table's rows (only the declared columns, only the rows of its
// condition) streamed once, by pages in id order, kept packed (packed_record.h), and every key
// answered from memory. Keys are matched by their comparison form under the column's collation,
// as the server gives it (key_collation.h), so a key finds exactly the rows `column = ?` finds; a
// key spelled as some stored key is found without asking the server.
//
// The rows count against the run's memory budget for lookups; a table that would not fit is
// dropped while it loads, and its lookup keeps the page form.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lookups/key_collation.h"
#include "lookups/key_index.h"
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

// The comparison forms a load learnt, whatever its record: the form of every stored key, by the
// key's spelling. Another lookup under the same collation on the same server finds there the
// form of a key its own table does not hold, without asking the server.
class SpelledForms {
 public:
  virtual ~SpelledForms() = default;
  virtual const KeyCollation& collation() const = 0;
  // The form of a stored key spelled exactly as `key`; nullopt when there is none.
  virtual std::optional<std::string_view> formSpelled(std::string_view key) const = 0;
};

// A load's rows, whatever subsets mark them.
inline constexpr int kAllRows = -1;

template <class Record>
class LoadedRows final : public SpelledForms {
 public:
  // A key's rows (those of one comparison form), by number; nullopt: no rows.
  using Group = std::optional<uint32_t>;

  explicit LoadedRows(KeyCollation collation) : collation_(std::move(collation)) {}

  const KeyCollation& collation() const override { return collation_; }
  std::optional<std::string_view> formSpelled(std::string_view key) const override {
    const std::optional<uint32_t> group = bySpelling_.find(key);
    if (!group) return std::nullopt;
    return byForm_.keyAt(*group);
  }
  // The rows of a key spelled exactly as a stored key; nullopt when no stored key is so spelled.
  Group groupSpelled(std::string_view key) const { return bySpelling_.find(key); }
  // The same for many keys at once.
  std::vector<Group> groupsSpelled(const std::vector<std::string_view>& keys) const {
    std::vector<Group> groups;
    bySpelling_.findAll(keys, groups);
    return groups;
  }
  // The rows of a key whose comparison form is `form`.
  Group groupOfForm(std::string_view form) const { return byForm_.find(form); }
  // The records of a group's rows, in id order; with a subset, only the rows marked in it.
  std::vector<Record> records(Group group, int subset = kAllRows) const {
    std::vector<Record> records;
    if (!group) return records;
    for (uint32_t row = groups_[*group].first; row != kNoRow; row = rows_[row].next) {
      if (subset != kAllRows && (subsetsOf(row) & (uint32_t{1} << subset)) == 0) continue;
      records.push_back(packer_->unpack(packedRow(rows_[row])));
    }
    return records;
  }
  int64_t rows() const { return static_cast<int64_t>(rows_.size()); }
  int64_t bytes() const { return bytes_; }

  // Adds a stored row, read with `fieldColumns` (the same for every row); the bytes it took.
  // `subsets`: bit i set when the row is in the lookup's i-th subset.
  int64_t add(std::string_view form, std::string_view spelling, const Record& record,
              const std::vector<int>& fieldColumns, uint32_t subsets = 0) {
    if (!packer_) packer_.emplace(fieldColumns);
    packer_->pack(record, packed_);
    const auto row = static_cast<uint32_t>(rows_.size());
    rows_.push_back(Row{store(packed_), static_cast<uint32_t>(packed_.size()), kNoRow});
    int64_t bytes = static_cast<int64_t>(sizeof(Row) + packed_.size());
    if (subsets != 0 || !subsets_.empty()) {
      bytes += static_cast<int64_t>((rows_.size() - subsets_.size()) * sizeof(uint32_t));
      subsets_.resize(rows_.size());
      subsets_.back() = subsets;
    }
    const auto [group, newForm] = byForm_.insert(form, static_cast<uint32_t>(groups_.size()));
    if (newForm) {
      groups_.push_back(GroupRows{row, row});
      bytes += kKeyBytes + static_cast<int64_t>(form.size() + sizeof(GroupRows));
    } else {
      rows_[groups_[group].last].next = row;
      groups_[group].last = row;
    }
    if (bySpelling_.insert(spelling, group).second) {
      bytes += kKeyBytes + static_cast<int64_t>(spelling.size());
    }
    bytes_ += bytes;
    return bytes;
  }

 private:
  static constexpr int64_t kKeyBytes = KeyIndex::keyBytes();
  static constexpr uint32_t kNoRow = UINT32_MAX;
  // The packed rows are kept one after the other in chunks of this size (a larger row: alone).
  static constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

  struct Row {
    uint64_t at;    // chunk << 32 | offset in the chunk
    uint32_t size;  // of the packed row
    uint32_t next;  // the next row of the group, in id order
  };
  // The subsets a row is in: none for the rows past the end of subsets_, which stays empty in a
  // load that marks none.
  uint32_t subsetsOf(uint32_t row) const { return row < subsets_.size() ? subsets_[row] : 0; }
  struct GroupRows {
    uint32_t first;
    uint32_t last;
  };

  uint64_t store(std::string_view packed) {
    if (chunks_.empty() || chunkUsed_ + packed.size() > chunkSize_) {
      chunkSize_ = std::max(kChunkBytes, packed.size());
      chunks_.push_back(std::make_unique_for_overwrite<char[]>(chunkSize_));
      chunkUsed_ = 0;
    }
    std::memcpy(chunks_.back().get() + chunkUsed_, packed.data(), packed.size());
    const uint64_t at = (static_cast<uint64_t>(chunks_.size() - 1) << 32) | chunkUsed_;
    chunkUsed_ += packed.size();
    return at;
  }
  std::string_view packedRow(const Row& row) const {
    return std::string_view(chunks_[row.at >> 32].get() + (row.at & UINT32_MAX), row.size);
  }

  KeyCollation collation_;
  std::optional<RecordPacker<Record>> packer_;
  std::string packed_;  // the row being added
  std::vector<Row> rows_;
  std::vector<uint32_t> subsets_;  // of each row, up to the last in a subset
  std::vector<GroupRows> groups_;  // the rows of each comparison form
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t chunkSize_ = 0;
  std::size_t chunkUsed_ = 0;
  KeyIndex byForm_;      // to groups_; its n-th form is the one of groups_[n]
  KeyIndex bySpelling_;  // to groups_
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
                    " AS lookup_weight, " + key + " AS lookup_key";
  for (std::size_t i = 0; i < spec.subsets.size(); ++i) {
    sql += ", (" + std::string(spec.subsets[i]) + ") AS lookup_subset" + std::to_string(i);
  }
  sql += tableColumns<Record>(spec.columns) + " FROM " + quoteIdentifier(table) + " AS t WHERE " +
         key + " IS NOT NULL";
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
    // One record for every row: each row overwrites every field read, and a row that fails to
    // read ends the load.
    std::string weight;
    std::string spelling;
    Record record{};
    for (std::size_t row = 0; row < page->size(); ++row) {
      for (Status read :
           {assignCell(page->at(row, 0), after), assignCell(page->at(row, 1), weight),
            assignCell(page->at(row, 2), spelling), page->scan(row, record, columns)}) {
        if (!read.ok()) return failed(read.failure());
      }
      uint32_t subsets = 0;
      for (std::size_t i = 0; i < spec.subsets.size(); ++i) {
        int64_t in = 0;  // NULL, as in a WHERE: not in the subset
        if (Status read = assignCell(page->at(row, 3 + i), in); !read.ok()) {
          return failed(read.failure());
        }
        if (in != 0) subsets |= uint32_t{1} << i;
      }
      std::optional<std::string> form = into.collation().formOf(std::move(weight));
      if (!form) return dropped("a key's weight is not made of whole units");
      pageBytes += into.add(*form, spelling, record, columns, subsets);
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
