#pragma once
// What became of an insert whose reply was lost (the connection broke or timed out after the
// rows were sent): the server may have stored the rows, so sending them again could store them
// twice. Its query id tells: once the server no longer runs it, its query log says whether it
// finished or failed.

#include <string>
#include <string_view>

#include "base/result.h"
#include "db/clickhouse/clickhouse_client.h"

namespace ao {

// A query id for one insert, unique across processes and runs.
std::string newQueryId();

// Ok when the insert was carried out; kRefused, with the server's exception, when it failed on
// the server, so that nothing was stored and the rows may be sent again; kUnknownOutcome when the
// server cannot tell (it keeps no query log, or does not answer) while the run waits for it
// (the handle's view of the server, server_view.h): a stop, or the server held for down, ends
// the wait at once.
Status insertFate(const ClickhouseClient& db, std::string_view queryId);

}  // namespace ao
