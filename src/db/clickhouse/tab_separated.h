#pragma once
// Replies in ClickHouse's TabSeparated format, read back into their values.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "db/clickhouse/clickhouse_client.h"

namespace ao {

// The rows of `reply`, each with exactly `fields` values, their escapes resolved (\t, \n, \\ ...).
// A line with another number of values is kBadData, named with `what` ("the columns of x").
Result<std::vector<std::vector<std::string>>> tabSeparatedRows(std::string_view reply,
                                                               std::size_t fields,
                                                               std::string_view what);

// The rows of what `sql` (which ends in FORMAT TabSeparated) reads, as tabSeparatedRows gives
// them.
Result<std::vector<std::vector<std::string>>> queryRows(const ClickhouseClient& db,
                                                        const std::string& sql, std::size_t fields,
                                                        std::string_view what);

}  // namespace ao
