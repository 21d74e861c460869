#pragma once
// A MySQL database handle: a connection pool plus the statements the job needs (count,
// select into records, raw query, exec, multi-row insert). Every value is a bound
// parameter; table and column names are quoted. Safe for concurrent use once opened.
//
// A handle that was never opened, or whose opening failed, answers every statement with an
// error. hasPool() tells apart a handle whose settings could not name a server at all.
//
// Statement log (see mysql_statement_log.h): every failed statement is shown; a statement
// is also shown when it succeeds if the caller sets `logged`; first() shows a lookup that
// finds no row as "error: record not found" (it is still no error to the caller).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "db/mysql/mysql_params.h"
#include "db/mysql/mysql_pool.h"
#include "db/mysql/mysql_rows.h"
#include "db/mysql/mysql_statement.h"
#include "records/columns.h"

namespace ao {

// A single-table select: SELECT <columns> FROM table [WHERE where] [ORDER BY orderBy]
// [LIMIT limit [OFFSET offset]].
struct Select {
  std::string table{};    // plain name, quoted when the statement is built
  std::string where{};    // condition text with "?" placeholders; empty: every row
  Params params{};        // one value per placeholder of `where`
  std::string orderBy{};  // e.g. "id desc"; empty: no order
  int64_t limit = -1;     // below 0: no limit
  int64_t offset = 0;     // used with a limit
  bool logged = false;    // show in the statement log also when it succeeds
};

struct MysqlSettings {
  std::string address{};  // host:port
  std::string user{};
  std::string password{};
  std::string database{};
};

class MysqlDB {
 public:
  MysqlDB() = default;  // not open: every statement fails

  // Makes the pool and asks the server for its version once; on failure the handle stays
  // failed (and, when the address cannot name a server, without a pool).
  Status open(const MysqlSettings& settings, MysqlPoolOptions options = {});

  bool isOpen() const { return phase_ == Phase::kOpen; }
  // False when the handle has no connection pool at all (never opened, or an address that
  // is not host:port); a handle that failed to reach its server still has one.
  bool hasPool() const { return phase_ == Phase::kOpen || phase_ == Phase::kFailed; }
  // Why the handle is not open (empty when it is).
  std::string openError() const { return isOpen() ? std::string() : notOpenError(); }
  // The pool, for tests that look inside (null without one).
  MysqlPool* pool() const { return pool_.get(); }
  // The pool, kept alive by the caller: for a session that must outlive a reopening of the
  // handle (a named lock's). Null without one.
  std::shared_ptr<MysqlPool> sharedPool() const { return pool_; }
  // What the run has seen of the server (null without a pool).
  ServerView* serverView() const { return pool_ ? &pool_->view() : nullptr; }

  // SELECT count(*) FROM table [WHERE where].
  Result<int64_t> count(const Select& select) const;

  // The rows of the select, the columns the job reads of Record's table (ReadColumns) by name;
  // read them with RowSet::scan.
  template <class Record>
  Result<RowSet> selectRows(const Select& select) const;

  // All rows of the select as records.
  template <class Record>
  Result<std::vector<Record>> find(const Select& select) const;

  // The first row of the select (LIMIT 1), or nullopt when no row matches. The order is
  // the caller's: add the primary key to orderBy where ties are possible.
  template <class Record>
  Result<std::optional<Record>> first(Select select) const;

  // Any statement with a result, e.g. a join.
  Result<RowSet> query(std::string_view sql, const Params& params = {}, bool logged = false) const;
  template <class Record>
  Result<std::vector<Record>> raw(std::string_view sql, const Params& params = {},
                                  bool logged = false) const;

  // A statement without a result (TRUNCATE, UPDATE, ...); the number of rows it changed.
  Result<int64_t> exec(std::string_view sql, const Params& params = {}, bool logged = false) const;

  // INSERT INTO table (c1,..) VALUES (?,..),(?,..): one statement for all records, every
  // value bound. `columns` chooses the columns (empty: all of Record's). The number of rows
  // inserted; no statement at all when `records` is empty.
  template <class Record>
  Result<int64_t> insert(std::string_view table, std::span<const Record> records,
                         const std::vector<std::string_view>& columns = {},
                         bool logged = false) const;

 private:
  enum class Phase { kNotOpened, kNoPool, kFailed, kOpen };

  struct RunOptions {
    bool logged = false;
    bool lookup = false;  // no row is shown as a failure in the statement log
    bool retries = true;  // after a passing outage (runStatement)
  };

  Result<StatementOutcome> run(const BoundStatement& statement, RunOptions options) const;
  Result<StatementOutcome> run(std::string_view sql, const Params& params,
                               RunOptions options) const;
  Result<RowSet> runSelect(std::string_view columnList, const Select& select,
                           RunOptions options) const;

  std::string notOpenError() const;

