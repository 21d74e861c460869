#include "db/mysql/mysql_statement.h"

#include <mysql.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <type_traits>

#include "base/backoff.h"
#include "common_utils/log/log.h"
#include "db/mysql/mysql_time.h"
#include "db/server_log.h"

namespace ao {
namespace {

namespace log = common_utils::log;
using Clock = std::chrono::steady_clock;

// The most room a result's texts are given before they are read.
constexpr std::size_t kTextsReserved = std::size_t{64} << 20;

struct Failure {
  std::string message;
  unsigned errorNumber = 0;
  bool beforeExecution = false;  // nothing can have run
  ErrorKind kind = errorKindOf(errorNumber);
};

using Attempt = std::variant<StatementOutcome, Failure>;

struct StmtCloser {
  void operator()(MYSQL_STMT* stmt) const { mysql_stmt_close(stmt); }
};
struct ResultFreer {
  void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};

Failure stmtFailure(MYSQL_STMT* stmt, bool beforeExecution) {
  return Failure{mysql_stmt_error(stmt), mysql_stmt_errno(stmt), beforeExecution};
}

// Storage behind the parameter binds; it must outlive the execution.
struct ParamBuffers {
  std::vector<MYSQL_BIND> binds;
  std::vector<MYSQL_TIME> times;
  std::vector<unsigned long> lengths;
  std::vector<uint64_t> integers;
};

Status fillParamBinds(const std::vector<BoundValue>& values, ParamBuffers& buffers) {
  const size_t n = values.size();
  buffers.binds.assign(n, MYSQL_BIND{});
  buffers.times.assign(n, MYSQL_TIME{});
  buffers.lengths.assign(n, 0);
  buffers.integers.assign(n, 0);
  const LocalZone zone = LocalZone::current();
  for (size_t i = 0; i < n; ++i) {
    MYSQL_BIND& bind = buffers.binds[i];
    const BoundValue& value = values[i];
    if (std::holds_alternative<std::nullptr_t>(value)) {
      bind.buffer_type = MYSQL_TYPE_NULL;
    } else if (const auto* signedValue = std::get_if<int64_t>(&value)) {
      std::memcpy(&buffers.integers[i], signedValue, sizeof *signedValue);
      bind.buffer_type = MYSQL_TYPE_LONGLONG;
      bind.buffer = &buffers.integers[i];
    } else if (const auto* unsignedValue = std::get_if<uint64_t>(&value)) {
      buffers.integers[i] = *unsignedValue;
      bind.buffer_type = MYSQL_TYPE_LONGLONG;
      bind.buffer = &buffers.integers[i];
      bind.is_unsigned = 1;
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      buffers.lengths[i] = text->size();
      bind.buffer_type = MYSQL_TYPE_STRING;
      bind.buffer = const_cast<char*>(text->data());
      bind.buffer_length = text->size();
      bind.length = &buffers.lengths[i];
    } else {
      const WallClock wall = localWallClockOf(std::get<Instant>(value), zone);
      const bool zeroDate = wall.year == 0;
      if (!zeroDate && (wall.year < 1 || wall.year > 9999)) {
        return Error{ErrorKind::kBadData,
                     "time value " + formatWallClock(wall) + " is outside the DATETIME range"};
      }
      MYSQL_TIME& time = buffers.times[i];
      time.year = static_cast<unsigned>(wall.year);
      time.month = static_cast<unsigned>(wall.month);
      time.day = static_cast<unsigned>(wall.day);
      time.hour = static_cast<unsigned>(wall.hour);
      time.minute = static_cast<unsigned>(wall.minute);
      time.second = static_cast<unsigned>(wall.second);
      time.second_part = static_cast<unsigned long>(wall.microsecond);
      time.time_type = MYSQL_TIMESTAMP_DATETIME;
      bind.buffer_type = MYSQL_TYPE_DATETIME;
      bind.buffer = &time;
    }
  }
  return Status();
}

enum class ColumnKind { kInteger, kTime, kText };

ColumnKind kindOf(const MYSQL_FIELD& field) {
  switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
      return ColumnKind::kInteger;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_NEWDATE:
      return ColumnKind::kTime;
    default:  // texts, blobs, decimals, floats, bits, TIME: read as their text
      return ColumnKind::kText;
  }
}

// Storage behind the result binds of one row.
struct ResultColumn {
  ColumnKind kind = ColumnKind::kText;
  bool isUnsigned = false;
  uint64_t integer = 0;
  MYSQL_TIME time{};
  std::vector<char> text;
  unsigned long length = 0;
  my_bool isNull = 0;
  my_bool truncated = 0;
};

Attempt readResult(MYSQL_STMT* stmt) {
  if (mysql_stmt_store_result(stmt) != 0) return stmtFailure(stmt, false);
  std::unique_ptr<MYSQL_RES, ResultFreer> meta(mysql_stmt_result_metadata(stmt));
  if (!meta) return stmtFailure(stmt, false);
  const unsigned width = mysql_num_fields(meta.get());
  const MYSQL_FIELD* fields = mysql_fetch_fields(meta.get());

  std::vector<std::string> names(width);
  std::vector<ResultColumn> columns(width);
  std::vector<MYSQL_BIND> binds(width, MYSQL_BIND{});
  for (unsigned c = 0; c < width; ++c) {
    names[c].assign(fields[c].name, fields[c].name_length);
    ResultColumn& column = columns[c];
    MYSQL_BIND& bind = binds[c];
    column.kind = kindOf(fields[c]);
    column.isUnsigned = (fields[c].flags & UNSIGNED_FLAG) != 0;
    bind.is_null = &column.isNull;
    bind.length = &column.length;
    bind.error = &column.truncated;
    switch (column.kind) {
      case ColumnKind::kInteger:
        bind.buffer_type = MYSQL_TYPE_LONGLONG;
        bind.buffer = &column.integer;
        bind.is_unsigned = column.isUnsigned;
        break;
      case ColumnKind::kTime:
        bind.buffer_type = MYSQL_TYPE_DATETIME;
        bind.buffer = &column.time;
        break;
      case ColumnKind::kText:
        // max_length is known after storing the result; numbers turned into text may need
        // more, and a fetch that still truncates is completed below.
        column.text.resize(std::max<size_t>(fields[c].max_length, 64) + 1);
        bind.buffer_type = MYSQL_TYPE_STRING;
        bind.buffer = column.text.data();
        bind.buffer_length = column.text.size();
        break;
    }
  }
  if (width > 0 && mysql_stmt_bind_result(stmt, binds.data()) != 0) {
    return stmtFailure(stmt, false);
  }

  const LocalZone zone = LocalZone::current();
  const auto rows = static_cast<size_t>(mysql_stmt_num_rows(stmt));
  std::vector<RowSet::StoredCell> cells;
  cells.reserve(rows * width);
  // The texts of all rows, one after the other: room for as many as the longest of each column
  // would take, within reason (pages that are never touched cost nothing).
  std::string texts;
  size_t longestRow = 0;
  for (unsigned c = 0; c < width; ++c) {
    if (columns[c].kind == ColumnKind::kText) longestRow += fields[c].max_length;
  }
  texts.reserve(std::min(rows * longestRow, kTextsReserved));
  const auto keepText = [&texts](size_t size) -> RowSet::TextAt {
    const size_t offset = texts.size();
    texts.resize(offset + size);
    return RowSet::TextAt{static_cast<uint32_t>(offset), static_cast<uint32_t>(size)};
  };
  for (;;) {
    const int status = mysql_stmt_fetch(stmt);
    if (status == MYSQL_NO_DATA) break;
    if (status == 1) return stmtFailure(stmt, false);
    for (unsigned c = 0; c < width; ++c) {
      ResultColumn& column = columns[c];
      if (column.isNull) {
        cells.emplace_back(std::monostate{});
        continue;
      }
      switch (column.kind) {
        case ColumnKind::kInteger:
          if (column.isUnsigned) {
            cells.emplace_back(column.integer);
          } else {
            int64_t value;
            std::memcpy(&value, &column.integer, sizeof value);
            cells.emplace_back(value);
          }
          break;
        case ColumnKind::kTime: {
          const MYSQL_TIME& t = column.time;
          cells.emplace_back(instantFromLocalWallClock(
              WallClock{
                  .year = static_cast<int>(t.year),
                  .month = static_cast<int>(t.month),
                  .day = static_cast<int>(t.day),
                  .hour = static_cast<int>(t.hour),
                  .minute = static_cast<int>(t.minute),
                  .second = static_cast<int>(t.second),
                  .microsecond = static_cast<int>(t.second_part),
              },
              zone));
          break;
        }
        case ColumnKind::kText: {
          if (texts.size() + column.length > UINT32_MAX) {
            return Failure{"the texts of the result exceed 4 GiB", 0, false, ErrorKind::kBadData};
          }
          const RowSet::TextAt text = keepText(column.length);
          if (column.length <= column.text.size()) {
            std::memcpy(texts.data() + text.offset, column.text.data(), column.length);
          } else {
            MYSQL_BIND again{};
            unsigned long length = 0;
            again.buffer_type = MYSQL_TYPE_STRING;
            again.buffer = texts.data() + text.offset;
            again.buffer_length = text.size;
            again.length = &length;
            if (mysql_stmt_fetch_column(stmt, &again, c, 0) != 0) {
              return stmtFailure(stmt, false);
            }
          }
          cells.emplace_back(text);
          break;
        }
      }
    }
  }
  StatementOutcome outcome;
  outcome.rows = RowSet(std::move(names), std::move(cells), std::move(texts));
  outcome.hasResultSet = true;
  return outcome;
}

// Whether the statement begins with `word` (upper case), after blanks and parentheses.
bool beginsWith(const std::string& sql, std::string_view word) {
  std::size_t start = sql.find_first_not_of(" \t\r\n(");
  if (start == std::string::npos || sql.size() - start < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(sql[start + i])) != word[i]) return false;
  }
  return true;
}

