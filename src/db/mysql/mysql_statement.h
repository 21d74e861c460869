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

// Prepares, binds, executes and reads the whole result. Reads and inserts stay prepared on their
// connection (a full batch of a table repeats the same text), other statements are closed. A
// connection found dead when the statement is prepared (it died while idle, or the server
// restarted) is replaced and the statement tried once more on a new connection: preparing runs
// nothing.
//
// With `retries`, a statement that a passing outage broke (isPassingOutage) is tried again after
// a growing pause (0.5 s doubled up to 8 s, give or take a quarter), each retry logged "MySQL
// statement retried", for the pool's retryFor in all, when it cannot have taken effect or only
// reads: a write whose connection broke after it was sent is never sent again, since it may
// have run. A server that cannot be reached is tried for the last time as the run stops waiting
// for it (ServerView::waitEnd), which then holds it for down. Any other failure is returned at
// once. A broken connection leaves the pool.
//
// Each failure of a MySQL statement is retried by one layer only, and an outage is this one's.
// With `retries`, a passing outage that is still there when the statement may wait no longer,
// and a statement not sent because its server is held for down, come back marked
// Error::retriedBelow: its callers (the scan's page reader, the MySQL writer) do not try them
// again, so that nothing waits for the same outage twice. They retry, each in its own way, what
// the server answered otherwise, and a write whose fate was unknown once the table has told
// that it was not stored.
Result<StatementOutcome> runStatement(MysqlPool& pool, const BoundStatement& statement,
                                      bool retries = true);

// The statement once on the connection of `lease`, never on another and never again: for what
// lives in the session itself (a named lock). A broken connection is discarded.
Result<StatementOutcome> runOnConnection(MysqlPool::Lease& lease, const BoundStatement& statement);

}  // namespace ao