  Phase phase_ = Phase::kNotOpened;
  std::string openError_;
  std::shared_ptr<MysqlPool> pool_;
};

// The names of Record's columns, in declaration order, without those listed.
template <class Record>
std::vector<std::string_view> columnsExcept(std::initializer_list<std::string_view> leftOut) {
  std::vector<std::string_view> names;
  std::apply(
      [&](const auto&... column) {
        const auto add = [&](std::string_view name) {
          for (std::string_view out : leftOut) {
            if (out == name) return;
          }
          names.push_back(name);
        };
        (add(column.name), ...);
      },
      RecordSchema<Record>::columns);
  return names;
}

namespace mysql_detail {

// "`c1`,`c2`,..." of the columns the job reads of Record's table, built once.
template <class Record>
const std::string& selectList() {
  static const std::string list = [] {
    std::string text;
    const auto add = [&](std::string_view name) {
      text += text.empty() ? "" : ",";
      text += quoteIdentifier(name);
    };
    if (ReadColumns<Record>::names.empty()) {
      std::apply([&](const auto&... column) { (add(column.name), ...); },
                 RecordSchema<Record>::columns);
    }
    for (std::string_view name : ReadColumns<Record>::names) add(name);
    return text;
  }();
  return list;
}

inline BoundValue toBoundValue(int64_t v) { return v; }
inline BoundValue toBoundValue(uint64_t v) { return v; }
inline BoundValue toBoundValue(const std::string& v) { return v; }
inline BoundValue toBoundValue(const OptInstant& v) {
  return v ? BoundValue(*v) : BoundValue(nullptr);
}

}  // namespace mysql_detail

template <class Record>
Result<RowSet> MysqlDB::selectRows(const Select& select) const {
  return runSelect(mysql_detail::selectList<Record>(), select, RunOptions{select.logged, false});
}

template <class Record>
Result<std::vector<Record>> MysqlDB::find(const Select& select) const {
  Result<RowSet> rows = selectRows<Record>(select);
  if (!rows.ok()) return rows.failure();
  return rows->template scanAll<Record>();
}

template <class Record>
Result<std::optional<Record>> MysqlDB::first(Select select) const {
  select.limit = 1;
  select.offset = 0;
  Result<RowSet> rows =
      runSelect(mysql_detail::selectList<Record>(), select, RunOptions{select.logged, true});
  if (!rows.ok()) return rows.failure();
  if (rows->empty()) return std::optional<Record>();
  Record record{};
  Status status = rows->scan(0, record, rows->template fieldColumns<Record>());
  if (!status.ok()) return status.failure();
  return std::optional<Record>(std::move(record));
}

template <class Record>
Result<std::vector<Record>> MysqlDB::raw(std::string_view sql, const Params& params,
                                         bool logged) const {
  Result<RowSet> rows = query(sql, params, logged);
  if (!rows.ok()) return rows.failure();
  return rows->template scanAll<Record>();
}

template <class Record>
Result<int64_t> MysqlDB::insert(std::string_view table, std::span<const Record> records,
                                const std::vector<std::string_view>& columns, bool logged) const {
  if (records.empty()) return int64_t{0};
  // Which of Record's columns go in, in the record's order.
  constexpr size_t kCount = columnCount<Record>();
  std::vector<bool> chosen(kCount, columns.empty());
  std::vector<std::string_view> names;
  std::apply([&](const auto&... column) { (names.push_back(column.name), ...); },
             RecordSchema<Record>::columns);
  for (std::string_view wanted : columns) {
    size_t k = 0;
    while (k < kCount && names[k] != wanted) ++k;
    if (k == kCount)
      return Error{ErrorKind::kFailed,
                   "insert into " + std::string(table) + ": unknown column " + std::string(wanted)};
    chosen[k] = true;
  }
  BoundStatement statement;
  std::string tuple = "(";
  statement.sql = "INSERT INTO " + quoteIdentifier(table) + " (";
  bool first = true;
  for (size_t k = 0; k < kCount; ++k) {
    if (!chosen[k]) continue;
    statement.sql += first ? "" : ",";
    statement.sql += quoteIdentifier(names[k]);
    tuple += first ? "?" : ",?";
    first = false;
  }
  tuple += ')';
  statement.sql += ") VALUES ";
  statement.values.reserve(records.size() * names.size());
  for (size_t r = 0; r < records.size(); ++r) {
    statement.sql += r == 0 ? "" : ",";
    statement.sql += tuple;
    size_t k = 0;
    forEachColumn(records[r], [&](std::string_view, const auto& field) {
      if (chosen[k++]) statement.values.push_back(mysql_detail::toBoundValue(field));
    });
  }
  Result<StatementOutcome> outcome = run(statement, RunOptions{logged, false});
  if (!outcome.ok()) return outcome.failure();
  return outcome->affectedRows;
}

}  // namespace ao