// Whether the statement only reads: it may then be run again on a new connection should the old
// one turn out dead, since reading twice is harmless.
bool onlyReads(const std::string& sql) { return beginsWith(sql, "SELECT"); }

// Whether the statement is kept prepared on its connection: reads, and inserts, whose text
// repeats for every full batch of a table.
bool keptPrepared(const std::string& sql) { return onlyReads(sql) || beginsWith(sql, "INSERT"); }

// Prepares the statement on the connection, or takes it from the connection's prepared ones.
// A statement taken from the cache is owned by the cache; one prepared here is kept there when
// `keep`, else closed by `owned`.
Attempt prepare(MYSQL* connection, StatementCache& cache, const std::string& sql, bool keep,
                MYSQL_STMT*& stmt, std::unique_ptr<MYSQL_STMT, StmtCloser>& owned) {
  if (keep && (stmt = cache.find(sql)) != nullptr) return StatementOutcome{};
  owned.reset(mysql_stmt_init(connection));
  if (!owned) return Failure{mysql_error(connection), mysql_errno(connection), true};
  const my_bool updateMaxLength = 1;
  mysql_stmt_attr_set(owned.get(), STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength);
  if (mysql_stmt_prepare(owned.get(), sql.data(), sql.size()) != 0) {
    return stmtFailure(owned.get(), true);
  }
  stmt = owned.get();
  if (keep) cache.keep(sql, owned.release());
  return StatementOutcome{};
}

