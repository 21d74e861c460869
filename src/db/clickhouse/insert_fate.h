#pragma once
// What became of an insert whose reply was lost (the connection broke or timed out after the
// rows were sent): the server may have stored the rows, so sending them again could store them
// twice. Its query id tells: once the server no longer runs it, its query log says whether it
// finished or failed.

#include <chrono>
#include <string>
#include <string_view>

#include "base/result.h"
#include "db/clickhouse/clickhouse_client.h"

namespace ao {

// A query id for one insert, unique across processes and runs.
std::string newQueryId();

// Ok when the insert was carried out; its refusal (kRefused or kBadData) when it failed on the
// server, so that nothing was stored; kUnknownOutcome when the server cannot tell within
// `patience` (it keeps no query log, or cannot be asked).
Status insertFate(const ClickhouseClient& db, std::string_view queryId,
                  std::chrono::milliseconds patience = std::chrono::seconds(60));

}  // namespace ao
