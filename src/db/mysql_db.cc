/*
 * Opens a connection pool and runs SQL text on it, turning each outcome into rows, a count or an
 * error. Count and RunSelect compose a SELECT, Query and Exec take the text as given, and all of
 * them end in Run, which binds the values, executes, times and logs. Open leaves its result in
 * phase_ and openError_; Run reads phase_ before it touches the pool, so a handle that failed to
 * open answers statements with the reason kept from Open.
 */
#include "db/mysql_db.h"

#include <chrono>

#include "db/mysql_statement_log.h"

namespace ao {

Status MysqlDB::Open(const MysqlSettings& settings, MysqlPoolOptions options) {
  pool_.reset();
  Result<MysqlEndpoint> endpoint = ParseMysqlAddress(settings.address);
  if (!endpoint.ok()) {
    phase_ = Phase::kNoPool;
    openError_ = endpoint.error();
    return Error{openError_};
  }
  pool_ = std::make_shared<MysqlPool>(
      std::move(*endpoint), MysqlLogin{settings.user, settings.password, settings.database},
      options);
  // Must precede the query: Run refuses statements in any other phase. If the query fails, pool_
  // stays set and the phase alone keeps later statements off it.
  phase_ = Phase::kOpen;  // for the one statement below
  Result<RowSet> version = Query("SELECT VERSION()");
  if (!version.ok()) {
    phase_ = Phase::kFailed;
    openError_ = version.error();
    return Error{openError_};
  }
  openError_.clear();
  return Status::Ok();
}

std::string MysqlDB::NotOpenError() const {
  if (phase_ == Phase::kNotOpened) return "database handle not open";
  return "database handle not open: " + openError_;
}

// The caller's orderBy, limit and offset are left behind because they would apply to the single
// row that count(*) yields: an offset of 20 would skip it and leave nothing to read.
Result<int64_t> MysqlDB::Count(const Select& select) const {
  Result<RowSet> rows = RunSelect("count(*)",
                                  Select{.table = select.table,
                                         .where = select.where,
                                         .params = select.params,
                                         .logged = select.logged},
                                  RunOptions{select.logged, false});
  if (!rows.ok()) return Error{rows.error()};
  int64_t count = 0;
  if (rows->empty() || rows->columns().empty()) return Error{"count returned no row"};
  Status status = AssignCell(rows->at(0, 0), count);
  if (!status.ok()) return Error{status.error()};
  return count;
}

Result<RowSet> MysqlDB::Query(std::string_view sql, const Params& params, bool logged) const {
  Result<StatementOutcome> outcome = Run(sql, params, RunOptions{logged, false});
  if (!outcome.ok()) return Error{outcome.error()};
  return std::move(outcome->rows);
}

// A statement that returns a result set gives 0 here, since affectedRows is filled only for
// statements without one.
Result<int64_t> MysqlDB::Exec(std::string_view sql, const Params& params, bool logged) const {
  Result<StatementOutcome> outcome = Run(sql, params, RunOptions{logged, false});
  if (!outcome.ok()) return Error{outcome.error()};
  return outcome->affectedRows;
}

// The table name alone is quoted; columnList, where and orderBy enter the text as they are, so
// values belong in params.
Result<RowSet> MysqlDB::RunSelect(std::string_view columnList, const Select& select,
                                  RunOptions options) const {
  if (select.table.empty()) return Error{"select without a table"};
  std::string sql = "SELECT ";
  sql += columnList;
  sql += " FROM ";
  sql += QuoteIdentifier(select.table);
  if (!select.where.empty()) {
    sql += " WHERE ";
    sql += select.where;
  }
  if (!select.orderBy.empty()) {
    sql += " ORDER BY ";
    sql += select.orderBy;
  }
  // A negative limit means no limit and drops the offset with it; limit 10 with offset 20 gives "
  // LIMIT 10 OFFSET 20", and limit 0 is sent as such and returns no rows.
  if (select.limit >= 0) {
    sql += " LIMIT " + std::to_string(select.limit);
    if (select.offset > 0) sql += " OFFSET " + std::to_string(select.offset);
  }
  Result<StatementOutcome> outcome = Run(sql, select.params, options);
  if (!outcome.ok()) return Error{outcome.error()};
  return std::move(outcome->rows);
}

Result<StatementOutcome> MysqlDB::Run(std::string_view sql, const Params& params,
                                      RunOptions options) const {
  Result<BoundStatement> statement = BindParams(sql, params);
  if (!statement.ok()) {
    // Logged whatever options say, with the raw text, as there is no bound statement to render.
    WriteStatementLine(
        StatementReport{.statement = sql, .failed = true, .error = statement.error()});
    return Error{statement.error()};
  }
  return Run(*statement, options);
}

Result<StatementOutcome> MysqlDB::Run(const BoundStatement& statement, RunOptions options) const {
  const auto start = std::chrono::steady_clock::now();
  Result<StatementOutcome> outcome = phase_ == Phase::kOpen && pool_
                                         ? RunStatement(*pool_, statement)
                                         : Result<StatementOutcome>(Error{NotOpenError()});
  const auto duration = std::chrono::steady_clock::now() - start;
  int64_t rows = 0;
  if (outcome.ok()) {
    rows =
        outcome->hasResultSet ? static_cast<int64_t>(outcome->rows.size()) : outcome->affectedRows;
  }
  // A lookup without rows is logged as failed but still returned as a success, so the caller has
  // to check for an empty result itself.
  const bool notFound = outcome.ok() && options.lookup && rows == 0;
  if (!outcome.ok() || notFound || options.logged) {
    // Rendered only when a line is due. The report holds views, so this string and outcome must
    // outlive the call that writes it.
    const std::string text = RenderStatement(statement);
    WriteStatementLine(StatementReport{
        .statement = text,
        .duration = duration,
        .rows = rows,
        .failed = !outcome.ok() || notFound,
        .error =
            outcome.ok() ? std::string_view("record not found") : std::string_view(outcome.error()),
    });
  }
  return outcome;
}

}  // namespace ao
