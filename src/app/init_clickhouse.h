#pragma once
// The ClickHouse handle of the process and its start-up step.

#include <date/tz.h>

#include "base/result.h"
#include "db/clickhouse/clickhouse_client.h"

namespace ao {

// Opened by InitClickhouse, then only read, by all tasks at once.
extern ClickhouseClient ClickhouseDB;

// The fourth start-up step: loads Asia/Shanghai, opens ClickhouseDB from GF.Clickhouse and logs
// the current time in Asia/Shanghai. A handle that fails to open is logged and start-up goes on
// (ClickhouseDB is then failed or without a pool, and the result is still ok). The result is an
// error only when the time zone cannot be loaded: start-up must not go on without it.
Status InitClickhouse();

// At the start of a run: opens ClickhouseDB again, with InitClickhouse's lines, when it is not
// open. Only between runs: no task may use the handle.
void reopenClickhouse();

// InitClickhouse with the outcome of the time zone lookup given, so that its failure can be
// tested.
Status initClickhouseInZone(const Result<const date::time_zone*>& zone);

}  // namespace ao