Attempt runOnce(MYSQL* connection, StatementCache& cache, const BoundStatement& statement) {
  const bool keep = keptPrepared(statement.sql);
  MYSQL_STMT* stmt = nullptr;
  std::unique_ptr<MYSQL_STMT, StmtCloser> owned;
  if (Attempt prepared = prepare(connection, cache, statement.sql, keep, stmt, owned);
      std::holds_alternative<Failure>(prepared)) {
    return prepared;
  }
  // A kept statement that fails is dropped: it is prepared anew the next time.
  struct DropOnFailure {
    StatementCache& cache;
    const std::string& sql;
    bool kept;
    bool failed = true;
    ~DropOnFailure() {
      if (kept && failed) cache.drop(sql);
    }
  } dropOnFailure{cache, statement.sql, keep};

  if (mysql_stmt_param_count(stmt) != statement.values.size()) {
    return Failure{"the server counts " + std::to_string(mysql_stmt_param_count(stmt)) +
                       " placeholders, " + std::to_string(statement.values.size()) +
                       " values given",
                   0, true, ErrorKind::kFailed};
  }
  ParamBuffers buffers;
  if (Status filled = fillParamBinds(statement.values, buffers); !filled.ok()) {
    return Failure{filled.error(), 0, true, filled.kind()};
  }
  if (!statement.values.empty() && mysql_stmt_bind_param(stmt, buffers.binds.data()) != 0) {
    return stmtFailure(stmt, true);
  }
  if (mysql_stmt_execute(stmt) != 0) return stmtFailure(stmt, false);
  Attempt outcome = StatementOutcome{};
  if (mysql_stmt_field_count(stmt) > 0) {
    outcome = readResult(stmt);
    mysql_stmt_free_result(stmt);
  } else {
    std::get<StatementOutcome>(outcome).affectedRows =
        static_cast<int64_t>(mysql_stmt_affected_rows(stmt));
  }
  dropOnFailure.failed = std::holds_alternative<Failure>(outcome);
  return outcome;
}

