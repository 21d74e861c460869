#pragma once
// What became of an insert whose answer was lost (the connection broke once the statement had
// gone out): in autocommit a single INSERT either happened whole or not at all, but sending it
// again could store its rows twice. The run is the only writer of its tables and knows how many
// rows it has stored in each, so once the server no longer runs an insert into the table, the
// table's row count tells: as many rows as the run stored before, and the insert did not happen;
// as many plus the batch, and it did.

#include <cstdint>
#include <string>

#include "base/result.h"
#include "db/mysql/mysql_db.h"

namespace ao {

// Ok when the rows are stored; kRefused when they are not, so that they may be sent again;
// kUnknownOutcome when the count tells neither, or the server does not answer while the run waits
// for it (a stop, or the server held for down, ends the wait at once). `storedBefore`: the rows
// the run had stored in `table` before the insert of `rows` rows; `lost`: the insert's failure.
Status mysqlInsertFate(const MysqlDB& db, const std::string& table, int64_t storedBefore,
                       int64_t rows, const Error& lost);

}  // namespace ao
