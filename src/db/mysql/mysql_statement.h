#pragma once
// One statement on a pooled connection, as a prepared statement (binary protocol: values
// travel apart from the text, times as DATETIME fields, texts with their lengths).

#include <cstdint>

#include "base/result.h"
#include "db/mysql/mysql_params.h"
#include "db/mysql/mysql_pool.h"
#include "db/mysql/mysql_rows.h"

namespace ao {

struct StatementOutcome {
  RowSet rows;  // all rows of the result, when the statement has one
  bool hasResultSet = false;
  int64_t affectedRows = 0;  // when it has none
};

// Prepares, binds, executes and reads the whole result. A connection found dead when the
// statement is prepared (it died while idle, or the server restarted) is replaced and the
// statement tried once more on a new connection: preparing runs nothing. A failure at or
// after execution is never retried, since the statement may have run.
Result<StatementOutcome> runStatement(MysqlPool& pool, const BoundStatement& statement);

}  // namespace ao
