#pragma once
// A lookup for many keys in one statement, answering for each key exactly what its single
// lookup would: the keys are joined to the table, so the server matches each as it matches
// `column = ?` (its collation, blanks at the end and all), and each key's rows come in the
// single lookup's order.
//
//   SELECT k.lookup_index, <columns>
//   FROM (SELECT 0 AS lookup_index, CONCAT(?, '') AS lookup_key UNION ALL SELECT 1,
//         CONCAT(?, '') ...) AS k
//   JOIN <table> AS t ON t.<key column> = k.lookup_key [AND <condition>]
//
// The key stays coercible, so the column's collation decides, pad space or not, with the key's
// blanks at the end kept. Each row names its key by its place in the list: the server may hand
// a key back in another form than it was given, and that form may matter to the caller. The rows
// come in no particular order: the caller orders them (for the server to order them it would
// first copy whole rows into a temporary table and sort it).

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "db/mysql/mysql_db.h"

namespace ao {

// The rows found for each key, in order; a key without rows has none.
template <class Record>
using KeyedRows = std::unordered_map<std::string, std::vector<Record>>;

struct KeyedSelect {
  std::string_view table{};
  std::string_view keyColumn{};
  std::string_view condition{};  // on the table's rows, as "t.<column>"; empty: none
  // The record's columns to read, for a caller that uses only these: the others stay empty,
  // and the server neither reads nor sends them. Empty: those the job reads (ReadColumns).
  std::span<const std::string_view> columns{};
  bool logged = false;  // shown in the statement log also when it succeeds
};

// "(SELECT 0 AS lookup_index, CONCAT(?, '') AS lookup_key UNION ALL SELECT 1, CONCAT(?, '')
// ...) AS k": the keys as a table to join, each with its place in the list.
std::string keysTable(std::size_t keyCount);

namespace keyed_select_detail {
// The statement for `keyCount` keys (at least one).
std::string statement(const KeyedSelect& select, std::string_view columns, std::size_t keyCount);
}  // namespace keyed_select_detail

// The rows of a keyed statement over `keys`: the key's place in its first column, the record's
// columns after it.
template <class Record>
Result<KeyedRows<Record>> keyedRows(Result<RowSet> rows, const std::vector<std::string>& keys) {
  if (!rows.ok()) return rows.failure();
  KeyedRows<Record> found;
  const std::vector<int> columns = rows->template fieldColumns<Record>();
  for (std::size_t row = 0; row < rows->size(); ++row) {
    int64_t index = -1;
    Record record{};
    if (Status read = assignCell(rows->at(row, 0), index); !read.ok()) return read.failure();
    if (index < 0 || static_cast<std::size_t>(index) >= keys.size()) {
      return Error{ErrorKind::kBadData, "a row for no key asked"};
    }
    if (Status read = rows->scan(row, record, columns); !read.ok()) return read.failure();
    found[keys[static_cast<std::size_t>(index)]].push_back(std::move(record));
  }
  return found;
}

// ", t.`c1`, t.`c2` ...": the record's columns asked (empty: those the job reads, ReadColumns).
template <class Record>
std::string tableColumns(std::span<const std::string_view> asked) {
  std::string columns;
  const auto add = [&](std::string_view name) { columns += ", t." + quoteIdentifier(name); };
  if (asked.empty()) asked = ReadColumns<Record>::names;
  if (asked.empty()) {
    std::apply([&](const auto&... column) { (add(column.name), ...); },
               RecordSchema<Record>::columns);
  }
  for (std::string_view name : asked) add(name);
  return columns;
}

template <class Record>
Result<KeyedRows<Record>> selectByKeys(const MysqlDB& db, const KeyedSelect& select,
                                       const std::vector<std::string>& keys) {
  if (keys.empty()) return KeyedRows<Record>{};
  const std::string columns = tableColumns<Record>(select.columns);
  return keyedRows<Record>(db.query(keyed_select_detail::statement(select, columns, keys.size()),
                                    Params(keys.begin(), keys.end()), select.logged),
                           keys);
}

}  // namespace ao