// The outcome of a try on `lease`'s connection, which is discarded when it broke.
Result<StatementOutcome> outcomeOf(Attempt attempt, MysqlPool::Lease& lease) {
  if (auto* failure = std::get_if<Failure>(&attempt)) {
    if (isConnectionBroken(failure->errorNumber)) lease.discard();
    // A connection lost once the statement was sent leaves unknown whether it ran.
    const ErrorKind kind = !failure->beforeExecution && failure->kind == ErrorKind::kUnreachable
                               ? ErrorKind::kUnknownOutcome
                               : failure->kind;
    return Error{kind, std::move(failure->message), failure->errorNumber};
  }
  return std::move(std::get<StatementOutcome>(attempt));
}

// One try of the statement. A connection taken from the idle ones may have died meanwhile (the
// server closes idle connections, or restarted): once more on a new connection, when the
// statement cannot have run, or only reads, and the run was not stopped (the stop cuts the
// connections that wait for an answer).
Result<StatementOutcome> tryStatement(MysqlPool& pool, const BoundStatement& statement) {
  Result<MysqlPool::Lease> lease = pool.acquire();
  if (!lease.ok()) return lease.failure();
  Attempt attempt = runOnce(lease->get(), lease->statements(), statement);
  if (const auto* failure = std::get_if<Failure>(&attempt);
      failure != nullptr && lease->reused() && isConnectionLost(failure->errorNumber) &&
      (failure->beforeExecution || onlyReads(statement.sql)) && !pool.view().stopped()) {
    lease->discard();
    lease = pool.connect();
    if (!lease.ok()) return lease.failure();
    attempt = runOnce(lease->get(), lease->statements(), statement);
  }
  return outcomeOf(std::move(attempt), *lease);
}

// Whether the statement may be sent again after `error`: a passing outage, and the statement
// either cannot have taken effect (it never reached the server, or the server rolled it back)
// or only reads.
bool mayRetry(const Error& error, const BoundStatement& statement) {
  if (!isPassingOutage(error.code)) return false;
  return error.kind != ErrorKind::kUnknownOutcome || onlyReads(statement.sql);
}

}  // namespace

Result<StatementOutcome> runStatement(MysqlPool& pool, const BoundStatement& statement,
                                      bool retries) {
  ServerView& server = pool.view();
  const Clock::time_point ownEnd =
      Clock::now() + (retries ? pool.options().retryFor : std::chrono::milliseconds(0));
  // Tasks that met the same outage should not all come back at the same moment.
  Backoff backoff({.first = kFirstRetryPause, .longest = kLongestRetryPause, .jitter = true});
  // An outage is this layer's to wait for: what it leaves is not tried again above.
  const auto outageAnswered = [retries](Error error) {
    error.retriedBelow = retries;
    return error;
  };
  for (int attempt = 1;; ++attempt) {
    if (!server.mayTry()) return outageAnswered(serverDown(server));
    Result<StatementOutcome> outcome = tryStatement(pool, statement);
    const bool unreachable =
        noteServer(server, outcome.ok() ? Status() : Status(outcome.failure()));
    if (outcome.ok() || !mayRetry(outcome.failure(), statement)) return outcome;
    // An outage is waited for only as long as the run waits for this server in all, and its
    // last try comes as that wait ends: a server that still does not answer is held for down.
    const Clock::time_point serverEnd = unreachable ? server.waitEnd() : Clock::time_point::max();
    if (serverEnd <= ownEnd) {
      if (Clock::now() >= serverEnd) return outageAnswered(outcome.failure());
      backoff.cutTo(serverEnd);
    } else if (!backoff.endsBy(ownEnd)) {
      return outageAnswered(outcome.failure());
    }
    log::Info("MySQL statement retried", log::Error(outcome.error()), log::Int("attempt", attempt),
              log::Int("pause_ms", backoff.next().count()));
    if (!backoff.wait(&server)) return outageAnswered(outcome.failure());
  }
}

Result<StatementOutcome> runOnConnection(MysqlPool::Lease& lease, const BoundStatement& statement) {
  if (lease.get() == nullptr) return Error{ErrorKind::kFailed, "no connection"};
  return outcomeOf(runOnce(lease.get(), lease.statements(), statement), lease);
}

}  // namespace ao
