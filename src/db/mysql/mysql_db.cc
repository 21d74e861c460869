/*
 * Opens the handle and sends its statements to the server. The count, query, exec and select paths
 * all end in the run() that takes a bound statement, the one place that checks the phase, uses the
 * pool, measures the time and writes the log line for an executed statement. open() sets the
 * phase, pool and error text that the const methods only read, so it must finish before other
 * threads use the handle.
 */
#include "db/mysql/mysql_db.h"

#include <chrono>

#include "db/mysql/mysql_statement_log.h"

namespace ao {

Status MysqlDB::open(const MysqlSettings& settings, MysqlPoolOptions options) {
  // Dropped first, so that a reopening with a bad address leaves no pool of the earlier server
  // behind; whoever took sharedPool() keeps that pool alive.
  pool_.reset();
  Result<MysqlEndpoint> endpoint = parseMysqlAddress(settings.address);
  if (!endpoint.ok()) {
    phase_ = Phase::kNoPool;
    openError_ = endpoint.error();
    return endpoint.failure();
  }
  pool_ = std::make_shared<MysqlPool>(
      std::move(*endpoint), MysqlLogin{settings.user, settings.password, settings.database},
      options);
  // run() answers with an error in any other phase, so the phase is set before the server has
  // proved reachable and taken back if the query fails.
  phase_ = Phase::kOpen;  // for the one statement below
  // Not retried: a server that is down at start-up is asked again at the start of each run.
  Result<StatementOutcome> version =
      run("SELECT VERSION()", {}, RunOptions{.logged = false, .lookup = false, .retries = false});
  if (!version.ok()) {
    // The pool stays, so hasPool() remains true, but run() no longer uses it until open()
    // succeeds.
    phase_ = Phase::kFailed;
    openError_ = version.error();
    return version.failure();
  }
  openError_.clear();
  return Status();
}

std::string MysqlDB::notOpenError() const {
  // In this phase no opening has failed yet, so there is no reason to add.
  if (phase_ == Phase::kNotOpened) return "database handle not open";
  return "database handle not open: " + openError_;
}

Result<int64_t> MysqlDB::count(const Select& select) const {
  // Order, limit and offset are left out on purpose: they would act on the single row that holds
  // the count, and an offset of 10 would skip it.
  Result<RowSet> rows = runSelect("count(*)",
                                  Select{.table = select.table,
                                         .where = select.where,
                                         .params = select.params,
                                         .logged = select.logged},
                                  RunOptions{select.logged, false});
  if (!rows.ok()) return rows.failure();
  Result<std::optional<int64_t>> count = firstNumber(*rows);
  if (!count.ok()) return Error{ErrorKind::kBadData, "count: " + count.error()};
  return count->value_or(0);
}

Result<RowSet> MysqlDB::query(std::string_view sql, const Params& params, bool logged) const {
  Result<StatementOutcome> outcome = run(sql, params, RunOptions{logged, false});
  if (!outcome.ok()) return outcome.failure();
  return std::move(outcome->rows);
}

Result<int64_t> MysqlDB::exec(std::string_view sql, const Params& params, bool logged) const {
  // The third option keeps its default, so retries are on here as they are for reads.
  Result<StatementOutcome> outcome = run(sql, params, RunOptions{logged, false});
  if (!outcome.ok()) return outcome.failure();
  return outcome->affectedRows;
}

Result<RowSet> MysqlDB::runSelect(std::string_view columnList, const Select& select,
                                  RunOptions options) const {
  if (select.table.empty()) return Error{ErrorKind::kFailed, "select without a table"};
  std::string sql = "SELECT ";
  sql += columnList;
  sql += " FROM ";
  // Only the table name is quoted. The condition and the order go in as they stand, so values
  // belong in params, one for each placeholder.
  sql += quoteIdentifier(select.table);
  if (!select.where.empty()) {
    sql += " WHERE ";
    sql += select.where;
  }
  if (!select.orderBy.empty()) {
    sql += " ORDER BY ";
    sql += select.orderBy;
  }
  // A limit of 0 is sent and yields no rows; only a negative one means no limit. Limit 20 with
  // offset 40 gives " LIMIT 20 OFFSET 40", while an offset without a limit is ignored.
  if (select.limit >= 0) {
    sql += " LIMIT " + std::to_string(select.limit);
    if (select.offset > 0) sql += " OFFSET " + std::to_string(select.offset);
  }
  Result<StatementOutcome> outcome = run(sql, select.params, options);
  if (!outcome.ok()) return outcome.failure();
  return std::move(outcome->rows);
}

Result<StatementOutcome> MysqlDB::run(std::string_view sql, const Params& params,
                                      RunOptions options) const {
  Result<BoundStatement> statement = bindParams(sql, params);
  if (!statement.ok()) {
    // Logged here because the statement never reaches the other run(); the text is shown with its
    // placeholders, as there are no bound values to render.
    writeStatementLine(
        StatementReport{.statement = sql, .failed = true, .error = statement.error()});
    return statement.failure();
  }
  return run(*statement, options);
}

Result<StatementOutcome> MysqlDB::run(const BoundStatement& statement, RunOptions options) const {
  const auto start = std::chrono::steady_clock::now();
  Result<StatementOutcome> outcome =
      phase_ == Phase::kOpen && pool_
          ? runStatement(*pool_, statement, options.retries)
          : Result<StatementOutcome>(Error{ErrorKind::kUnreachable, notOpenError()});
  // Covers the whole call, any retries included.
  const auto duration = std::chrono::steady_clock::now() - start;
  int64_t rows = 0;
  if (outcome.ok()) {
    rows =
        outcome->hasResultSet ? static_cast<int64_t>(outcome->rows.size()) : outcome->affectedRows;
  }
  // A lookup without rows changes only the log line; the caller still gets the successful outcome
  // with its empty row set.
  const bool notFound = outcome.ok() && options.lookup && rows == 0;
  // The text is rendered only when a line will be written, which spares quiet statements the cost.
  if (!outcome.ok() || notFound || options.logged) {
    const std::string text = renderStatement(statement);
    writeStatementLine(StatementReport{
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
