#pragma once
// A lookup declared once: the table, its key column, the rows it keeps, the row it chooses and the
// columns it reads. Every form of asking is built from the declaration:
//
//   - the single statement, one per key, with the text the statement log has always shown
//     (`where`, `orderBy`): what --single-lookups sends, and what a row falls back to;
//   - the page statement, all keys of a page joined to the table (keyed_select.h);
//   - the run-wide form, the table's rows streamed once and every key answered from memory
//     (run_lookups.h).
//
// The choice (lowest id first, highest id first, earliest return) is applied by the program to the
// key's rows in the page and run-wide forms, so all forms answer alike; the single statement says
// the same in SQL (`orderBy`).

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/database_handles.h"
#include "db/mysql/mysql_db.h"
#include "lookups/keyed_select.h"
#include "lookups/lookup.h"

namespace ao {

// The source database a lookup reads.
enum class SourceDb { kAnalysis, kVelmor, kVelmorSubject };

const MysqlDB& sourceDb(const DatabaseHandles& db, SourceDb which);

// How a key's rows are ordered, the one a first-row lookup gives first.
template <class Record>
using RowOrder = bool (*)(const Record& a, const Record& b);

template <class Record>
bool lowestIdFirst(const Record& a, const Record& b) {
  return a.ID < b.ID;
}
template <class Record>
bool highestIdFirst(const Record& a, const Record& b) {
  return a.ID > b.ID;
}

template <class Record>
struct LookupSpec {
  std::string_view name{};  // in the run summary: "<table>.<key column>[ ...]"
  SourceDb db = SourceDb::kAnalysis;
  // Empty: the run's MySQL order-detail table (RunSettings::orderDetailTable).
  std::string_view table{};
  std::string_view keyColumn{};
  // The rows kept besides the key, as "t.<column> ...", for the page and run-wide forms; empty:
  // every row of the key. The single statement says the same in `where`.
  std::string_view condition{};
  RowOrder<Record> order = lowestIdFirst<Record>;
  // The record's columns read; the others stay empty. Empty: those the job reads (ReadColumns).
  std::span<const std::string_view> columns{};
  // The single statement's condition (the key as "?") and order, as the statement log shows them.
  std::string_view where{};
  std::string_view orderBy{};
  // The run-wide form. `subsets`: conditions of other lookups of the same table and key, each
  // marked on every row of this lookup's load. `within`: a lookup whose load holds this one's
  // rows, marked by its condition as `within->subsets[subset]`; this one then loads nothing of
  // its own.
  std::span<const std::string_view> subsets{};
  const LookupSpec* within = nullptr;
  std::size_t subset = 0;
};

// Puts each key's rows in the lookup's order.
template <class Record>
void orderRows(const LookupSpec<Record>& spec, KeyedRows<Record>& rows) {
  for (auto& [key, found] : rows) std::stable_sort(found.begin(), found.end(), spec.order);
}

// The single statement for one key, on `table` (the spec's, or the run's order-detail table).
template <class Record>
Select singleSelect(const LookupSpec<Record>& spec, std::string_view table, std::string_view key,
                    bool logged) {
  return Select{.table = std::string(table),
                .where = std::string(spec.where),
                .params = {std::string(key)},
                .orderBy = std::string(spec.orderBy),
                .logged = logged};
}

// The key's first row by the single statement, and all its rows.
template <class Record>
Lookup<Record> singleFirst(const MysqlDB& db, const LookupSpec<Record>& spec,
                           std::string_view table, std::string_view key, bool logged = false) {
  return db.first<Record>(singleSelect(spec, table, key, logged));
}
template <class Record>
Result<std::vector<Record>> singleAll(const MysqlDB& db, const LookupSpec<Record>& spec,
                                      std::string_view table, std::string_view key,
                                      bool logged = false) {
  return db.find<Record>(singleSelect(spec, table, key, logged));
}

// The page statement for many keys: each key's rows in the lookup's order.
template <class Record>
Result<KeyedRows<Record>> pageRows(const MysqlDB& db, const LookupSpec<Record>& spec,
                                   std::string_view table, const std::vector<std::string>& keys,
                                   bool logged = false) {
  Result<KeyedRows<Record>> rows = selectByKeys<Record>(db,
                                                        KeyedSelect{.table = table,
                                                                    .keyColumn = spec.keyColumn,
                                                                    .condition = spec.condition,
                                                                    .columns = spec.columns,
                                                                    .logged = logged},
                                                        keys);
  if (rows.ok()) orderRows(spec, *rows);
  return rows;
}

// The first of rows in the lookup's order, as a single lookup answers.
template <class Record>
Lookup<Record> firstOf(const LookupSpec<Record>& spec, const std::vector<Record>& rows) {
  const auto first = std::min_element(rows.begin(), rows.end(), spec.order);
  if (first == rows.end()) return std::optional<Record>();
  return std::optional<Record>(*first);
}

}  // namespace ao
